// Unicode helpers of the Markdown engine: UTF-8 decoding, the whitespace and punctuation
// classes that decide which delimiter runs can open or close, and the case folding that
// makes link labels match regardless of letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skelda {

struct DecodedChar {
    char32_t code = 0;
    std::size_t length = 0;  // bytes taken, at least 1
};

// The engine passes text through as bytes and reads single characters only to classify
// them (the neighbours of a delimiter run), so ill-formed bytes need only a class: they read
// as U+FFFD one byte at a time, and nothing is replaced in the text.

// The character starting at `pos` (< text.size()). A byte that starts no valid UTF-8
// sequence reads as U+FFFD of length 1.
DecodedChar character_at(std::string_view text, std::size_t pos);

// The character ending just before `pos` (0 < pos <= text.size()); U+FFFD when the bytes
// before `pos` end no valid sequence.
char32_t character_before(std::string_view text, std::size_t pos);

// ! " # $ % & ' ( ) * + , - . / : ; < = > ? @ [ \ ] ^ _ ` { | } ~
inline bool is_ascii_punctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// The classes of the characters beyond ASCII, looked up in the Unicode tables.
bool is_non_ascii_whitespace(char32_t c);
bool is_non_ascii_punctuation(char32_t c);

// Space, tab, line feed, form feed, carriage return and every space separator (Zs),
// no-break spaces included.
inline bool is_unicode_whitespace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    return is_non_ascii_whitespace(c);
}

// ASCII punctuation and every character of the general categories P (punctuation) and S
// (symbols).
inline bool is_unicode_punctuation(char32_t c) {
    if (c < 0x80)
        return is_ascii_punctuation(static_cast<unsigned char>(c));
    return is_non_ascii_punctuation(c);
}

// Appends the UTF-8 form of `c` (U+FFFD for a surrogate or a value beyond U+10FFFF).
void append_utf8(char32_t c, std::string& out);

// Full Unicode case folding ("ẞ" and "SS" both fold to "ss"). Text that is not valid UTF-8
// has only its ASCII letters lowered.
std::string case_fold(std::string_view text);

}  // namespace skelda
