// UTF-8 decoding for the template module: scalar values for the tag hue, and the lossy
// conversion of file names that are not valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skelda {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The scalar value that starts at `pos` in `text`, advancing `pos` past it. A maximal
// ill-formed subsequence (a byte that cannot start a sequence, or the valid-so-far start of
// a truncated one) gives U+FFFD and is skipped whole. REQUIRES: pos < text.size().
char32_t decode_utf8(std::string_view text, std::size_t& pos);

// `text` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace skelda
