#include "template/html_names.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace skelda {
namespace {

using namespace std::string_view_literals;

// What becomes of one byte: copied, replaced, or (the lead byte 0xC2) replaced with the
// next byte when the two form a C1 control character.
enum : std::uint8_t { COPY = 0, REPLACE, C1_LEAD };

using ByteClasses = std::array<std::uint8_t, 256>;

constexpr void mark(ByteClasses& classes, std::string_view bytes) {
    for (const char c : bytes)
        classes[static_cast<unsigned char>(c)] = REPLACE;
}

constexpr void mark_controls(ByteClasses& classes) {
    for (std::size_t byte = 0; byte < 0x20; ++byte)
        classes[byte] = REPLACE;
    classes[0x7F] = REPLACE;
    classes[0xC2] = C1_LEAD;
}

// Characters that a bare attribute value cannot hold without ending or being misread.
constexpr std::string_view UNQUOTED_BREAKERS = " '=`";

constexpr ByteClasses href_classes(AttributeQuotes quotes) {
    ByteClasses classes{};
    mark_controls(classes);
    mark(classes, "\"<>#?%"sv);
    if (quotes == AttributeQuotes::None)
        mark(classes, UNQUOTED_BREAKERS);
    return classes;
}

constexpr ByteClasses text_classes(AttributeQuotes quotes) {
    ByteClasses classes{};
    mark(classes, "&<>\""sv);
    if (quotes == AttributeQuotes::None) {
        mark(classes, UNQUOTED_BREAKERS);
        mark(classes, "\t\n\f\r"sv);
    }
    return classes;
}

constexpr ByteClasses written_url_classes() {
    ByteClasses classes{};
    mark_controls(classes);
    mark(classes, "\"<>"sv);
    return classes;
}

constexpr ByteClasses QUOTED_HREF = href_classes(AttributeQuotes::Double);
constexpr ByteClasses BARE_HREF = href_classes(AttributeQuotes::None);
constexpr ByteClasses QUOTED_TEXT = text_classes(AttributeQuotes::Double);
constexpr ByteClasses BARE_TEXT = text_classes(AttributeQuotes::None);
constexpr ByteClasses WRITTEN_URL = written_url_classes();

bool is_c1_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

void percent_encode(unsigned char byte, std::string& out) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const char encoded[3] = {'%', HEX[byte >> 4], HEX[byte & 0xF]};
    out.append(encoded, 3);
}

void character_reference(unsigned char byte, std::string& out) {
    // The characters with a name of their own; any other byte is written by its number.
    static constexpr std::pair<unsigned char, std::string_view> NAMED[] = {
        {'&', "&amp;"sv}, {'<', "&lt;"sv}, {'>', "&gt;"sv}, {'"', "&quot;"sv}};
    for (const auto& [named, reference] : NAMED) {
        if (byte == named) {
            out.append(reference);
            return;
        }
    }
    out.append("&#"sv);
    out.append(std::to_string(byte));
    out.push_back(';');
}

// Appends `text`, copying the runs of bytes that need nothing whole and handing every
// other byte (or C1 pair) to `replace`. Text without such bytes is appended in one piece.
template <typename Replace>
void append_replaced(std::string& out, std::string_view text, const ByteClasses& classes,
                     Replace replace) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte_class = classes[bytes[i]];
        if (byte_class == COPY)
            continue;
        if (byte_class == C1_LEAD) {
            if (i + 1 >= size || !is_c1_continuation(bytes[i + 1]))
                continue;
            out.append(text, run_start, i - run_start);
            replace(bytes[i], out);
            replace(bytes[i + 1], out);
            run_start = ++i + 1;
            continue;
        }
        out.append(text, run_start, i - run_start);
        replace(bytes[i], out);
        run_start = i + 1;
    }
    out.append(text, run_start, size - run_start);
}

}  // namespace

void append_name_href(std::string& out, std::string_view name, AttributeQuotes quotes) {
    append_replaced(out, name, quotes == AttributeQuotes::None ? BARE_HREF : QUOTED_HREF,
                    percent_encode);
}

void append_name_text(std::string& out, std::string_view text, AttributeQuotes quotes) {
    append_replaced(out, text, quotes == AttributeQuotes::None ? BARE_TEXT : QUOTED_TEXT,
                    character_reference);
}

std::string name_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_name_text(out, text);
    return out;
}

void append_written_url(std::string& out, std::string_view url) {
    append_replaced(out, url, WRITTEN_URL, percent_encode);
}

}  // namespace skelda
