// Raw bytes (paths, file names, link targets) as text for the console: what the program
// prints can neither hold an invalid byte nor move the cursor, clear the screen or retitle
// the terminal on its own.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// `bytes` as UTF-8 text for a console line: each maximal ill-formed subsequence, and each
// control character (U+0000 to U+001F except the line feed, U+007F, U+0080 to U+009F),
// becomes one U+FFFD. Text with none of them comes back unchanged.
std::string console_text(std::string_view bytes);

}  // namespace skelda
