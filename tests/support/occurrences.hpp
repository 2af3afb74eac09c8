// How often a piece of text stands in another.
#pragma once

#include <cstddef>
#include <string_view>

namespace skelda::testing {

// The number of places `part` stands in `text`, each counted after the end of the one before
// ("aaaa" holds "aa" twice); none for an empty `part`.
std::size_t count_of(std::string_view text, std::string_view part);

}  // namespace skelda::testing
