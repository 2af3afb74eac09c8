/*
 * Cuts a text from the front, copying one line per turn.
 */
#include "support/lines.hpp"

namespace skelda::testing {

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.emplace_back(text);
            break;
        }
        lines.emplace_back(text.substr(0, end));
        // Dropping the break as well leaves nothing after "b\n", so no empty line follows.
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace skelda::testing
