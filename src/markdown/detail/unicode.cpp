/*
 * Decodes and encodes single UTF-8 characters, classifies them by general category and folds case,
 * leaning on utf8proc for validation and the Unicode tables. Decoding turns malformed bytes into
 * U+FFFD, while folding falls back to lowering ASCII letters.
 */
#include "markdown/detail/unicode.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace skelda {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_ascii_letter_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

// ASCII bytes skip the library call. The caller must keep `pos` inside the text, as the first byte
// is read unchecked.
DecodedChar character_at(std::string_view text, std::size_t pos) {
    auto first = static_cast<unsigned char>(text[pos]);
    if (first < 0x80)
        return {first, 1};
    utf8proc_int32_t code = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                         static_cast<utf8proc_ssize_t>(text.size() - pos), &code);
    // A negative length is utf8proc's error code. Reporting one byte instead lets a caller step
    // past the bad byte and never get a zero length.
    if (length <= 0 || code < 0)
        return {REPLACEMENT_CHARACTER, 1};
    return {static_cast<char32_t>(code), static_cast<std::size_t>(length)};
}

char32_t character_before(std::string_view text, std::size_t pos) {
    auto last = static_cast<unsigned char>(text[pos - 1]);
    if (last < 0x80)
        return last;
    // Step back over at most three continuation bytes to the lead byte.
    std::size_t start = pos - 1;
    // For "a€" with `pos` 4, `start` moves from 3 over two continuation bytes to the lead byte at
    // 1. The bound on `start` also stops the walk at the beginning of the text.
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    DecodedChar decoded = character_at(text, start);
    // The decoded character must end exactly at `pos`. With a stray continuation byte after "z",
    // the walk lands on "z", whose single byte ends too early, so the stray byte reads as U+FFFD.
    if (start + decoded.length != pos)
        return REPLACEMENT_CHARACTER;
    return decoded.code;
}

bool is_non_ascii_whitespace(char32_t c) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

bool is_non_ascii_punctuation(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
        case UTF8PROC_CATEGORY_SM:
        case UTF8PROC_CATEGORY_SC:
        case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_SO:
            return true;
        default:
            return false;
    }
}

// Each branch puts the high bits in the lead byte and six bits in each following byte: U+20AC
// becomes E2 82 AC. Surrogates and values that are too large are replaced first, so the last
// branch never sees more than 21 bits.
void append_utf8(char32_t c, std::string& out) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string case_fold(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII text needs no table lookup, since folding it is the same as lowering its letters
    // below.
    if (!ascii && !text.empty()) {
        utf8proc_uint8_t* folded = nullptr;
        utf8proc_ssize_t length =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                         static_cast<utf8proc_ssize_t>(text.size()), &folded, UTF8PROC_CASEFOLD);
        // utf8proc_map allocates its result with malloc, so it must be released with free; the
        // owner does so on the early return as well as on failure.
        std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
        if (length >= 0)
            return std::string(reinterpret_cast<const char*>(folded),
                               static_cast<std::size_t>(length));
    }
    // Reached for ASCII text and for text utf8proc rejected; bytes from 0x80 up are copied
    // untouched.
    std::string result(text);
    for (char& c : result) {
        if (is_ascii_letter_upper(static_cast<unsigned char>(c)))
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace skelda
