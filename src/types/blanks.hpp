// Text without the blanks around it, for the short texts the notes' syntax cuts out (a
// heading, a link's target, a front matter's value).
#pragma once

#include <string_view>

namespace skelda {

// `text` without the characters of `blanks` at its start and its end.
inline std::string_view without_outer_blanks(std::string_view text,
                                             std::string_view blanks = " \t") {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace skelda
