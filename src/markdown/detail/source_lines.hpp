// Lines of a note's text as the passes that read it before the block phase see them (the
// removal of comments, the admonition blocks): each line, its container prefix, and the
// fenced code blocks, whose content those passes leave alone.
//
// These passes read the text without the block structure, so a line's containers are only
// its prefix of blanks and ">" markers: a fenced code block ends at its closing fence, at
// the first line with fewer ">" markers than its opening line, or at the end of the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "markdown/detail/block_scan.hpp"

namespace skelda {

// One line of a text: its content [begin, end), without the line end, and where the next
// line starts.
struct SourceLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

inline SourceLine source_line_at(std::string_view text, std::size_t at) {
    SourceLine line;
    line.begin = at;
    const std::size_t lf = text.find('\n', at);
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    if (line.end > line.begin && text[line.end - 1] == '\r')
        --line.end;
    return line;
}

// The leading blanks, ">" markers and list markers ("-", "*", "+", "1." or "1)" followed
// by a blank) of a line.
struct LinePrefix {
    std::size_t length = 0;
    std::size_t quote_depth = 0;  // the ">" among them
};

// The length of the list marker and its blank at the start of `s`, or 0.
inline std::size_t list_marker_length(std::string_view s) {
    std::size_t at = 0;
    if (!s.empty() && (s[0] == '-' || s[0] == '*' || s[0] == '+')) {
        at = 1;
    } else {
        while (at < s.size() && at < 9 && s[at] >= '0' && s[at] <= '9')
            ++at;
        if (at == 0 || at == s.size() || (s[at] != '.' && s[at] != ')'))
            return 0;
        ++at;
    }
    return at < s.size() && (s[at] == ' ' || s[at] == '\t') ? at + 1 : 0;
}

inline LinePrefix line_prefix(std::string_view line) {
    LinePrefix prefix;
    while (prefix.length < line.size()) {
        const char c = line[prefix.length];
        if (c == '>') {
            ++prefix.quote_depth;
        } else if (c != ' ' && c != '\t') {
            const std::size_t marker = list_marker_length(line.substr(prefix.length));
            if (marker == 0)
                break;
            prefix.length += marker;
            continue;
        }
        ++prefix.length;
    }
    return prefix;
}

// The line at `at` opens a fenced code block: fills `fence` and the line's prefix.
inline bool opens_fence(std::string_view text, const SourceLine& line, FenceOpen& fence,
                        LinePrefix& prefix) {
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    prefix = line_prefix(content);
    return scan_fence_open(content.substr(prefix.length), fence);
}

// The line's content after `depth` ">" markers and the blanks around them, or false when
// the line has fewer markers (its block quote has ended).
inline bool inside_quotes(std::string_view content, std::size_t depth, std::string_view& rest) {
    std::size_t at = 0;
    for (std::size_t markers = 0; markers < depth; ++markers) {
        while (at < content.size() && (content[at] == ' ' || content[at] == '\t'))
            ++at;
        if (at == content.size() || content[at] != '>')
            return false;
        ++at;
    }
    while (at < content.size() && (content[at] == ' ' || content[at] == '\t'))
        ++at;
    rest = content.substr(at);
    return true;
}

// The end of a fenced code block.
struct FencedBlockEnd {
    std::size_t content_end = 0;  // where the content ends: the closing line's start
    std::size_t end = 0;          // after the closing line
    bool closed = false;          // false: no closing line, content_end == end
};

// The end of the fenced code block whose content starts at `at`: its closing line, or the
// first line with fewer ">" markers than `quote_depth`, or the end of the text.
inline FencedBlockEnd fenced_block_end(std::string_view text, std::size_t at,
                                       const FenceOpen& fence, std::size_t quote_depth) {
    while (at < text.size()) {
        const SourceLine line = source_line_at(text, at);
        std::string_view rest;
        if (!inside_quotes(text.substr(line.begin, line.end - line.begin), quote_depth, rest))
            return FencedBlockEnd{at, at, false};
        if (is_fence_close(rest, fence.fence_char, fence.length))
            return FencedBlockEnd{at, line.next, true};
        at = line.next;
    }
    return FencedBlockEnd{at, at, false};
}

}  // namespace skelda
