// A text cut into its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skelda::testing {

// The lines of `text` without their "\n"; a final "\n" ends the last line rather than
// starting an empty one ("a\nb\n" and "a\nb" both give {"a", "b"}; "" gives none).
std::vector<std::string> split_lines(std::string_view text);

}  // namespace skelda::testing
