// Backslash escapes and character references in link destinations, titles and info strings.
#pragma once

#include <string_view>

#include "markdown/detail/text_arena.hpp"

namespace skelda {

// `raw` with backslash escapes of ASCII punctuation and entity and numeric character
// references resolved. Returns `raw` itself when nothing changes, otherwise a view into
// `arena`.
std::string_view unescape(std::string_view raw, TextArena& arena);

}  // namespace skelda
