/*
 * Measures the construct that begins at a "<" and returns the position just past its ">", or 0
 * when nothing valid starts there; 0 is free for this because a real end lies after the "<".
 * Autolinks are matched by two stateless scans tried in turn. Raw HTML goes through
 * RawHtmlScanner, which branches on the character after "<": comments, CDATA sections,
 * declarations and instructions search for a terminator through find and its memo, while tags are
 * walked character by character in scan_tag, which keeps no state. The memos hold positions in one
 * text, hence the reset between texts.
 */
#include "markdown/detail/inline_html.hpp"

namespace skelda {

namespace {

constexpr std::size_t NPOS = std::string_view::npos;

// A URI scheme has 2 to 32 characters.
constexpr std::size_t MIN_SCHEME = 2;
constexpr std::size_t MAX_SCHEME = 32;
// A domain label of an e-mail autolink has at most 63 characters.
constexpr std::size_t MAX_DOMAIN_LABEL = 63;

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
    return is_alpha(c) || is_digit(c);
}
bool is_html_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_email_local(char c) {
    if (is_alnum(c))
        return true;
    switch (c) {
        case '.':
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '/':
        case '=':
        case '?':
        case '^':
        case '_':
        case '`':
        case '{':
        case '|':
        case '}':
        case '~':
        case '-':
            return true;
        default:
            return false;
    }
}

// Returns 0 for a one-letter scheme: in "<a:b>" the scheme length is 1, below MIN_SCHEME. In
// "<ab:>" the scheme is long enough and the part after the colon may be empty, so the result is 5.
std::size_t scan_uri(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 1;
    if (i >= text.size() || !is_alpha(text[i]))
        return 0;
    std::size_t scheme_begin = i;
    while (i < text.size() &&
           (is_alnum(text[i]) || text[i] == '+' || text[i] == '.' || text[i] == '-'))
        ++i;
    std::size_t scheme_length = i - scheme_begin;
    if (scheme_length < MIN_SCHEME || scheme_length > MAX_SCHEME || i >= text.size() ||
        text[i] != ':')
        return 0;
    for (++i; i < text.size(); ++i) {
        // Unsigned, so that bytes of multi-byte UTF-8 characters compare above 0x20 and are
        // accepted in the address.
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '>')
            return i + 1;
        if (c <= 0x20 || c == '<')
            return 0;
    }
    return 0;
}

std::size_t scan_email(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 1;
    std::size_t local_begin = i;
    while (i < text.size() && is_email_local(text[i]))
        ++i;
    if (i == local_begin || i >= text.size() || text[i] != '@')
        return 0;
    ++i;
    while (true) {
        std::size_t label_begin = i;
        while (i < text.size() && (is_alnum(text[i]) || text[i] == '-'))
            ++i;
        std::size_t length = i - label_begin;
        // The zero test must come first: with an empty label, text[label_begin] could lie past the
        // end of the text. It also refuses "a@.b" and "a@b..c".
        if (length == 0 || length > MAX_DOMAIN_LABEL || text[label_begin] == '-' ||
            text[i - 1] == '-')
            return 0;
        if (i >= text.size())
            return 0;
        if (text[i] == '>')
            return i + 1;
        if (text[i] != '.')
            return 0;
        ++i;
    }
}

std::size_t skip_html_space(std::string_view text, std::size_t i) {
    while (i < text.size() && is_html_space(text[i]))
        ++i;
    return i;
}

// `pos` may equal text.size(), which compares an empty piece, but must not exceed it, since substr
// throws then.
bool starts_with_at(std::string_view text, std::size_t pos, std::string_view prefix) {
    return text.substr(pos, prefix.size()) == prefix;
}

}  // namespace

AutolinkMatch scan_autolink(std::string_view text, std::size_t pos) {
    // The order does not affect the result: a scheme ends at ":", which is_email_local refuses, so
    // no text matches both forms.
    if (std::size_t end = scan_uri(text, pos))
        return {end, false};
    if (std::size_t end = scan_email(text, pos))
        return {end, true};
    return {};
}

void RawHtmlScanner::reset() {
    *this = RawHtmlScanner();
}

std::size_t RawHtmlScanner::find(std::string_view text, std::size_t from, std::string_view needle,
                                 Search& memo) {
    // The remembered answer holds for a start between the old start and the old hit, because no
    // needle lies in that gap. After a failed search it holds for every later start. With a search
    // from 4 that hit 20, a start of 10 gets 20 again, while 21 searches anew. A start before
    // memo.from also searches anew.
    if (memo.from != NPOS && from >= memo.from && (!memo.found_any || from <= memo.found))
        return memo.found_any ? memo.found : NPOS;
    std::size_t found = text.find(needle, from);
    memo.from = from;
    memo.found_any = found != NPOS;
    memo.found = memo.found_any ? found : 0;
    return found;
}

std::size_t RawHtmlScanner::scan(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 1;
    if (i >= text.size())
        return 0;
    char c = text[i];
    if (c == '!') {
        if (starts_with_at(text, i, "!--")) {
            // "<!-->" and "<!--->" are complete comments whose closing dashes overlap the opening
            // ones. The search below starts after "<!--" and would miss them, running on to a
            // later "-->".
            if (starts_with_at(text, i + 3, ">"))
                return i + 4;
            if (starts_with_at(text, i + 3, "->"))
                return i + 5;
            // Each kind of construct has its own memo, as a remembered position is valid for one
            // needle only.
            std::size_t end = find(text, i + 3, "-->", comment_);
            return end == NPOS ? 0 : end + 3;
        }
        if (starts_with_at(text, i, "![CDATA[")) {
            std::size_t end = find(text, i + 8, "]]>", cdata_);
            return end == NPOS ? 0 : end + 3;
        }
        if (i + 1 < text.size() && is_alpha(text[i + 1])) {
            std::size_t end = find(text, i + 2, ">", declaration_);
            return end == NPOS ? 0 : end + 1;
        }
        return 0;
    }
    if (c == '?') {
        // The search starts after the opening "?", so "<?>" does not close itself by using that
        // character twice.
        std::size_t end = find(text, i + 1, "?>", instruction_);
        return end == NPOS ? 0 : end + 2;
    }
    return scan_tag(text, pos);
}

// Expects text[pos] to be "<". Nothing is remembered between calls, and a tag cut off by the end
// of the text gives 0.
std::size_t RawHtmlScanner::scan_tag(std::string_view text, std::size_t pos) const {
    std::size_t i = pos + 1;
    bool closing = i < text.size() && text[i] == '/';
    if (closing)
        ++i;
    if (i >= text.size() || !is_alpha(text[i]))
        return 0;
    while (i < text.size() && (is_alnum(text[i]) || text[i] == '-'))
        ++i;
    // A closing tag takes white space after its name but no attributes: "</a >" matches, "</a b>"
    // does not.
    if (closing) {
        i = skip_html_space(text, i);
        return i < text.size() && text[i] == '>' ? i + 1 : 0;
    }
    // Each round either ends the tag or consumes one attribute, with `i` just after the tag name
    // or the previous attribute at the top of the loop.
    while (true) {
        std::size_t after_space = skip_html_space(text, i);
        if (after_space >= text.size())
            return 0;
        char c = text[after_space];
        if (c == '>')
            return after_space + 1;
        if (c == '/')
            return after_space + 1 < text.size() && text[after_space + 1] == '>' ? after_space + 2
                                                                                 : 0;
        // An attribute needs white space before it.
        if (after_space == i || !(is_alpha(c) || c == '_' || c == ':'))
            return 0;
        i = after_space + 1;
        while (i < text.size() && (is_alnum(text[i]) || text[i] == '_' || text[i] == '.' ||
                                   text[i] == ':' || text[i] == '-'))
            ++i;
        std::size_t before_value = skip_html_space(text, i);
        // An attribute without a value. `i` stays at the end of the name rather than moving to
        // before_value, so the next round sees the white space again and accepts "c" in "<a b c>".
        if (before_value >= text.size() || text[before_value] != '=')
            continue;
        std::size_t v = skip_html_space(text, before_value + 1);
        if (v >= text.size())
            return 0;
        char quote = text[v];
        if (quote == '"' || quote == '\'') {
            std::size_t close = text.find(quote, v + 1);
            if (close == NPOS)
                return 0;
            // Leaves `i` right after the quote, so a following attribute still needs its own white
            // space: <a b="1"c> is refused.
            i = close + 1;
        } else {
            std::size_t start = v;
            while (v < text.size()) {
                char u = text[v];
                // "/" does not end an unquoted value. In "<a b=c/>" the value is "c/" and the ">"
                // then closes the tag, giving 8.
                if (is_html_space(u) || u == '"' || u == '\'' || u == '=' || u == '<' || u == '>' ||
                    u == '`')
                    break;
                ++v;
            }
            // An equals sign must be followed by a value, so "<a b=>" is no tag.
            if (v == start)
                return 0;
            i = v;
        }
    }
}

}  // namespace skelda
