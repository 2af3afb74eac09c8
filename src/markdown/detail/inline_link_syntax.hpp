// The link syntax shared by inline links and link reference definitions: destinations,
// titles and labels. Each scanner reads `text` from `pos` and returns the position just
// after what it recognised, or NO_MATCH; the content (without delimiters) is a sub-range
// of `text`, still raw (escapes and references not yet resolved).
#pragma once

#include <cstddef>
#include <string_view>

#include "markdown/detail/limits.hpp"

namespace skelda {

inline constexpr std::size_t NO_MATCH = static_cast<std::size_t>(-1);

struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Spaces and tabs, then at most one line end and the spaces and tabs after it.
std::size_t skip_spaces_and_line_end(std::string_view text, std::size_t pos);

// "<...>" without line ends or unescaped angle brackets, or a non-empty run of characters
// other than ASCII controls and space whose unescaped parentheses balance. `content` is
// what lies between the angle brackets, or the whole run.
std::size_t scan_link_destination(std::string_view text, std::size_t pos, TextRange& content);

// "...", '...' or (...); the closing character may appear escaped inside, and a
// parenthesised title holds no unescaped "(". `stop`, when given, receives the position
// where the scan ended (text.size() when it ran to the end).
std::size_t scan_link_title(std::string_view text, std::size_t pos, TextRange& content,
                            std::size_t* stop = nullptr);

// "[...]" with at most MAX_LINK_LABEL_LENGTH bytes and no unescaped "[" inside. The content
// may be blank; the callers decide what a blank label means.
std::size_t scan_link_label(std::string_view text, std::size_t pos, TextRange& content);

// Whether `label` holds something other than spaces, tabs and line ends.
bool has_non_blank(std::string_view label);

}  // namespace skelda
