/*
 * Decides from the text of a single line whether it opens, continues or closes a Markdown block,
 * and cuts out the parts the caller needs, such as heading text, fence info or table cells. The
 * functions keep no state between calls; results come back as return values or through reference
 * parameters, and the text parts are views into the caller's line, so that text must outlive them.
 * HTML detection layers small tag parsers under one classifier, while the table functions share
 * one rule for escaped pipes. Where a line fits several block types, the order in which the caller
 * asks decides.
 */
#include "markdown/detail/block_scan.hpp"

#include <algorithm>
#include <array>

#include "markdown/detail/limits.hpp"

namespace skelda {

namespace {

// Compares byte ranges directly, so the result does not depend on the locale, and the bytes of
// multi-byte characters are never letters.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
char to_lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Case-insensitive ASCII prefix test; `prefix` is lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (to_lower_ascii(s[i]) != prefix[i])
            return false;
    }
    return true;
}

// Case-insensitive search of a lower-case `needle`.
bool contains_nocase(std::string_view s, std::string_view needle) {
    if (needle.size() > s.size())
        return false;
    for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
        // The `<` test is a cheap filter before the full comparison, so a needle must itself start
        // with `<` to be found. The closing tags passed by html_block_ends do.
        if (s[i] == '<' && starts_with_nocase(s.substr(i), needle))
            return true;
    }
    return false;
}

// Kind 6 tag names, sorted (they are searched by halves), lower case.
constexpr std::array<std::string_view, 62> BLOCK_TAG_NAMES = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};
// binary_search in is_block_tag_name gives wrong answers on unsorted data, so a name added out of
// order stops the build.
static_assert(std::is_sorted(BLOCK_TAG_NAMES.begin(), BLOCK_TAG_NAMES.end()));

bool is_block_tag_name(std::string_view name) {
    // Longest block tag name is "blockquote"/"figcaption" (10 bytes).
    if (name.empty() || name.size() > 10)
        return false;
    // The length check above is what keeps the copy inside this buffer. A longer name in the table
    // needs both numbers raised.
    char lower[10];
    for (std::size_t i = 0; i < name.size(); ++i)
        lower[i] = to_lower_ascii(name[i]);
    std::string_view key(lower, name.size());
    return std::binary_search(BLOCK_TAG_NAMES.begin(), BLOCK_TAG_NAMES.end(), key);
}

// Length of a tag name at the start of `s` (a letter, then letters, digits, hyphens), or 0.
std::size_t tag_name_length(std::string_view s) {
    if (s.empty() || !is_ascii_letter(s[0]))
        return 0;
    std::size_t i = 1;
    while (i < s.size() && (is_ascii_letter(s[i]) || is_ascii_digit(s[i]) || s[i] == '-'))
        ++i;
    return i;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank_char(s[i]))
        ++i;
    return i;
}

// A complete open tag at the start of `s` (which starts with `<`): its length, or 0.
std::size_t open_tag_length(std::string_view s) {
    // Reads the name after `<`, then takes one attribute per round until `>` or `/>`. For `<a
    // href="x">` the name ends at 2, the attribute name runs from 3 to 7, the closing quote is at
    // 10, and the `>` at 11 gives length 12. Running out of text gives 0, so a tag must be
    // complete on this line.
    std::size_t name = tag_name_length(s.substr(1));
    if (name == 0)
        return 0;
    std::size_t i = 1 + name;
    for (;;) {
        std::size_t after_blanks = skip_blanks(s, i);
        if (after_blanks >= s.size())
            return 0;
        char c = s[after_blanks];
        if (c == '>')
            return after_blanks + 1;
        if (c == '/') {
            // A slash counts only as part of a final `/>`; anywhere else between attributes it
            // makes the tag invalid.
            return (after_blanks + 1 < s.size() && s[after_blanks + 1] == '>') ? after_blanks + 2
                                                                               : 0;
        }
        // An attribute needs blanks before it.
        if (after_blanks == i)
            return 0;
        if (!(is_ascii_letter(c) || c == '_' || c == ':'))
            return 0;
        i = after_blanks + 1;
        while (i < s.size() && (is_ascii_letter(s[i]) || is_ascii_digit(s[i]) || s[i] == '_' ||
                                s[i] == '.' || s[i] == ':' || s[i] == '-')) {
            ++i;
        }
        // The position after the blanks is kept apart from `i`. When no `=` follows, `i` still
        // points at the end of the name, so in `<a b c>` the next round sees the blank that must
        // precede `c`.
        std::size_t before_value = skip_blanks(s, i);
        if (before_value < s.size() && s[before_value] == '=') {
            std::size_t v = skip_blanks(s, before_value + 1);
            if (v >= s.size())
                return 0;
            if (s[v] == '"' || s[v] == '\'') {
                // Searches for the same quote that opened the value, so the other kind may appear
                // inside it, as may `>`.
                std::size_t close = s.find(s[v], v + 1);
                if (close == std::string_view::npos)
                    return 0;
                i = close + 1;
            } else {
                // An unquoted value needs at least one byte. If it stops at a byte such as a quote
                // or `=`, the next round finds no blank before that byte and rejects the tag. A
                // slash does not stop it, so in `<a b=c/>` the value is `c/`.
                std::size_t start = v;
                while (v < s.size() && !is_blank_char(s[v]) && s[v] != '"' && s[v] != '\'' &&
                       s[v] != '=' && s[v] != '<' && s[v] != '>' && s[v] != '`') {
                    ++v;
                }
                if (v == start)
                    return 0;
                i = v;
            }
        }
    }
}

// A complete closing tag at the start of `s` (which starts with `</`): its length, or 0.
std::size_t closing_tag_length(std::string_view s) {
    // Needs at least two bytes in `s`, which html_block_start has checked. Blanks may follow the
    // name, but attributes may not.
    std::size_t name = tag_name_length(s.substr(2));
    if (name == 0)
        return 0;
    std::size_t i = skip_blanks(s, 2 + name);
    return (i < s.size() && s[i] == '>') ? i + 1 : 0;
}

}  // namespace

// Empty text counts as blank, which lets callers pass whatever remains after a marker even when
// the marker ends the line.
bool is_blank_text(std::string_view s) {
    for (char c : s) {
        if (!is_blank_char(c))
            return false;
    }
    return true;
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && is_blank_char(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank_char(s.front()))
        s.remove_prefix(1);
    return trim_trailing_blanks(s);
}

// Returns npos on success. Otherwise it gives 0 for a wrong first character, the index of the
// first foreign byte (4 for `* * a`), or the line length when there are too few marks (2 for
// `**`).
std::size_t thematic_break_fail_position(std::string_view s) {
    if (s.empty())
        return 0;
    char mark = s[0];
    if (mark != '*' && mark != '-' && mark != '_')
        return 0;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == mark) {
            ++count;
        } else if (!is_blank_char(s[i])) {
            return i;
        }
    }
    return count >= 3 ? std::string_view::npos : i;
}

bool is_thematic_break(std::string_view s) {
    return thematic_break_fail_position(s) == std::string_view::npos;
}

bool scan_atx_heading(std::string_view s, AtxHeading& heading) {
    std::size_t level = 0;
    while (level < s.size() && s[level] == '#')
        ++level;
    // The whole run is counted first, so seven `#` are rejected rather than read as level 6
    // followed by text.
    if (level == 0 || level > 6)
        return false;
    // `#text` is no heading, but a bare `#` is one with empty content. `heading` is written only
    // after these checks.
    if (level < s.size() && !is_blank_char(s[level]))
        return false;
    heading.level = static_cast<int>(level);
    heading.content = trim_blanks(s.substr(level));
    return true;
}

// Walks back over the final run of `#` and drops it only if a blank stands before it: `foo ##`
// gives `foo`, while `foo#` stays whole.
std::string_view strip_atx_closing(std::string_view content) {
    content = trim_trailing_blanks(content);
    std::size_t end = content.size();
    std::size_t run = end;
    while (run > 0 && content[run - 1] == '#')
        --run;
    if (run == end)
        return content;
    // The content is nothing but `#`. This must come before the next test, which reads the byte at
    // `run - 1`.
    if (run == 0)
        return {};
    if (!is_blank_char(content[run - 1]))
        return content;
    return trim_trailing_blanks(content.substr(0, run));
}

bool scan_fence_open(std::string_view s, FenceOpen& fence) {
    if (s.empty() || (s[0] != '`' && s[0] != '~'))
        return false;
    char c = s[0];
    std::size_t n = 0;
    while (n < s.size() && s[n] == c)
        ++n;
    if (n < 3)
        return false;
    std::string_view info = trim_blanks(s.substr(n));
    // A line such as ```` ```a``` ```` may be an inline code span, so backticks are barred from
    // the info of a backtick fence. Tilde fences have no such clash.
    if (c == '`' && info.find('`') != std::string_view::npos)
        return false;
    fence.fence_char = c;
    fence.length = n;
    fence.info = info;
    return true;
}

// The closing run may be longer than the opening one, and only blanks may follow it. After an
// opening of 3, a run of 5 closes the block, while a run of 2 or ` ``` x` does not.
bool is_fence_close(std::string_view s, char fence_char, std::size_t length) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == fence_char)
        ++n;
    return n >= length && is_blank_text(s.substr(n));
}

// One character is enough, but the run must be unbroken: `= =` gives 0. `---` yields 2 here and
// also passes is_thematic_break, so the caller has to choose by context.
int setext_level(std::string_view s) {
    if (s.empty() || (s[0] != '=' && s[0] != '-'))
        return 0;
    char c = s[0];
    std::size_t n = 0;
    while (n < s.size() && s[n] == c)
        ++n;
    if (!is_blank_text(s.substr(n)))
        return 0;
    return c == '=' ? 1 : 2;
}

// Tests the kinds from specific to general, with kind 7 last as the fallback for any other
// complete tag. The substr comparisons clamp at the end of the text, so short lines need no size
// check of their own.
int html_block_start(std::string_view s, bool allow_kind7) {
    if (s.size() < 2 || s[0] != '<')
        return 0;
    for (std::string_view tag : {std::string_view("<pre"), std::string_view("<script"),
                                 std::string_view("<style"), std::string_view("<textarea")}) {
        // The byte after the name must end it, so `<prefix>` does not pass as `<pre`.
        if (starts_with_nocase(s, tag)) {
            if (s.size() == tag.size())
                return 1;
            char next = s[tag.size()];
            if (is_blank_char(next) || next == '>')
                return 1;
        }
    }
    if (s.substr(0, 4) == "<!--")
        return 2;
    if (s[1] == '?')
        return 3;
    if (s.substr(0, 9) == "<![CDATA[")
        return 5;
    if (s[1] == '!' && s.size() > 2 && is_ascii_letter(s[2]))
        return 4;
    // Opening and closing tags are treated alike for kind 6, and the tag need not be complete:
    // `<div class=` already starts a block.
    std::size_t name_start = s[1] == '/' ? 2 : 1;
    std::size_t name = tag_name_length(s.substr(name_start));
    if (name > 0 && is_block_tag_name(s.substr(name_start, name))) {
        std::size_t after = name_start + name;
        if (after == s.size())
            return 6;
        char next = s[after];
        if (is_blank_char(next) || next == '>')
            return 6;
        if (next == '/' && after + 1 < s.size() && s[after + 1] == '>')
            return 6;
    }
    if (!allow_kind7)
        return 0;
    std::size_t tag = 0;
    if (s[1] == '/') {
        tag = closing_tag_length(s);
    } else {
        std::size_t n = tag_name_length(s.substr(1));
        if (n == 0)
            return 0;
        std::string_view tag_name = s.substr(1, n);
        // Keeps these names out of kind 7 when the kind 1 test turned them down, as with `<pre/>`.
        // Only opening tags are filtered; `</pre>` alone on a line can still be kind 7.
        for (std::string_view raw : {std::string_view("pre"), std::string_view("script"),
                                     std::string_view("style"), std::string_view("textarea")}) {
            // Equal sizes turn the prefix test into a full match, so a longer name such as
            // `prefix` is not excluded.
            if (tag_name.size() == raw.size() && starts_with_nocase(tag_name, raw))
                return 0;
        }
        tag = open_tag_length(s);
    }
    // Kind 7 wants the tag alone on its line: `<span>` qualifies, `<span>x` does not.
    if (tag == 0 || !is_blank_text(s.substr(tag)))
        return 0;
    return 7;
}

bool html_block_ends(std::string_view line, int kind) {
    switch (kind) {
        case 1:
            // Any of the four closing tags ends the block, whichever tag opened it.
            return contains_nocase(line, "</pre>") || contains_nocase(line, "</script>") ||
                   contains_nocase(line, "</style>") || contains_nocase(line, "</textarea>");
        case 2:
            return line.find("-->") != std::string_view::npos;
        case 3:
            return line.find("?>") != std::string_view::npos;
        case 4:
            return line.find('>') != std::string_view::npos;
        case 5:
            return line.find("]]>") != std::string_view::npos;
        // Kinds 6 and 7 have no end marker within a line, so their end must be found by the
        // caller.
        default:
            return false;
    }
}

// Fields of `marker` may already be changed when this returns false, as for `-x`, so read them
// only after true.
bool scan_list_marker(std::string_view s, ListMarker& marker) {
    if (s.empty())
        return false;
    std::size_t length = 0;
    if (s[0] == '-' || s[0] == '+' || s[0] == '*') {
        marker.ordered = false;
        marker.delimiter = s[0];
        marker.start = 1;
        length = 1;
    } else {
        // At most nine digits, so that the start number always fits.
        std::size_t digits = 0;
        std::uint64_t start = 0;
        // Reads up to ten digits so that a tenth shows the number is too long. For `12) a` it
        // stops with digits 2 and start 12, and the marker length becomes 3.
        while (digits < s.size() && is_ascii_digit(s[digits]) && digits < 10) {
            start = start * 10 + static_cast<std::uint64_t>(s[digits] - '0');
            ++digits;
        }
        // The last condition also guards the read of `s[digits]` below: a line holding only a
        // number has no delimiter.
        if (digits == 0 || digits > 9 || digits >= s.size())
            return false;
        if (s[digits] != '.' && s[digits] != ')')
            return false;
        marker.ordered = true;
        marker.delimiter = s[digits];
        marker.start = start;
        length = digits + 1;
    }
    // A marker at the end of the line is accepted and starts an empty item. The blank after a
    // marker is not counted in its length.
    if (length < s.size() && !is_blank_char(s[length]))
        return false;
    marker.length = length;
    return true;
}

int scan_task_marker(std::string_view s) {
    if (s.size() < 3 || s[0] != '[' || s[2] != ']')
        return 0;
    char c = s[1];
    if (c != ' ' && c != '\t' && c != 'x' && c != 'X')
        return 0;
    // Keeps a link such as `[x](url)` from being taken for a ticked task.
    if (s.size() > 3 && !is_blank_char(s[3]))
        return 0;
    return (c == 'x' || c == 'X') ? 2 : 1;
}

int scan_any_task_marker(std::string_view s) {
    // Blanks and bytes outside printable ASCII go to the strict scanner, which returns 1 for a
    // blank. Bytes above 127 land here whether char is signed or not.
    if (s.size() < 3 || s[0] != '[' || s[2] != ']' || s[1] <= ' ' || s[1] > '~')
        return scan_task_marker(s);
    if (s.size() > 3 && !is_blank_char(s[3]))
        return 0;
    return 2;
}

AlertKind scan_alert_tag(std::string_view s) {
    if (s.size() < 3 || s[0] != '[' || s[1] != '!')
        return AlertKind::None;
    std::size_t close = s.find(']');
    if (close == std::string_view::npos || !is_blank_text(s.substr(close + 1))) {
        return AlertKind::None;
    }
    // `close` is at least 2, since the first two bytes are known not to be `]`, so the subtraction
    // cannot wrap. `[!]` gives an empty word, which matches no tag.
    std::string_view word = s.substr(2, close - 2);
    struct Tag {
        std::string_view name;
        AlertKind kind;
    };
    static constexpr Tag TAGS[] = {{"note", AlertKind::Note},
                                   {"tip", AlertKind::Tip},
                                   {"important", AlertKind::Important},
                                   {"warning", AlertKind::Warning},
                                   {"caution", AlertKind::Caution}};
    for (const Tag& tag : TAGS) {
        if (word.size() == tag.name.size() && starts_with_nocase(word, tag.name))
            return tag.kind;
    }
    return AlertKind::None;
}

// Five bytes is the shortest form, `[^a]:`. The outputs are written only on success.
bool scan_footnote_definition(std::string_view s, std::string_view& label, std::size_t& taken) {
    if (s.size() < 5 || s[0] != '[' || s[1] != '^')
        return false;
    std::size_t i = 2;
    bool only_blanks = true;
    while (i < s.size() && s[i] != ']') {
        if (s[i] == '[')
            return false;
        // Steps over the backslash so that an escaped bracket is read as label text and does not
        // end or reject the label. The backslash stays in the returned label.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '[' || s[i + 1] == ']')) {
            ++i;
        }
        if (!is_blank_char(s[i]))
            only_blanks = false;
        ++i;
        // Counts raw bytes, backslashes included, and stops early so that a long line with no `]`
        // is not scanned to its end.
        if (i - 2 > MAX_FOOTNOTE_LABEL_LENGTH)
            return false;
    }
    if (i >= s.size() || i == 2 || only_blanks)
        return false;
    if (i + 1 >= s.size() || s[i + 1] != ':')
        return false;
    // For `[^note]: text` the bracket is at 6, so the label has 4 bytes and `taken` is 8, just
    // past the colon.
    label = s.substr(2, i - 2);
    taken = i + 2;
    return true;
}

bool has_unescaped_pipe(std::string_view row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        // A pipe is escaped when the byte right before it is a backslash; earlier backslashes are
        // not looked at. The counting and splitting functions use the same rule, so change all
        // three together.
        if (row[i] == '|' && (i == 0 || row[i - 1] != '\\'))
            return true;
    }
    return false;
}

std::size_t count_table_cells(std::string_view row) {
    row = trim_blanks(row);
    std::size_t pipes = 0;
    std::size_t last_pipe = std::string_view::npos;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '|' && (i == 0 || row[i - 1] != '\\')) {
            ++pipes;
            last_pipe = i;
        }
    }
    // Starts from one cell per pipe, then corrects the ends. `| a | b |` has 3 pipes, less 1 for
    // the leading one, giving 2; `a | b` has 1 pipe, plus 1 for the text after it, also 2.
    std::size_t count = pipes;
    if (!row.empty() && row[0] == '|')
        --count;
    if (last_pipe == std::string_view::npos || last_pipe + 1 < row.size())
        ++count;
    return count;
}

void split_table_cells(std::string_view row, std::vector<std::string_view>& cells) {
    row = trim_blanks(row);
    std::size_t i = 0;
    if (!row.empty() && row[0] == '|')
        i = 1;
    std::size_t start = i;
    for (; i < row.size(); ++i) {
        // Reading `row[i - 1]` is in range because a leading pipe moves `i` to 1, so a pipe is
        // never met at index 0.
        if (row[i] == '|' && row[i - 1] != '\\') {
            cells.push_back(trim_blanks(row.substr(start, i - start)));
            start = i + 1;
        }
    }
    // After a trailing pipe `start` equals the row size, so no extra empty cell is added.
    if (start < row.size())
        cells.push_back(trim_blanks(row.substr(start)));
}

bool scan_table_delimiter_row(std::string_view s, std::vector<Alignment>& alignments) {
    bool has_pipe = false;
    for (char c : s) {
        if (c == '|') {
            has_pipe = true;
        } else if (c != '-' && c != ':' && c != ' ') {
            return false;
        }
    }
    // Without a pipe, a line such as `---` is left to the other recognisers.
    if (!has_pipe)
        return false;
    // New entries go after those already in the vector, so several tables can share it. This mark
    // is the point to roll back to if a later cell fails.
    std::size_t first_cell = alignments.size();
    std::vector<std::string_view> cells;
    split_table_cells(s, cells);
    for (std::string_view cell : cells) {
        std::size_t hyphen = cell.find('-');
        if (hyphen == std::string_view::npos) {
            alignments.resize(first_cell);
            return false;
        }
        // Colons are judged by their side of the first hyphen: `:-:` is centred, `:--` left, `--:`
        // right, and `--` has no alignment.
        bool left = cell.substr(0, hyphen).find(':') != std::string_view::npos;
        bool right = cell.substr(hyphen).find(':') != std::string_view::npos;
        alignments.push_back(left && right ? Alignment::Center
                             : left        ? Alignment::Left
                             : right       ? Alignment::Right
                                           : Alignment::None);
    }
    // A row such as `|` passes the byte check but yields no cells.
    if (alignments.size() == first_cell)
        return false;
    return true;
}

// Walks back from the final brace to the nearest `{`; for `Title {#a}` it returns 6. Another `}`,
// an angle bracket, a backslash or a line break on the way means there is no attribute block.
std::size_t find_heading_attributes(std::string_view text) {
    if (text.empty() || text.back() != '}')
        return std::string_view::npos;
    std::size_t i = text.size() - 1;
    while (i > 0) {
        char c = text[i - 1];
        if (c == '{')
            return i - 1;
        if (c == '}' || c == '<' || c == '>' || c == '\\' || c == '\n' || c == '\r')
            break;
        --i;
    }
    return std::string_view::npos;
}

// `block` must include both braces, so at least two bytes, and the sink's two vector pointers must
// be set. The stored views point into `block`.
void parse_heading_attributes(std::string_view block, HeadingAttributeSink& sink) {
    std::string_view inner = block.substr(1, block.size() - 2);
    std::size_t i = 0;
    while (i < inner.size()) {
        while (i < inner.size() && (inner[i] == ' ' || inner[i] == '\t' || inner[i] == '\f')) {
            ++i;
        }
        std::size_t start = i;
        while (i < inner.size() && inner[i] != ' ' && inner[i] != '\t' && inner[i] != '\f')
            ++i;
        std::string_view token = inner.substr(start, i - start);
        // Drops a lone `#` or `.`, any other one-byte token, and the empty token left by trailing
        // blanks.
        if (token.size() < 2)
            continue;
        if (token[0] == '#') {
            // A later id replaces an earlier one, so `{#a #b}` ends with `b`, while classes and
            // attributes accumulate.
            sink.id = token.substr(1);
            sink.has_id = true;
        } else if (token[0] == '.') {
            sink.classes->push_back(token.substr(1));
        } else {
            // Splits at the first `=` only: `k=a=b` gives the value `a=b`. `k=` has an empty value
            // but sets has_value, which tells it apart from a bare name. Quotes get no special
            // treatment, so a blank always ends a value.
            std::size_t eq = token.find('=');
            HeadingAttribute attribute;
            if (eq == std::string_view::npos) {
                attribute.name = token;
            } else {
                attribute.name = token.substr(0, eq);
                attribute.value = token.substr(eq + 1);
                attribute.has_value = true;
            }
            sink.attributes->push_back(attribute);
        }
    }
}

}  // namespace skelda
