// The site's stylesheet and fonts, built into the program, and their writing into the
// output directory at every build. The files come from assets/ at build time; the program
// never reads that folder.
#pragma once

#include <array>
#include <string_view>

#include "types/error.hpp"

namespace skelda {

struct EmbeddedAsset {
    std::string_view file_name;
    std::string_view content;  // the file's bytes, unchanged
};

// The stylesheet "jdr.css" first, then the five fonts, in the order they are written.
extern const std::array<EmbeddedAsset, 6> EMBEDDED_ASSETS;

// Writes every embedded file into `output_dir` (a directory text ending in "/"), in table
// order: each file appears whole under its name (mode 0666 before the umask), replacing an
// earlier one only once written, and never one the user may not write ("Permission denied").
// The first failure stops the writing and is returned (the operating system's error);
// files written before it stay. Prints nothing.
Result<void> write_assets(std::string_view output_dir);

}  // namespace skelda
