// Builds one site for the browser tests: the notes root and the output directory come
// from the command line, so that the tests never write into the program's own fixed
// output directory.
//
//   browser_build_site NOTES_ROOT OUTPUT_DIR [skelda|obsidian]
//
// The last argument is the notes style (by default skelda, whatever style the program was
// configured for).
// Progress goes to standard output; an error is reported on standard error with status 1.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "main/build.hpp"

namespace {

// The absolute form of a directory argument, ending in "/" as the build expects.
std::string absolute_directory(const char* argument) {
    std::error_code error;
    std::string path = std::filesystem::absolute(argument, error).string();
    if (error)
        path = argument;
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string style = argc == 4 ? argv[3] : "skelda";
    if ((argc != 3 && argc != 4) || (style != "skelda" && style != "obsidian")) {
        std::cerr << "usage: browser_build_site NOTES_ROOT OUTPUT_DIR [skelda|obsidian]\n";
        return 2;
    }
    const skelda::BuildPaths paths{absolute_directory(argv[1]), absolute_directory(argv[2])};
    const auto built = skelda::run_build(
        paths, std::cout, skelda::available_cores(),
        style == "obsidian" ? skelda::NotesStyle::Obsidian : skelda::NotesStyle::Skelda);
    std::cout.flush();
    if (!built) {
        std::cerr << "Error: " << built.error().message;
        for (const auto& cause : built.error().causes)
            std::cerr << ": " << cause;
        std::cerr << '\n';
        return 1;
    }
    return 0;
}
