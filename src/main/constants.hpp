// The program's fixed identity and output directory. The notes root and the server address
// are chosen when the program is built and live in the generated main/build_config.hpp.
#pragma once

#include <string_view>

namespace skelda {

inline constexpr std::string_view PROGRAM_NAME = "skelda";
inline constexpr std::string_view PROGRAM_VERSION = "1.0.0";

// Where `build` writes the site and what `push` sends; file names are appended directly.
inline constexpr std::string_view OUTPUT_DIR = "/tmp/jdr/";

}  // namespace skelda
