// The console lines of a build as the tests expect them, without their final "\n".
#pragma once

#include <string>

namespace skelda::testing {

inline const std::string GREEN = "\x1b[92m";
inline const std::string YELLOW = "\x1b[93m";
inline const std::string RED = "\x1b[91m";
inline const std::string RESET = "\x1b[0m";

inline std::string green(const std::string& text) {
    return GREEN + text + RESET;
}
inline std::string yellow(const std::string& text) {
    return YELLOW + text + RESET;
}
inline std::string red(const std::string& text) {
    return RED + text + RESET;
}

inline std::string building(const std::string& path) {
    return green("Building: " + path);
}
inline std::string skipped(const std::string& path) {
    return yellow("Skipped (Only4MJ): " + path);
}
inline std::string copying(const std::string& from, const std::string& to) {
    return green("Copie image " + from + " - " + to);
}
// The warning of a wiki link whose page the build neither finds nor writes; `page` is the
// output directory and the link's target, as the program joins them.
inline std::string missing_page(const std::string& page) {
    return red("Fichier non créé : " + page);
}

}  // namespace skelda::testing
