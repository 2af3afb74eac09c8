// The `version` command.
#pragma once

#include <ostream>

namespace skelda {

// Writes "skelda version 1.0.0" and a line break, whatever the program file is called.
void print_version(std::ostream& out);

}  // namespace skelda
