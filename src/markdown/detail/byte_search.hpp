// Finding the next byte of a small set in a text, sixteen bytes at a time where the
// machine has SSE2 (every x86-64 does), one at a time elsewhere. Internal to the engine:
// the line scan of the block phase, the escaping of the writer, the dollar index of math,
// the whitespace count of superscript and subscript, the destinations of links and their
// escaping.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skelda {

#if defined(__SSE2__)
// Bit i set when byte i of the 16 at `at` is one of `Bytes`.
template <char... Bytes>
inline unsigned byte_mask_16(const char* at) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = (_mm_setzero_si128() | ... | _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first byte in [at, end) equal to one of `Bytes`, or `end`.
template <char... Bytes>
inline const char* find_byte_of(const char* at, const char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        if (const unsigned mask = byte_mask_16<Bytes...>(at))
            return at + __builtin_ctz(mask);
        at += 16;
    }
#endif
    while (at < end && ((*at != Bytes) && ...))
        ++at;
    return at;
}

// How many bytes of [at, end) are one of `Bytes`.
template <char... Bytes>
inline std::size_t count_bytes_of(const char* at, const char* end) {
    std::size_t count = 0;
#if defined(__SSE2__)
    // Each of the 16 byte lanes counts the hits at its place, for at most 255 chunks at a
    // time, and the lanes are then summed: no bit count, which the base x86-64 instruction
    // set leaves to a library call.
    while (end - at >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int chunks = 0; chunks < 255 && end - at >= 16; ++chunks, at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i hits =
                (_mm_setzero_si128() | ... | _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)));
            lanes = _mm_sub_epi8(lanes, hits);  // a hit is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; at < end; ++at)
        count += ((*at == Bytes) || ...) ? 1 : 0;
    return count;
}

// As find_byte_of, where [begin, end) is readable and at least 16 bytes long (begin <=
// at): the last bytes are read in one piece that overlaps bytes already passed.
template <char... Bytes>
inline const char* find_byte_of_long(const char* begin, const char* at, const char* end) {
    (void)begin;  // only the precondition: end - 16 >= begin
#if defined(__SSE2__)
    while (end - at >= 16) {
        if (const unsigned mask = byte_mask_16<Bytes...>(at))
            return at + __builtin_ctz(mask);
        at += 16;
    }
    if (at == end)
        return end;
    const char* last = end - 16;
    const unsigned skipped = static_cast<unsigned>(at - last);  // 1 to 15 bytes seen already
    const unsigned mask = byte_mask_16<Bytes...>(last) >> skipped;
    return mask != 0 ? at + __builtin_ctz(mask) : end;
#else
    return find_byte_of<Bytes...>(at, end);
#endif
}

// Skips, sixteen at a time while sixteen remain, the bytes of [at, end) that neither end
// nor interrupt a link destination (anything but a space or control character, DEL, a
// backslash and a parenthesis); returns the first byte it did not skip, `end` included.
inline const char* skip_destination_bytes(const char* at, const char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(chunk, space), space);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x7F))),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\')),
                                      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('(')),
                                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8(')')))));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops)))
            return at + __builtin_ctz(mask);
        at += 16;
    }
#endif
    (void)end;
    return at;
}

// Skips, sixteen at a time while sixteen remain, the bytes of [at, end) that a URL keeps
// as they are: ASCII letters, digits and the punctuation other than " & ' < > [ \\ ] ` { |
// } and DEL. Returns the first byte it did not skip, `end` included.
inline const char* skip_url_bytes(const char* at, const char* end) {
#if defined(__SSE2__)
    auto in_range = [](__m128i chunk, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(chunk, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    while (end - at >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Signed: the bytes of multi-byte characters are negative, below the space.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x21)),
                                             _mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x7F)));
        const __m128i brackets = _mm_or_si128(in_range(chunk, '[', ']'), in_range(chunk, '{', '}'));
        const __m128i quotes =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(chunk, _mm_set1_epi8('&'))),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\'')),
                                      _mm_cmpeq_epi8(chunk, _mm_set1_epi8('`'))));
        const __m128i angles = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('<')),
                                            _mm_cmpeq_epi8(chunk, _mm_set1_epi8('>')));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(outside, brackets), _mm_or_si128(quotes, angles));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops)))
            return at + __builtin_ctz(mask);
        at += 16;
    }
#endif
    (void)end;
    return at;
}

}  // namespace skelda
