/*
 * Copies text byte by byte, turning each complete "%XX" into one byte, in a single pass: "%2520"
 * gives "%20", not a space.
 */
#include "types/percent_escapes.hpp"

#include "types/hex_digit.hpp"

namespace skelda {

std::string percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit_value(text[i + 1]);
            const int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                // Skips the two digits; the loop's own step passes the "%".
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

}  // namespace skelda
