/*
 * Holds a text against a file on disk, or overwrites that file with the text when the environment
 * asks for it; either way an empty string means success.
 */
#include "support/golden.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/first_difference.hpp"

namespace skelda::testing {

bool updating_golden_files() {
    return std::getenv("SKELDA_UPDATE_GOLDEN") != nullptr;
}

std::string golden_mismatch(const std::string& path, const std::string& actual) {
    if (updating_golden_files()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        // Closing flushes what is still buffered, so a write that fails only then still shows in
        // the stream state tested next.
        out.close();
        return out ? std::string() : "cannot write " + path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path;
    std::ostringstream expected;
    expected << in.rdbuf();
    const std::string difference = first_line_difference(expected.str(), actual);
    return difference.empty() ? std::string() : "differs from " + path + "\n" + difference;
}

}  // namespace skelda::testing
