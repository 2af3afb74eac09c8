// Files of a test, written and read whole, and the names of a folder as the system lists them.
#pragma once

#include <string>
#include <vector>

namespace skelda::testing {

// Writes `content` to the file at `path`, created or truncated.
void write_text(const std::string& path, const std::string& content);

// The whole file at `path`; empty when it cannot be read.
std::string read_text(const std::string& path);

// The names in the folder `dir`, without "." and "..", in the order the system lists them
// (the order of the program's walk); none when the folder cannot be opened.
std::vector<std::string> listing(const std::string& dir);

}  // namespace skelda::testing
