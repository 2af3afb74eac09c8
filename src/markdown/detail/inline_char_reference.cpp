/*
 * Recognises a character reference at a "&" and appends what it stands for. scan_char_reference
 * hands "&#" to scan_numeric and other names to lookup_entity; either way a missing ";" gives
 * length 0. The `numeric` flag then tells append_char_reference which field to write.
 */
#include "markdown/detail/inline_char_reference.hpp"

#include "markdown/detail/entities.hpp"
#include "markdown/detail/limits.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

// Longer numbers are no reference: seven decimal or six hexadecimal digits already exceed
// the largest code point.
constexpr std::size_t MAX_DECIMAL_DIGITS = 7;
constexpr std::size_t MAX_HEX_DIGITS = 6;

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Expects a character that is_hex_digit accepts; anything else falls through to the uppercase
// case.
int hex_value(char c) {
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

CharReference scan_numeric(std::string_view text, std::size_t pos) {
    // text[pos] == '&', text[pos + 1] == '#'
    std::size_t i = pos + 2;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    std::size_t digits_begin = i;
    char32_t value = 0;
    std::size_t max_digits = hex ? MAX_HEX_DIGITS : MAX_DECIMAL_DIGITS;
    // The digit limit keeps `value` within 9999999 or 0xFFFFFF, so it cannot overflow. One digit
    // too many is left where ";" must stand, and the reference is refused.
    while (i < text.size() && i - digits_begin < max_digits &&
           (hex ? is_hex_digit(text[i]) : is_digit(text[i]))) {
        value = value * (hex ? 16 : 10) +
                static_cast<char32_t>(hex ? hex_value(text[i]) : text[i] - '0');
        ++i;
    }
    if (i == digits_begin || i >= text.size() || text[i] != ';')
        return {};
    // Zero, surrogates and numbers past the last code point still make a reference: "&#0;" has
    // length 4 and gives U+FFFD.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = REPLACEMENT_CHARACTER;
    CharReference reference;
    reference.length = i + 1 - pos;
    reference.code = value;
    reference.numeric = true;
    return reference;
}

}  // namespace

CharReference scan_char_reference(std::string_view text, std::size_t pos) {
    // A "&" at the end of the text has nothing after it to read.
    if (pos + 1 >= text.size())
        return {};
    if (text[pos + 1] == '#')
        return scan_numeric(text, pos);
    std::size_t i = pos + 1;
    if (!is_alpha(text[i]))
        return {};
    while (i < text.size() && i - pos - 1 < MAX_ENTITY_NAME_LENGTH &&
           (is_alpha(text[i]) || is_digit(text[i])))
        ++i;
    if (i >= text.size() || text[i] != ';')
        return {};
    // For "&amp;" at 0, `i` stops at 4: the name is the 3 bytes from 1, and the length is 5.
    std::string_view decoded = lookup_entity(text.substr(pos + 1, i - pos - 1));
    if (decoded.empty())
        return {};
    CharReference reference;
    reference.length = i + 1 - pos;
    reference.named = decoded;
    return reference;
}

void append_char_reference(const CharReference& reference, std::string& out) {
    if (reference.numeric)
        append_utf8(reference.code, out);
    else
        out.append(reference.named);
}

}  // namespace skelda
