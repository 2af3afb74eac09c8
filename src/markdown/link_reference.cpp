/*
 * Takes link reference definitions off the front of a run of lines and keeps them for lookup by
 * label. take_reference_definitions scans the joined lines, hands each complete definition to
 * ReferenceMap::add and stops at the first text that is none. Both add and find pass the label
 * through normalize_label, so spellings that differ in case or spacing meet at one key.
 */
#include "markdown/link_reference.hpp"

#include "markdown/inline_leaf_text.hpp"
#include "markdown/inline_link_syntax.hpp"
#include "markdown/unescape.hpp"
#include "markdown/unicode.hpp"

namespace skelda {

namespace {

// Unlike in is_blank, line ends count here, since a label may run over several lines.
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
    // emplace leaves an entry that is already there alone, so the first definition of a label
    // wins.
    references_.emplace(normalize_label(label), reference);
}

const LinkReference* ReferenceMap::find(std::string_view label) const {
    auto it = references_.find(normalize_label(label));
    return it == references_.end() ? nullptr : &it->second;
}

std::string normalize_label(std::string_view label) {
    std::string collapsed;
    collapsed.reserve(label.size());
    bool pending_space = false;
    for (char c : label) {
        if (is_label_space(c)) {
            // Blanks before the first character set nothing, and a run at the end is never written
            // out: "  Foo \t Bar " collapses to "Foo Bar" before the folding.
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
                                       ReferenceMap& references, TextArena& arena) {
    if (lines.empty() || lines.front().empty() || lines.front().front() != '[')
        return 0;
    LeafText leaf;
    leaf.assign(lines);
    std::string_view text = leaf.text();
    std::size_t taken = 0;  // lines taken so far
    std::size_t pos = 0;    // start of line `taken`
    while (pos < text.size() && text[pos] == '[') {
        TextRange label;
        std::size_t i = scan_link_label(text, pos, label);
        if (i == NO_MATCH || i >= text.size() || text[i] != ':')
            break;
        std::string_view raw_label = text.substr(label.begin, label.end - label.begin);
        if (!has_non_blank(raw_label))
            break;
        i = skip_spaces_and_line_end(text, i + 1);
        TextRange destination;
        std::size_t after_destination = scan_link_destination(text, i, destination);
        if (after_destination == NO_MATCH)
            break;
        // A definition without title ends with its destination's line; with a title, with
        // the title's line. A title followed by anything else is no title.
        std::size_t end = line_end_after_blanks(text, after_destination);
        TextRange title;
        bool has_title = false;
        std::size_t j = skip_spaces_and_line_end(text, after_destination);
        // At least one blank or line end must part the title from the destination.
        if (j > after_destination && j < text.size()) {
            std::size_t after_title = scan_link_title(text, j, title);
            if (after_title != NO_MATCH) {
                std::size_t title_line_end = line_end_after_blanks(text, after_title);
                // When the title fails here, end keeps the destination's line end: with "[a]: /u"
                // and a second line that holds a title and then more text, end stays 7 and one
                // line is taken. With both on one line, end is NO_MATCH already and the definition
                // is refused.
                if (title_line_end != NO_MATCH) {
                    end = title_line_end;
                    has_title = true;
                }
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
        // When the definition ended with the text, pos now lies past its size and the loop stops.
        pos = end + 1;
    }
    return taken;
}

}  // namespace skelda
