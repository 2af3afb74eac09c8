#include "types/console_text.hpp"

#include "types/utf8.hpp"

namespace skelda {
namespace {

constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

bool is_console_control(char32_t c) {
    return (c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F);
}

// Whether some byte of `bytes` may start a control character: a C0 byte other than the
// line feed, DEL, or 0xC2 (the lead byte of the C1 range).
bool may_hold_control(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0xC2)
            return true;
    }
    return false;
}

}  // namespace

std::string console_text(std::string_view bytes) {
    if (!may_hold_control(bytes) && is_valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t start = at;
        const char32_t c = decode_utf8(bytes, at);
        if (c == U'\uFFFD' || is_console_control(c))
            text += REPLACEMENT_UTF8;
        else
            text.append(bytes, start, at - start);
    }
    return text;
}

}  // namespace skelda
