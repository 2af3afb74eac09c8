// The error value of every fallible operation: a message and the chain of underlying
// causes, outermost first. The entry point is the only place that reports it.
#pragma once

#include <expected>
#ifndef __cpp_lib_expected
#include "types/expected_fallback.hpp"
#endif
#include <string>
#include <vector>

namespace skelda {

struct Error {
    std::string message;
    std::vector<std::string> causes;
};

template <typename T>
using Result = std::expected<T, Error>;

// An operating-system error: its description and " (os error N)",
// for example "No such file or directory (os error 2)".
std::string os_error_message(int error_number);
Error os_error(int error_number);

// Whether `error` is the system's report that the disk or the user's quota is full.
bool lacks_room(const Error& error);

}  // namespace skelda
