// The blocks of notes kept in Obsidian: callouts (a block quote whose first line names a
// type) and block ids (`^id` at the end of a paragraph, or alone after a block). Both are
// off in the site's default dialect.
#include <algorithm>

#include "markdown/detail/block_builder.hpp"
#include "markdown/detail/block_scan.hpp"

namespace skelda {

namespace {

bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_ascii_lower(char c) {
    return c >= 'a' && c <= 'z';
}

bool is_ascii_alnum(char c) {
    return is_ascii_upper(c) || is_ascii_lower(c) || (c >= '0' && c <= '9');
}

// A character of a callout type: ASCII letters and digits, "-", "_", or any byte of a
// non-ASCII character.
bool is_type_char(char c) {
    return is_ascii_alnum(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

struct CalloutHeader {
    std::string_view type;
    CalloutFold fold = CalloutFold::None;
    std::string_view title;  // trimmed; empty when none is given
};

// `[!type]`, or `[!type|anything]`, then an optional `+` or `-`, then the title.
bool scan_callout_header(std::string_view s, CalloutHeader& header) {
    if (s.size() < 4 || s[0] != '[' || s[1] != '!')
        return false;
    std::size_t at = 2;
    while (at < s.size() && is_type_char(s[at]))
        ++at;
    header.type = s.substr(2, at - 2);
    if (header.type.empty() || at == s.size())
        return false;
    if (s[at] == '|') {
        at = s.find(']', at);
        if (at == std::string_view::npos)
            return false;
    } else if (s[at] != ']') {
        return false;
    }
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        header.fold = s[at] == '+' ? CalloutFold::Open : CalloutFold::Closed;
        ++at;
    }
    header.title = trim_blanks(s.substr(at));
    return true;
}

// The end of a block id at the end of `line` (trailing blanks already removed): where its
// "^" starts, or npos. The id is "^" and ASCII letters, digits or "-", at the start of the
// line or after a blank.
std::size_t block_id_start(std::string_view line) {
    std::size_t at = line.size();
    while (at > 0 && (is_ascii_alnum(line[at - 1]) || line[at - 1] == '-'))
        --at;
    if (at == line.size() || at == 0 || line[at - 1] != '^')
        return std::string_view::npos;
    const std::size_t caret = at - 1;
    if (caret > 0 && !is_blank_char(line[caret - 1]))
        return std::string_view::npos;
    return caret;
}

}  // namespace

// The title becomes the only line of a CalloutTitle leaf; without one, the type with a
// capital stands for it.
bool BlockBuilder::start_callout(std::uint32_t container) {
    // The marker may stand after a few more blanks (">  [!note]"), as a paragraph may.
    std::string_view rest = rest_at(offset_);
    std::size_t blanks = 0;
    while (blanks < 3 && blanks < rest.size() && rest[blanks] == ' ')
        ++blanks;
    CalloutHeader header;
    if (!scan_callout_header(rest.substr(blanks), header))
        return false;
    std::string_view type = header.type;
    if (std::any_of(type.begin(), type.end(), is_ascii_upper)) {
        scratch_.assign(type);
        for (char& c : scratch_)
            c = is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
        type = arena_.store(scratch_);
    }
    node(container).payload = static_cast<std::uint32_t>(tree_.callouts.size());
    tree_.callouts.push_back(CalloutEntry{type, header.fold});
    std::string_view title = header.title;
    if (title.empty()) {
        scratch_.assign(type);
        if (is_ascii_lower(scratch_[0]))
            scratch_[0] = static_cast<char>(scratch_[0] - 'a' + 'A');
        title = arena_.store(scratch_);
    }
    const std::uint32_t title_node = add_child(BlockKind::CalloutTitle);
    push_line(title_node, title);
    close_tip();
    return true;
}

// A heading is linked by its text: a block id at its end is not shown, and names nothing.
void BlockBuilder::hide_heading_block_id(BlockNode& heading) {
    const std::string_view last = trim_trailing_blanks(tree_.lines[heading.line_end - 1]);
    const std::size_t caret = block_id_start(last);
    if (caret == std::string_view::npos)
        return;
    const std::string_view before = trim_trailing_blanks(last.substr(0, caret));
    if (!before.empty())
        tree_.lines.set(heading.line_end - 1, before);
}

// A paragraph whose last line ends with a block id loses it; the id goes to the paragraph,
// or to its list item when the paragraph opens the item or the item's list is tight. So
// does a heading, which keeps no id (hide_heading_block_id). A
// paragraph that is only a block id is removed, and its id goes to the block before it in
// the same container (none when there is no such block).
void BlockBuilder::attach_block_ids() {
    auto previous_block = [this](std::uint32_t index) {
        std::uint32_t before = node(index).prev_sibling;
        while (before != NO_NODE && node(before).kind == BlockKind::Removed)
            before = node(before).prev_sibling;
        return before;
    };
    for (std::uint32_t index = 1; index < tree_.nodes.size(); ++index) {
        BlockNode& paragraph = node(index);
        if (paragraph.line_end == paragraph.line_begin)
            continue;
        if (paragraph.kind == BlockKind::Heading) {
            hide_heading_block_id(paragraph);
            continue;
        }
        if (paragraph.kind != BlockKind::Paragraph)
            continue;
        const std::string_view last = trim_trailing_blanks(tree_.lines[paragraph.line_end - 1]);
        const std::size_t caret = block_id_start(last);
        if (caret == std::string_view::npos)
            continue;
        const std::string_view id = last.substr(caret);
        const std::string_view before = trim_trailing_blanks(last.substr(0, caret));
        std::uint32_t target = index;
        if (before.empty() && paragraph.line_end - paragraph.line_begin == 1 &&
            paragraph.task == 0) {
            paragraph.kind = BlockKind::Removed;
            target = previous_block(index);
        } else if (before.empty()) {
            --paragraph.line_end;
        } else {
            tree_.lines.set(paragraph.line_end - 1, before);
        }
        if (target == index && paragraph.parent != NO_NODE &&
            kind_of(paragraph.parent) == BlockKind::ListItem) {
            const BlockNode& item = node(paragraph.parent);
            if (previous_block(index) == NO_NODE || !node(item.parent).loose)
                target = paragraph.parent;
        }
        if (target != NO_NODE)
            tree_.block_ids.push_back(BlockIdEntry{target, id});
    }
    // The first id given to a node stands; the walker finds them by node.
    std::stable_sort(tree_.block_ids.begin(), tree_.block_ids.end(),
                     [](const BlockIdEntry& a, const BlockIdEntry& b) { return a.node < b.node; });
    const auto same_node = [](const BlockIdEntry& a, const BlockIdEntry& b) {
        return a.node == b.node;
    };
    tree_.block_ids.erase(std::unique(tree_.block_ids.begin(), tree_.block_ids.end(), same_node),
                          tree_.block_ids.end());
}

}  // namespace skelda
