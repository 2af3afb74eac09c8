// Texts held against a reviewed copy on disk (a golden file), which a developer can rewrite
// from the actual texts, reading every changed line before keeping them.
#pragma once

#include <string>

namespace skelda::testing {

// Whether SKELDA_UPDATE_GOLDEN is set: the golden files are then rewritten, not compared.
bool updating_golden_files();

// Empty when `actual` is the text of the golden file at `path` (or, when updating, once it
// has been written there); otherwise what is wrong: the file cannot be read or written, or
// the first line where the texts part.
std::string golden_mismatch(const std::string& path, const std::string& actual);

}  // namespace skelda::testing
