// The blocks of the extensions: metadata at the start of the text, heading attributes,
// tables, older-style footnote definitions and definition lists. They hook into the line
// loop of block_parser.cpp as block starts.
#include <span>

#include "markdown/detail/block_builder.hpp"
#include "markdown/detail/block_scan.hpp"
#include "markdown/detail/limits.hpp"

namespace skelda {

// A metadata block at `pos`, the very start of the text: a `---` (or `+++`) line, a
// non-blank line, and later a closing line `---` or `...` (or `+++`). Adds the block and
// returns the position after its closing line, or returns `pos` when there is none. The
// search for the closing line runs once over the text.
std::size_t BlockBuilder::scan_metadata(std::size_t pos) {
    bool yaml = has(EXT_YAML_METADATA);
    bool plus = has(EXT_PLUS_METADATA);
    if (!yaml && !plus)
        return pos;
    std::string_view rest = text_.substr(pos);
    if (rest.size() < 3)
        return pos;
    std::string_view fence = rest.substr(0, 3);
    MetadataKind kind;
    if (yaml && fence == "---") {
        kind = MetadataKind::Yaml;
    } else if (plus && fence == "+++") {
        kind = MetadataKind::Plus;
    } else {
        return pos;
    }
    // Splits the text at `at` into its line (without the line end) and the next position.
    auto line_at = [&](std::size_t at, std::size_t& next) {
        std::size_t end = at;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        next = end;
        if (next < text_.size()) {
            if (text_[next] == '\r' && next + 1 < text_.size() && text_[next + 1] == '\n')
                ++next;
            ++next;
        }
        return text_.substr(at, end - at);
    };
    auto is_closing = [&](std::string_view line) {
        std::string_view mark = line.substr(0, 3);
        bool ok = kind == MetadataKind::Yaml ? (mark == "---" || mark == "...") : mark == "+++";
        if (!ok)
            return false;
        for (char c : line.substr(3)) {
            if (c != ' ')
                return false;
        }
        return true;
    };
    std::size_t content_start = 0;
    std::string_view first = line_at(pos, content_start);
    if (first.size() < 3)
        return pos;
    for (char c : first.substr(3)) {
        if (!is_blank_char(c))
            return pos;
    }
    if (content_start >= text_.size())
        return pos;
    std::size_t after_second = 0;
    std::string_view second = line_at(content_start, after_second);
    if (is_blank_text(second) || is_closing(second))
        return pos;
    std::size_t at = after_second;
    while (at < text_.size()) {
        std::size_t next = 0;
        std::string_view line = line_at(at, next);
        if (is_closing(line)) {
            std::uint32_t block = add_child(BlockKind::MetadataBlock);
            node(block).metadata = kind;
            push_line(block, text_.substr(content_start, at - content_start));
            close_tip();
            return next;
        }
        at = next;
    }
    return pos;
}

std::string_view BlockBuilder::heading_text_before_attributes(std::string_view text) {
    std::size_t brace = find_heading_attributes(text);
    if (brace == std::string_view::npos)
        return text;
    std::string_view before = text.substr(0, brace);
    while (!before.empty() && before.back() == ' ')
        before.remove_suffix(1);
    return before;
}

void BlockBuilder::set_heading_attributes(std::uint32_t heading, std::string_view block) {
    HeadingAttributesEntry entry;
    entry.class_begin = static_cast<std::uint32_t>(tree_.heading_classes.size());
    entry.attribute_begin = static_cast<std::uint32_t>(tree_.heading_attribute_list.size());
    HeadingAttributeSink sink;
    sink.classes = &tree_.heading_classes;
    sink.attributes = &tree_.heading_attribute_list;
    parse_heading_attributes(block, sink);
    entry.id = sink.id;
    entry.has_id = sink.has_id;
    entry.class_count =
        static_cast<std::uint32_t>(tree_.heading_classes.size()) - entry.class_begin;
    entry.attribute_count =
        static_cast<std::uint32_t>(tree_.heading_attribute_list.size()) - entry.attribute_begin;
    node(heading).payload = static_cast<std::uint32_t>(tree_.heading_attributes.size());
    tree_.heading_attributes.push_back(entry);
}

// A delimiter row under a paragraph line that can be a header row turns them into a table.
bool BlockBuilder::start_table(std::uint32_t container) {
    BlockNode& p = node(container);
    if (p.task != 0 || p.line_end == p.line_begin)
        return false;
    std::size_t align_begin = tree_.alignments.size();
    if (!scan_table_delimiter_row(trim_trailing_blanks(rest_at(first_nonspace_)),
                                  tree_.alignments)) {
        return false;
    }
    std::size_t columns = tree_.alignments.size() - align_begin;
    std::string_view header = tree_.lines[p.line_end - 1];
    std::string_view trimmed = trim_trailing_blanks(header);
    bool ok = has_unescaped_pipe(header) && trimmed.back() != '\\' &&
              count_table_cells(header) == columns;
    bool first_line = p.line_end - p.line_begin == 1;
    if (ok && !first_line && !(header[0] == '|' && !p.last_line_lazy)) {
        // The header row must start the paragraph, unless it starts with a pipe; link
        // reference definitions before it are blocks of their own.
        take_definitions(p, p.line_end - 1);
        first_line = p.line_end - p.line_begin == 1;
        ok = first_line;
    }
    if (!ok) {
        tree_.alignments.resize(align_begin);
        return false;
    }
    std::uint32_t table = container;
    if (first_line) {
        p.kind = BlockKind::Table;
    } else {
        p.line_end -= 1;
        close_tip();
        table = add_child(BlockKind::Table);
        BlockNode& t = node(table);
        t.line_begin = static_cast<std::uint32_t>(tree_.lines.size() - 1);
        t.line_end = static_cast<std::uint32_t>(tree_.lines.size());
    }
    BlockNode& t = node(table);
    t.payload = static_cast<std::uint32_t>(tree_.tables.size());
    tree_.tables.push_back(
        TableEntry{static_cast<std::uint32_t>(align_begin), static_cast<std::uint32_t>(columns)});
    return true;
}

std::string_view BlockBuilder::normalize_footnote_label(std::string_view label) {
    bool clean = !label.empty() && !is_blank_char(label.front()) && !is_blank_char(label.back());
    for (std::size_t i = 0; clean && i < label.size(); ++i) {
        if (label[i] == '\t' || (label[i] == ' ' && i + 1 < label.size() && label[i + 1] == ' ')) {
            clean = false;
        }
    }
    if (clean)
        return label;
    scratch_.clear();
    for (char c : trim_blanks(label)) {
        if (is_blank_char(c)) {
            if (scratch_.empty() || scratch_.back() != ' ')
                scratch_.push_back(' ');
        } else {
            scratch_.push_back(c);
        }
    }
    return arena_.store(scratch_);
}

// `[^label]:` opens a footnote definition; its content starts right after the colon.
bool BlockBuilder::start_footnote_definition(std::uint32_t& container) {
    std::string_view label;
    std::size_t taken = 0;
    if (!scan_footnote_definition(rest_at(first_nonspace_), label, taken))
        return false;
    close_unmatched();
    // A definition is never the direct child of another: a new one closes the open one.
    while (!can_contain(kind_of(tip()), BlockKind::FootnoteDefinition))
        close_tip();
    if (kind_of(tip()) == BlockKind::FootnoteDefinition)
        close_tip();
    container = add_child(BlockKind::FootnoteDefinition);
    node(container).payload = static_cast<std::uint32_t>(tree_.footnote_labels.size());
    tree_.footnote_labels.push_back(normalize_footnote_label(label));
    advance_offset(first_nonspace_ + taken - offset_, false);
    if (is_blank_text(rest_at(offset_))) {
        footnote_first_line_ = container;
        first_line_footnote_ = container;
    }
    return true;
}

// A definition whose label spans one line end: the paragraph's last line is `[^` and the
// start of a label, this line holds the rest of it and `]:`. The last line leaves the
// paragraph and the definition opens in its place.
bool BlockBuilder::start_split_footnote_definition(std::uint32_t& container) {
    BlockNode& p = node(container);
    if (p.task != 0 || p.last_line_lazy || p.line_end == p.line_begin)
        return false;
    std::string_view first = tree_.lines[p.line_end - 1];
    if (first.size() < 2 || first[0] != '[' || first[1] != '^')
        return false;
    // Both parts: no brackets but escaped ones.
    auto label_part_end = [](std::string_view text, std::size_t from) {
        std::size_t i = from;
        while (i < text.size() && text[i] != '[' && text[i] != ']') {
            if (text[i] == '\\' && i + 1 < text.size() &&
                (text[i + 1] == '[' || text[i + 1] == ']')) {
                ++i;
            }
            ++i;
        }
        return i;
    };
    if (label_part_end(first, 2) != first.size())
        return false;
    std::string_view second = rest_at(first_nonspace_);
    std::size_t close = label_part_end(second, 0);
    if (close + 1 >= second.size() || second[close] != ']' || second[close + 1] != ':') {
        return false;
    }
    scratch_.assign(first.substr(2));
    scratch_.push_back(' ');
    scratch_.append(second.substr(0, close));
    if (scratch_.size() > MAX_FOOTNOTE_LABEL_LENGTH || is_blank_text(scratch_))
        return false;
    std::string_view label = normalize_footnote_label(arena_.store(scratch_));
    p.line_end -= 1;
    tree_.lines.pop_back();
    close_tip();
    container = add_child(BlockKind::FootnoteDefinition);
    node(container).payload = static_cast<std::uint32_t>(tree_.footnote_labels.size());
    tree_.footnote_labels.push_back(label);
    advance_offset(first_nonspace_ + close + 2 - offset_, false);
    if (is_blank_text(rest_at(offset_))) {
        footnote_first_line_ = container;
        first_line_footnote_ = container;
    }
    return true;
}

// Turns `paragraph` into a definition term: it joins the definition list right before
// it, or becomes the first term of a new list that takes its place. The list becomes the
// open block where the paragraph was open, or is reopened under it.
std::uint32_t BlockBuilder::make_term(std::uint32_t paragraph, bool paragraph_open) {
    std::uint32_t previous = node(paragraph).prev_sibling;
    std::uint32_t list;
    std::uint32_t last_term;
    if (previous != NO_NODE && kind_of(previous) == BlockKind::DefinitionList) {
        list = previous;
        // The paragraph follows the list's subtree in the node vector, so it may become
        // the list's last child in place. Only paragraphs read their previous sibling, so
        // the term needs none.
        last_child_of(node(paragraph).parent) = list;
        BlockNode& term = node(paragraph);
        term.kind = BlockKind::DefinitionTerm;
        term.parent = list;
        term.prev_sibling = NO_NODE;
        last_term = paragraph;
    } else {
        list = paragraph;
        last_term = static_cast<std::uint32_t>(tree_.nodes.size());
        BlockNode child;
        child.kind = BlockKind::DefinitionTerm;
        child.parent = list;
        child.prev_sibling = NO_NODE;
        child.line_begin = node(paragraph).line_begin;
        child.line_end = node(paragraph).line_end;
        tree_.nodes.push_back(child);
        BlockNode& n = node(list);
        n.kind = BlockKind::DefinitionList;
        n.loose = false;
    }
    if (paragraph_open) {
        open_.back() = list;
    } else {
        push_open(list);
    }
    open_entries_.back().last_child = last_term;
    refresh_open_entry(open_.size() - 1);
    return list;
}

// A `:` line starts a definition where a term is possible: under a paragraph of the same
// container (it becomes the term), after a blank line that follows such a paragraph, or
// in an open definition list (another definition of the last term).
bool BlockBuilder::start_definition(std::uint32_t& container) {
    BlockKind kind = kind_of(container);
    std::uint32_t list = NO_NODE;
    bool loose = false;
    if (kind == BlockKind::Paragraph) {
        BlockNode& p = node(container);
        if (p.task != 0)
            return false;
        take_definitions(p, p.line_end);
        if (p.line_begin == p.line_end)
            return false;
        list = make_term(container, true);
    } else if (kind == BlockKind::DefinitionList) {
        close_unmatched();
        list = container;
        loose = previous_line_blank_;
    } else if (previous_line_blank_) {
        std::uint32_t last = last_child_of(container);
        if (last == NO_NODE || kind_of(last) != BlockKind::Paragraph || node(last).task != 0) {
            return false;
        }
        close_unmatched();
        if (tip() != container)
            return false;
        list = make_term(last, false);
        loose = true;
    } else {
        return false;
    }
    if (loose)
        node(list).loose = true;
    std::size_t marker_indent = indent_;
    std::size_t padding = take_list_padding(1, true);
    container = add_child(BlockKind::DefinitionDetails);
    node(container).content_indent = static_cast<std::uint32_t>(marker_indent + padding);
    refresh_open_entry(open_.size() - 1);
    item_opened_ = container;
    return true;
}

}  // namespace skelda
