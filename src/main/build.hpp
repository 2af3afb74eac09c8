// The site build: one pass over the notes that writes the whole site.
#pragma once

#include <ostream>
#include <string>

#include "types/error.hpp"

namespace skelda {

// The directories of one build, each an absolute path ending in "/".
struct BuildPaths {
    std::string notes_root;  // the pictures lie in its sub-folder "images/"
    std::string output_dir;
};

// Builds the site from `paths.notes_root` into `paths.output_dir`, printing progress lines
// on `console`. The first error stops the build; files already written stay.
Result<void> run_build(const BuildPaths& paths, std::ostream& console);

}  // namespace skelda
