/*
 * Counts matches by searching again from the end of the last one.
 */
#include "support/occurrences.hpp"

namespace skelda::testing {

std::size_t count_of(std::string_view text, std::string_view part) {
    // An empty part would match without ever moving the search on.
    if (part.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace skelda::testing
