// A set of ASCII bytes, and the search for the next byte of a text that is in it: sixteen
// bytes at a time where the processor can look bytes up in a 16-byte table (SSSE3), one at
// a time elsewhere. The inline phase skips plain text with it: most of a paragraph is
// letters between the bytes that may start syntax.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skelda {

class ByteSet {
  public:
    ByteSet();

    void add(unsigned char byte) { set(byte, true); }
    void remove(unsigned char byte) { set(byte, false); }
    bool contains(unsigned char byte) const { return members_[byte]; }

    // The position of the first byte of data[at, size) in the set, or `size`.
    std::size_t find(const char* data, std::size_t at, std::size_t size) const {
#if defined(__x86_64__)
        if (wide_search_)
            return find_wide(data, at, size);
#endif
        return find_narrow(data, at, size);
    }

  private:
    // As find, one byte at a time.
    std::size_t find_narrow(const char* data, std::size_t at, std::size_t size) const {
        while (at < size && !members_[static_cast<unsigned char>(data[at])])
            ++at;
        return at;
    }
    void set(unsigned char byte, bool member);
#if defined(__x86_64__)
    std::size_t find_wide(const char* data, std::size_t at, std::size_t size) const;
#endif

    std::array<bool, 256> members_{};
    // Byte b of the set is bit (b >> 4) of low_nibbles_[b & 15]; high_nibbles_[h] is the
    // bit of h (h < 8), or nothing for the high nibbles of non-ASCII bytes.
    alignas(16) std::array<std::uint8_t, 16> low_nibbles_{};
    alignas(16) std::array<std::uint8_t, 16> high_nibbles_{};
    bool wide_search_ = false;
};

}  // namespace skelda
