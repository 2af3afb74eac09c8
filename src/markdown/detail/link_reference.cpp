#include "markdown/detail/link_reference.hpp"

#include "markdown/detail/inline_leaf_text.hpp"
#include "markdown/detail/inline_link_syntax.hpp"
#include "markdown/detail/unescape.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

bool is_label_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Spaces and tabs from `pos`, then the end of a line or of the text: returns the position
// of that end, or NO_MATCH when something else follows.
std::size_t line_end_after_blanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    if (pos == text.size() || text[pos] == '\n')
        return pos;
    return NO_MATCH;
}

}  // namespace

void ReferenceMap::add(std::string_view label, LinkReference reference) {
    references_.insert(normalize_label(label), reference);
}

const LinkReference* ReferenceMap::find(std::string_view label) const {
    return references_.find(normalize_label(label));
}

std::string normalize_label(std::string_view label) {
    std::string collapsed;
    collapsed.reserve(label.size());
    bool pending_space = false;
    for (char c : label) {
        if (is_label_space(c)) {
            pending_space = !collapsed.empty();
            continue;
        }
        if (pending_space) {
            collapsed.push_back(' ');
            pending_space = false;
        }
        collapsed.push_back(c);
    }
    return case_fold(collapsed);
}

std::size_t take_reference_definitions(std::span<const std::string_view> lines,
                                       ReferenceMap& references, TextArena& arena,
                                       DefinitionScan* scan) {
    DefinitionScan unused;
    DefinitionScan& report = scan != nullptr ? *scan : unused;
    report = DefinitionScan{};
    if (lines.empty() || lines.front().empty() || lines.front().front() != '[')
        return 0;
    LeafText leaf;
    leaf.assign(lines);
    std::string_view text = leaf.text();
    std::size_t taken = 0;  // lines taken so far
    std::size_t pos = 0;    // start of line `taken`
    // How far the current attempt has read (one past the last byte looked at), a title
    // aside, and the closing character of its title when that ran to the end of the text.
    std::size_t reach = 0;
    char open_title = 0;
    auto read_to = [&](std::size_t position) {
        if (position + 1 > reach)
            reach = position + 1;
    };
    // The first byte from `position` on that is not a blank (what line_end_after_blanks
    // reads up to).
    auto first_non_blank = [&](std::size_t position) {
        while (position < text.size() && is_blank(text[position]))
            ++position;
        return position;
    };
    // The end of the line holding `position`: no destination reads past it.
    auto line_end_of = [&](std::size_t position) {
        std::size_t end = text.find('\n', position);
        return end == std::string_view::npos ? text.size() : end;
    };
    for (;;) {
        reach = 0;
        open_title = 0;
        read_to(pos);
        if (pos >= text.size() || text[pos] != '[')
            break;
        TextRange label;
        std::size_t i = scan_link_label(text, pos, label);
        if (i == NO_MATCH) {
            // The label scan stops within its length limit (and its escapes).
            read_to(pos + MAX_LINK_LABEL_LENGTH + 2);
            break;
        }
        read_to(i);
        if (i >= text.size() || text[i] != ':')
            break;
        std::string_view raw_label = text.substr(label.begin, label.end - label.begin);
        if (!has_non_blank(raw_label))
            break;
        i = skip_spaces_and_line_end(text, i + 1);
        read_to(i);
        TextRange destination;
        std::size_t after_destination = scan_link_destination(text, i, destination);
        if (after_destination == NO_MATCH) {
            read_to(line_end_of(i));
            break;
        }
        read_to(after_destination);
        // A definition without title ends with its destination's line; with a title, with
        // the title's line. A title followed by anything else is no title.
        std::size_t end = line_end_after_blanks(text, after_destination);
        read_to(end == NO_MATCH ? first_non_blank(after_destination) : end);
        TextRange title;
        bool has_title = false;
        std::size_t j = skip_spaces_and_line_end(text, after_destination);
        read_to(j);
        if (j > after_destination && j < text.size()) {
            std::size_t stop = 0;
            std::size_t after_title = scan_link_title(text, j, title, &stop);
            if (stop < text.size())
                read_to(stop);
            if (after_title != NO_MATCH) {
                std::size_t title_line_end = line_end_after_blanks(text, after_title);
                read_to(title_line_end == NO_MATCH ? first_non_blank(after_title) : title_line_end);
                if (title_line_end != NO_MATCH) {
                    end = title_line_end;
                    has_title = true;
                }
            } else if (stop >= text.size()) {
                open_title = text[j] == '(' ? ')' : text[j];
            }
        }
        if (end == NO_MATCH)
            break;
        LinkReference reference;
        reference.destination =
            unescape(leaf.stable(destination.begin, destination.end, arena), arena);
        if (has_title)
            reference.title = unescape(leaf.stable(title.begin, title.end, arena), arena);
        references.add(raw_label, reference);
        taken = leaf.line_of(end) + 1;
        pos = end + 1;
    }
    // The attempt that failed read up to `reach`: text added after the end can change its
    // answer only when it read that far. When the only thing that did is a title that
    // never closed, only a line that can end that title can change it.
    bool others_reached_end = reach > text.size();
    report.reached_end = others_reached_end || open_title != 0;
    report.open_title = others_reached_end ? 0 : open_title;
    return taken;
}

bool line_may_end_title(std::string_view line, char close) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == close || (close == ')' && c == '('))
            return true;
        if (c == '\\' && i + 1 < line.size() &&
            is_ascii_punctuation(static_cast<unsigned char>(line[i + 1])))
            ++i;
    }
    return false;
}

}  // namespace skelda
