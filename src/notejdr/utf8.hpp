// UTF-8 checks and the lossy conversion of raw bytes (file names, paths) to text for pages
// and console lines.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD (the
// Unicode recommendation that most decoders follow). Valid text comes back unchanged.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace skelda
