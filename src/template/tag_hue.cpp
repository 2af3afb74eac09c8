#include "template/tag_hue.hpp"

namespace skelda {

std::uint32_t tag_hue(std::string_view) {
    return 0;
}

}  // namespace skelda
