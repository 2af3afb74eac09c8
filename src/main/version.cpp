/*
 * Writes the version line from fixed constants and leaves flushing to the caller.
 */
#include "main/version.hpp"

#include "main/constants.hpp"

namespace skelda {

void print_version(std::ostream& out) {
    out << PROGRAM_NAME << " version " << PROGRAM_VERSION << '\n';
}

}  // namespace skelda
