#include "notejdr/utf8.hpp"

#include <cstddef>

namespace skelda {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 when it is ill-formed; `subpart` then
// receives the length of the maximal subpart to replace (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& subpart) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    subpart = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            second_low = 0xA0;  // overlong below U+0800
        if (lead == 0xED)
            second_high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            second_low = 0x90;  // overlong below U+10000
        if (lead == 0xF4)
            second_high = 0x8F;  // above U+10FFFF
    } else {
        return 0;  // a continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return 0;
        unsigned char low = i == 1 ? second_low : 0x80;
        unsigned char high = i == 1 ? second_high : 0xBF;
        unsigned char next = byte(at + i);
        if (next < low || next > high)
            return 0;
        subpart = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0, subpart = 0;
    while (at < bytes.size()) {
        std::size_t length = sequence_length(bytes, at, subpart);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0, subpart = 0;
    while (at < bytes.size()) {
        std::size_t length = sequence_length(bytes, at, subpart);
        if (length == 0) {
            text += REPLACEMENT_CHARACTER;
            at += subpart;
        } else {
            text.append(bytes, at, length);
            at += length;
        }
    }
    return text;
}

}  // namespace skelda
