// Entity and numeric character references ("&amp;", "&#35;", "&#x23;"): recognised in
// text by the inline phase and decoded in link destinations and titles by unescape().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skelda {

struct CharReference {
    std::size_t length = 0;  // bytes of the reference, "&" to ";"; 0 when there is none
    std::string_view named;  // the text of a named reference (static storage)
    char32_t code = 0;       // the character of a numeric reference (U+FFFD if invalid)
    bool numeric = false;
};

// The reference starting at `pos` (text[pos] == '&'), or one of length 0. Unknown entity
// names are no reference.
CharReference scan_char_reference(std::string_view text, std::size_t pos);

// Appends what the reference stands for.
void append_char_reference(const CharReference& reference, std::string& out);

}  // namespace skelda
