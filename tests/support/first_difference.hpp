// Failure messages that show where two texts part, rather than both texts whole.
#pragma once

#include <string>
#include <string_view>

namespace skelda::testing {

// Empty when the texts are equal; otherwise both sizes, the first differing byte, and up to
// 60 bytes of each text before and after it (for outputs that run to megabytes, or hold few
// line breaks).
std::string first_difference(std::string_view expected, std::string_view actual);

// Empty when the texts are equal; otherwise the number of the first differing line and that
// line of both texts with three lines of context around it (for pages and console texts).
std::string first_line_difference(std::string_view expected, std::string_view actual);

}  // namespace skelda::testing
