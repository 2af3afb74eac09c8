#include "markdown/detail/byte_set.hpp"

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace skelda {

#if defined(__x86_64__)
namespace {

bool has_byte_shuffle() {
    // Idempotent; needed when a set is made before the program's constructors have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

// Bit i set when byte i of `chunk` is in the set of the two tables.
[[gnu::target("ssse3")]] inline unsigned members_16(__m128i chunk, __m128i low_table,
                                                    __m128i high_table) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_shuffle_epi8(low_table, _mm_and_si128(chunk, nibble));
    const __m128i high =
        _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(chunk, 4), nibble));
    const __m128i outside = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(outside)) ^ 0xFFFFu;
}

}  // namespace
#endif

ByteSet::ByteSet() {
    for (unsigned high = 0; high < 8; ++high)
        high_nibbles_[high] = static_cast<std::uint8_t>(1u << high);
#if defined(__x86_64__)
    wide_search_ = has_byte_shuffle();
#endif
}

void ByteSet::set(unsigned char byte, bool member) {
    members_[byte] = member;
    if (byte >= 0x80) {
        // Only ASCII bytes have a place in the nibble tables.
        wide_search_ = false;
        return;
    }
    const auto bit = static_cast<std::uint8_t>(1u << (byte >> 4));
    std::uint8_t& low = low_nibbles_[byte & 15];
    low = static_cast<std::uint8_t>(member ? (low | bit) : (low & ~bit));
}

#if defined(__x86_64__)
[[gnu::target("ssse3")]] std::size_t ByteSet::find_wide(const char* data, std::size_t at,
                                                        std::size_t size) const {
    const __m128i low_table = _mm_load_si128(reinterpret_cast<const __m128i*>(low_nibbles_.data()));
    const __m128i high_table =
        _mm_load_si128(reinterpret_cast<const __m128i*>(high_nibbles_.data()));
    while (size - at >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        if (const unsigned hits = members_16(chunk, low_table, high_table))
            return at + static_cast<std::size_t>(__builtin_ctz(hits));
        at += 16;
    }
    if (at == size)
        return size;
    if (size < 16)
        return find_narrow(data, at, size);
    // The last bytes are read in one piece that ends with the text and overlaps bytes
    // already passed.
    const std::size_t last = size - 16;
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + last));
    const unsigned hits = members_16(chunk, low_table, high_table) >> (at - last);
    return hits != 0 ? at + static_cast<std::size_t>(__builtin_ctz(hits)) : size;
}
#endif

}  // namespace skelda
