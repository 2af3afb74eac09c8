// Whole-file reading and writing: a file is opened, read or written whole, and closed at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types/error.hpp"

namespace skelda {

// The whole content of the regular file at `path`, or the operating-system error ("Is a
// directory" for a directory, "Invalid argument" for a pipe, device or socket).
Result<std::string> read_file(const std::string& path);

// Creates or truncates the file at `path` (mode 0666 before the umask) and writes `content`
// whole, retrying interrupted and partial writes. A failed write or close is an error.
Result<void> write_file(const std::string& path, std::string_view content);

// As write_file, but a failed write (a full disk) leaves the earlier file, or none, never a
// truncated one: a file that is not there yet is created in place and removed again if its
// writing fails; one that is there is replaced by a temporary file written beside it and
// renamed over it, removed on failure.
Result<void> write_file_atomically(const std::string& path, std::string_view content);

// The names of the entries of the directory at `path` (without "." and ".."), in the
// order the system lists them, or the operating-system error of opening or reading it.
Result<std::vector<std::string>> list_directory(const std::string& path);

}  // namespace skelda
