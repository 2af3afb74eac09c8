/*
 * Prints and aborts, so no destructors or exit handlers run.
 */
#include "types/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace skelda {

void fatal(std::string_view message) {
    // A string_view may lack a terminator, hence the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace skelda
