#include "types/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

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

// The lead bytes of the well-formed sequences of two to four bytes, with the range allowed
// for the second byte, which excludes overlong forms, surrogates and values above U+10FFFF
// (Unicode's table of well-formed byte sequences); any later byte is 80..BF.
struct LeadBytes {
    unsigned char first, last;
    std::size_t length;
    unsigned char second_low, second_high;
};
constexpr LeadBytes LEAD_BYTES[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

Sequence read_sequence(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {1, 1, lead};
    const LeadBytes* kind = std::find_if(
        std::begin(LEAD_BYTES), std::end(LEAD_BYTES),
        [lead](const LeadBytes& bytes) { return lead >= bytes.first && lead <= bytes.last; });
    if (kind == std::end(LEAD_BYTES))
        return {0, 1, REPLACEMENT_CHARACTER};  // a continuation byte, C0, C1 or F5..FF
    // The lead byte holds the value's top bits below its length's marker bits.
    char32_t value = lead & (0x7Fu >> kind->length);
    for (std::size_t i = 1; i < kind->length; ++i) {
        if (at + i >= bytes.size())
            return {0, i, REPLACEMENT_CHARACTER};
        const unsigned char low = i == 1 ? kind->second_low : 0x80;
        const unsigned char high = i == 1 ? kind->second_high : 0xBF;
        const unsigned char next = byte(at + i);
        if (next < low || next > high)
            return {0, i, REPLACEMENT_CHARACTER};
        value = (value << 6) | (next & 0x3F);
    }
    return {kind->length, kind->length, value};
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
