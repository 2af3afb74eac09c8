// Placeholder until the inline phase lands.
#include "markdown/unescape.hpp"

namespace skelda {

std::string_view unescape(std::string_view raw, TextArena&) { return raw; }

}  // namespace skelda
