/*
 * Forward scanners that cut a link's destination, title and label out of raw text. They keep no
 * state: a caller such as scan_inline_tail chains them by passing each returned position to the
 * next, skipping spaces in between. The content range is written only on success. A backslash
 * before ASCII punctuation is stepped over together with that character, so an escaped closer
 * never ends a piece.
 */
#include "markdown/detail/inline_link_syntax.hpp"

#include "markdown/detail/byte_search.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

// Unescaped parentheses nest at most this deep in a destination: deeper nesting is no
// destination, so that a run of "(" cannot make a scan keep a stack.
constexpr int MAX_DESTINATION_PARENS = 32;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// False at the end of the text, so a final backslash counts as an ordinary character and i += 2
// never passes the end.
bool is_escapable(std::string_view text, std::size_t pos) {
    return pos < text.size() && is_ascii_punctuation(static_cast<unsigned char>(text[pos]));
}

}  // namespace

// Cannot fail: an unchanged position means nothing was skipped, which scan_inline_tail uses to
// reject a title glued to its destination. A second line end is left unread.
std::size_t skip_spaces_and_line_end(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '\n') {
        ++pos;
        while (pos < text.size() && is_blank(text[pos]))
            ++pos;
    }
    return pos;
}

std::size_t scan_link_destination(std::string_view text, std::size_t pos, TextRange& content) {
    if (pos >= text.size())
        return NO_MATCH;
    if (text[pos] == '<') {
        std::size_t i = pos + 1;
        while (i < text.size()) {
            char c = text[i];
            if (c == '>') {
                // "<>" succeeds with empty content, unlike an empty bare destination.
                content = {pos + 1, i};
                return i + 1;
            }
            if (c == '<' || c == '\n')
                return NO_MATCH;
            if (c == '\\' && is_escapable(text, i + 1))
                i += 2;
            else
                ++i;
        }
        return NO_MATCH;
    }
    int depth = 0;
    std::size_t i = pos;
    while (i < text.size()) {
        i = static_cast<std::size_t>(
            skip_destination_bytes(text.data() + i, text.data() + text.size()) - text.data());
        if (i == text.size())
            break;
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as controls.
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F)
            break;
        if (c == '\\' && is_escapable(text, i + 1)) {
            i += 2;
            continue;
        }
        if (c == '(') {
            if (++depth > MAX_DESTINATION_PARENS)
                return NO_MATCH;
        } else if (c == ')') {
            // An unmatched ")" belongs to the caller: in "a(b)c)" the scan returns 5, the index of
            // the last ")".
            if (depth == 0)
                break;
            --depth;
        }
        ++i;
    }
    if (i == pos || depth != 0)
        return NO_MATCH;
    content = {pos, i};
    return i;
}

std::size_t scan_link_title(std::string_view text, std::size_t pos, TextRange& content,
                            std::size_t* stop) {
    std::size_t unused = 0;
    std::size_t& at = stop != nullptr ? *stop : unused;
    at = pos;
    if (pos >= text.size())
        return NO_MATCH;
    char open = text[pos];
    char close = open;
    if (open == '(')
        close = ')';
    else if (open != '"' && open != '\'')
        return NO_MATCH;
    std::size_t i = pos + 1;
    while (i < text.size()) {
        char c = text[i];
        // Set before the byte is judged, so on success it holds the closing character's position,
        // one less than the returned end.
        at = i;
        if (c == close) {
            content = {pos + 1, i};
            return i + 1;
        }
        if (open == '(' && c == '(')
            return NO_MATCH;
        if (c == '\\' && is_escapable(text, i + 1))
            i += 2;
        else
            ++i;
    }
    at = text.size();
    return NO_MATCH;
}

std::size_t scan_link_label(std::string_view text, std::size_t pos, TextRange& content) {
    if (pos >= text.size() || text[pos] != '[')
        return NO_MATCH;
    std::size_t i = pos + 1;
    // A "]" exactly at the limit still closes a label of the maximum length.
    std::size_t limit = pos + 1 + MAX_LINK_LABEL_LENGTH;
    while (i < text.size() && i <= limit) {
        char c = text[i];
        if (c == ']') {
            content = {pos + 1, i};
            return i + 1;
        }
        if (c == '[')
            return NO_MATCH;
        if (c == '\\' && is_escapable(text, i + 1))
            i += 2;
        else
            ++i;
    }
    return NO_MATCH;
}

bool has_non_blank(std::string_view label) {
    for (char c : label) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return true;
    }
    return false;
}

}  // namespace skelda
