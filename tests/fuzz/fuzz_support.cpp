/*
 * Gives fuzz targets a way to stop on a broken invariant, a mapping from one byte to parser
 * extensions, and two checks on text. The checks only return a verdict, so a caller that wants a
 * failure to end the process passes the result to fuzz_check. The functions share no mutable state
 * and can be called in any order.
 */
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace skelda::fuzz {

void fuzz_check(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Bit k switches on GROUPS[k]: 0x05 gives tables plus strikethrough, subscript and highlight, and
// 0 gives no extension.
MarkdownOptions fuzz_options(std::uint8_t byte) {
    static constexpr std::uint32_t GROUPS[8] = {
        EXT_TABLES,
        EXT_FOOTNOTES,
        EXT_STRIKETHROUGH | EXT_SUBSCRIPT | EXT_HIGHLIGHT,
        EXT_SUPERSCRIPT | EXT_MATH | EXT_BLOCK_IDS,
        EXT_SMART_PUNCTUATION,
        EXT_WIKILINKS,
        EXT_HEADING_ATTRIBUTES | EXT_YAML_METADATA | EXT_PLUS_METADATA | EXT_COMMENTS |
            EXT_ADMONITIONS,
        EXT_TASKLISTS | EXT_ALERTS | EXT_DEFINITION_LISTS | EXT_CALLOUTS | EXT_TASK_MARKS,
    };
    std::uint32_t flags = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1u << bit))
            flags |= GROUPS[bit];
    }
    return MarkdownOptions{flags};
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length;
        std::uint32_t code;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            // Stray continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start a
            // sequence.
            return false;
        }
        // Must come before the loop below, which reads text[i + k] unchecked.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by sequence length. C0 AF decodes to 0x2F, below the 0x80 that two bytes need,
        // so it is overlong.
        static constexpr std::uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool writer_tags_balance(std::string_view html) {
    static constexpr std::string_view VOID_ELEMENTS[] = {"img", "br", "hr", "input"};
    // Names of the elements still open, innermost last, as views into html.
    std::vector<std::string_view> open;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        bool closing = i + 1 < html.size() && html[i + 1] == '/';
        std::size_t start = i + (closing ? 2 : 1);
        std::size_t end = start;
        while (end < html.size() &&
               ((html[end] >= 'a' && html[end] <= 'z') || (html[end] >= '0' && html[end] <= '9'))) {
            ++end;
        }
        std::string_view name = html.substr(start, end - start);
        // Attributes are not parsed: the next search for '<' passes over them.
        i = end;
        if (name.empty())
            return false;  // text "<" is always escaped
        bool is_void = false;
        for (auto v : VOID_ELEMENTS)
            is_void = is_void || name == v;
        if (is_void)
            continue;
        if (!closing) {
            open.push_back(name);
        } else {
            // In "<p><em>a</p></em>" the "</p>" finds em on top and fails.
            if (open.empty() || open.back() != name)
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

}  // namespace skelda::fuzz
