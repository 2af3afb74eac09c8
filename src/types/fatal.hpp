// The stop for a broken invariant: a state the program's own code should never reach (not a
// bad input, which gets an error the user can act on).
#pragma once

#include <string_view>

namespace skelda {

// Writes `message` and a line break to standard error, then aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace skelda
