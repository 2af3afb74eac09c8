// The colour of a tag: a hue from 0 to 359 derived from the tag's text, so that one tag has
// one colour on every page (the stylesheet derives the link colours from it).
#pragma once

#include <cstdint>
#include <string_view>

namespace skelda {

// h := h * 31 + c over the Unicode scalar values c of `tag` ("#" included), in unsigned
// 32-bit arithmetic that wraps; the hue is h modulo 360. The empty text gives 0. A byte
// that does not belong to a valid UTF-8 sequence counts as U+FFFD.
std::uint32_t tag_hue(std::string_view tag);

}  // namespace skelda
