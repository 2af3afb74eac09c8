// How a failed command is reported on standard error: the entry point writes
// `ErrorReport{error}` and ends with status 1.
#pragma once

#include <ostream>

#include "types/error.hpp"

namespace skelda {

// "Error: " and the message; when there are causes, a blank line, "Caused by:" and one
// line per cause, outermost first: indented by four blanks for a single cause, numbered
// from 0 (right-aligned in five columns, then ": ") for two or more. Ends with "\n".
struct ErrorReport {
    const Error& error;
};

std::ostream& operator<<(std::ostream& out, const ErrorReport& report);

}  // namespace skelda
