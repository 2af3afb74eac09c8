/*
 * Decodes UTF-8 one sequence at a time and re-encodes the result, so that ill-formed input comes
 * out as well-formed text. The lossy conversion hands each decoded value straight to the encoder,
 * and the position passed by reference is the only state between steps. Decoding moves that
 * position by at least one byte even on failure, which is what ends the loop.
 */
#include "template/utf8.hpp"

namespace skelda {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    ++pos;
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The range allowed for the second byte excludes overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out: with five payload bits they could only spell values below 0x80,
    // which already have a one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return REPLACEMENT_CHARACTER;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos >= text.size()) {
            return REPLACEMENT_CHARACTER;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        // A byte that does not fit is left unread, so it is tried next as a lead: E2 82 2E gives
        // U+FFFD, then '.'.
        if (i == 1 ? (byte < low || byte > high) : !is_continuation(byte)) {
            return REPLACEMENT_CHARACTER;
        }
        value = (value << 6) | (byte & 0x3F);
        ++pos;
    }
    return value;
}

std::string utf8_lossy(std::string_view text) {
    std::string out;
    // Only a starting size: one stray byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        append_utf8(decode_utf8(text, pos), out);
    }
    return out;
}

}  // namespace skelda
