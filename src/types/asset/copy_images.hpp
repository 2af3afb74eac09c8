// The campaign's pictures: every file below the pictures folder is copied, flattened, into
// the output directory, where the pages that show them lie.
#pragma once

#include <ostream>
#include <string_view>

#include "types/error.hpp"

namespace skelda {

// Walks `images_dir` (a directory text ending in "/"; followed if it is a symlink) and
// copies every regular file below it, or every symlink to one, to `output_dir` followed by
// the file's name; the folders in between are dropped, so a later file of the same name
// replaces an earlier one. Symlinks to folders are not entered. Before each copy a green
// line "Copie image <source> - <destination>" goes to `console`; bytes of a path that are
// not UTF-8 become U+FFFD there and in the destination name.
//
// The first problem stops the copying. A walk error (a missing or unreadable folder) reads
// "IO error for operation on <path>: <system message>", with the system's error as its
// cause; a failed copy returns the system's error alone. Files copied before stay.
Result<void> copy_images(std::string_view images_dir, std::string_view output_dir,
                         std::ostream& console);

}  // namespace skelda
