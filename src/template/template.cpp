#include "template/template.hpp"

#include <ostream>

namespace skelda {

const std::string_view PAGE_TEMPLATE = "";
const std::string_view POST_TEMPLATE = "";
const std::string_view TAG_TEMPLATE = "";
const std::string_view FIGURE_TEMPLATE = "";
const std::string_view SIDENOTE_TEMPLATE = "";

std::string render(const Template&, std::ostream&) {
    return {};
}
std::string heading_id(std::string_view text) {
    return std::string(text);
}
std::string render_markdown(std::string_view) {
    return {};
}

}  // namespace skelda
