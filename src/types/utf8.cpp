#include "types/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace skelda {
namespace {

constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';
constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

// The well-formed sequence at `at`: its length and value, or length 0 when it is
// ill-formed, with `subpart` the length of the maximal subpart to replace (at least 1).
struct Sequence {
    std::size_t length;
    std::size_t subpart;
    char32_t value;
};

Sequence read_sequence(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {1, 1, lead};
    std::size_t length = 0;
    char32_t value = 0;
    // The range allowed for the second byte excludes overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return {0, 1, REPLACEMENT_CHARACTER};  // a continuation byte, C0, C1 or F5..FF
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return {0, i, REPLACEMENT_CHARACTER};
        const unsigned char low = i == 1 ? second_low : 0x80;
        const unsigned char high = i == 1 ? second_high : 0xBF;
        const unsigned char next = byte(at + i);
        if (next < low || next > high)
            return {0, i, REPLACEMENT_CHARACTER};
        value = (value << 6) | (next & 0x3F);
    }
    return {length, length, value};
}

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const Sequence sequence = read_sequence(text, pos);
    pos += sequence.subpart;
    return sequence.value;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII, most of a note, are checked eight bytes at a time, and passed over
        // up to the first byte that is not ASCII.
        if (bytes.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            const std::uint64_t high_bits = word & 0x8080808080808080u;
            if (high_bits == 0) {
                at += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                at += static_cast<std::size_t>(std::countr_zero(high_bits)) / 8;
        }
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Two-byte sequences (the accented letters of French) are checked on the spot.
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < bytes.size()) {
            if ((static_cast<unsigned char>(bytes[at + 1]) & 0xC0) != 0x80)
                return false;
            at += 2;
            continue;
        }
        const Sequence sequence = read_sequence(bytes, at);
        if (sequence.length == 0)
            return false;
        at += sequence.length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Sequence sequence = read_sequence(bytes, at);
        if (sequence.length == 0) {
            text += REPLACEMENT_UTF8;
        } else {
            text.append(bytes, at, sequence.length);
        }
        at += sequence.subpart;
    }
    return text;
}

}  // namespace skelda
