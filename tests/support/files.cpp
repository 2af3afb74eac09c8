/*
 * Passes file contents through binary streams, so that line breaks and other bytes stay as they
 * are, and walks folders with the POSIX directory calls.
 */
#include "support/files.hpp"

#include <dirent.h>

#include <fstream>
#include <sstream>

namespace skelda::testing {

void write_text(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (const dirent* e = ::readdir(d)) {
        // Copied at once, since the next readdir may overwrite the entry.
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

}  // namespace skelda::testing
