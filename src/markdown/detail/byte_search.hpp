// Finding the next byte of a small set in a text, sixteen bytes at a time where the
// machine has SSE2 (every x86-64 does), one at a time elsewhere. Internal to the engine:
// the line scan of the block phase, the escaping of the writer, the dollar index of math,
// the whitespace count of superscript and subscript.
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
    for (; end - at >= 16; at += 16)
        count += static_cast<std::size_t>(__builtin_popcount(byte_mask_16<Bytes...>(at)));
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

}  // namespace skelda
