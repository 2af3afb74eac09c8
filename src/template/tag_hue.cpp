/*
 * Hashes a tag's decoded characters into a hue.
 */
#include "template/tag_hue.hpp"

#include "types/utf8.hpp"

namespace skelda {

std::uint32_t tag_hue(std::string_view tag) {
    std::uint32_t h = 0;
    std::size_t pos = 0;
    while (pos < tag.size()) {
        // The call also advances pos, which ends the loop. "#a" gives 35 * 31 + 97 = 1182, hue
        // 102.
        h = h * 31u + static_cast<std::uint32_t>(decode_utf8(tag, pos));
    }
    return h % 360u;
}

}  // namespace skelda
