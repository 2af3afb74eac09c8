// The output directory lies in the world-writable /tmp: before writing into it or pushing
// it, make sure it is the running user's own.
#pragma once

#include <string>

#include "types/error.hpp"

namespace skelda {

// Succeeds when nothing exists at `path`, or when `path` (and, if it is a symlink, the
// link itself) is owned by the running user and the directory it names is not writable
// by group or others. Otherwise an error that names the path.
Result<void> check_output_dir_owned(const std::string& path);

}  // namespace skelda
