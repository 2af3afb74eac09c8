// UTF-8 for everything outside the Markdown engine: decoding scalar values, the validity
// test of note texts, and the lossy conversion of raw bytes (file names, paths, arguments)
// to text for pages and console lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skelda {

// The scalar value that starts at `pos` in `text`, advancing `pos` past it. A maximal
// ill-formed subsequence (a byte that cannot start a sequence, or the valid-so-far start of
// a truncated or invalid one) gives U+FFFD and is skipped whole. REQUIRES: pos < size.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by one U+FFFD (the
// Unicode recommendation that most decoders follow). Valid text comes back unchanged.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace skelda
