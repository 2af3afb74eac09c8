#include "markdown/detail/block_parser.hpp"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "markdown/detail/block_builder.hpp"
#include "markdown/detail/block_scan.hpp"
#include "markdown/detail/byte_search.hpp"
#include "markdown/detail/huge_pages.hpp"
#include "markdown/detail/unescape.hpp"

namespace skelda {

namespace {

// Room reserved up front for the nodes and lines of a text of n bytes: n / BYTES_PER_NODE
// nodes and n / BYTES_PER_LINE lines (typical notes have a node per 30 to 40 bytes and a
// line per 40; short examples, quoted, a node per 10 and a line per 15). A denser text
// grows the vectors, copying them; pages reserved but never used cost nothing, and no
// pass over the text is spent on counting.
constexpr std::size_t BYTES_PER_NODE = 8;
constexpr std::size_t BYTES_PER_LINE = 8;

// The first line feed, carriage return or NUL byte in [at, end), or `end`: the line scan
// reads each byte of the text once.
const char* find_line_end(const char* at, const char* end) {
    return find_byte_of<'\n', '\r', '\0'>(at, end);
}

bool is_leaf_block(BlockKind kind) {
    return kind == BlockKind::Paragraph || kind == BlockKind::Table ||
           kind == BlockKind::FencedCode || kind == BlockKind::IndentedCode ||
           kind == BlockKind::HtmlBlock || kind == BlockKind::Heading ||
           kind == BlockKind::ThematicBreak || kind == BlockKind::MetadataBlock ||
           kind == BlockKind::DefinitionTerm;
}

bool is_leaf_taking_lines(BlockKind kind) {
    return kind == BlockKind::FencedCode || kind == BlockKind::IndentedCode ||
           kind == BlockKind::HtmlBlock;
}

// The bytes that may begin a block start, a table row or a definition marker at a line's
// first non-blank character: any other byte there leaves the line to its open block, as
// most lines of a paragraph do.
constexpr std::array<bool, 256> make_block_start_bytes() {
    std::array<bool, 256> starts{};
    for (char c : std::string_view("[>#`~<=-|:*_+0123456789"))
        starts[static_cast<unsigned char>(c)] = true;
    return starts;
}
constexpr std::array<bool, 256> BLOCK_START_BYTES = make_block_start_bytes();

}  // namespace

// find_next_nonspace when blanks lie at the cursor.
void BlockBuilder::scan_blanks() {
    std::size_t i = offset_;
    std::size_t col = column_;
    std::size_t chars_to_tab = TAB_STOP - (column_ % TAB_STOP);
    while (i < line_.size()) {
        char c = line_[i];
        if (c == ' ') {
            ++i;
            ++col;
            if (--chars_to_tab == 0)
                chars_to_tab = TAB_STOP;
        } else if (c == '\t') {
            ++i;
            col += chars_to_tab;
            chars_to_tab = TAB_STOP;
        } else {
            break;
        }
    }
    first_nonspace_ = i;
    first_nonspace_column_ = col;
    indent_ = col - column_;
    blank_ = i >= line_.size();
}

void BlockBuilder::advance_offset(std::size_t count, bool columns) {
    while (count > 0 && offset_ < line_.size()) {
        char c = line_[offset_];
        if (c == '\t') {
            std::size_t chars_to_tab = TAB_STOP - (column_ % TAB_STOP);
            if (columns) {
                partially_consumed_tab_ = chars_to_tab > count;
                std::size_t advance = chars_to_tab < count ? chars_to_tab : count;
                column_ += advance;
                offset_ += partially_consumed_tab_ ? 0 : 1;
                count -= advance;
            } else {
                partially_consumed_tab_ = false;
                column_ += chars_to_tab;
                offset_ += 1;
                count -= 1;
            }
        } else {
            partially_consumed_tab_ = false;
            offset_ += 1;
            column_ += 1;
            count -= 1;
        }
    }
}

bool BlockBuilder::run() {
    tree_.nodes.reserve(text_.size() / BYTES_PER_NODE + 16);
    tree_.lines.set_source(text_);
    tree_.lines.reserve(text_.size() / BYTES_PER_LINE + 16);
    // The nodes take huge pages; the line table, a fifth of their size, does not: its last
    // huge page, touched by a few lines, would hold up to 2 MB that nothing uses.
    advise_huge_pages(tree_.nodes.data(), tree_.nodes.capacity() * sizeof(BlockNode));
    tree_.nodes.push_back(BlockNode{});
    push_open(0);
    std::size_t pos = 0;
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;  // a byte-order mark is no text
    std::size_t after_metadata = scan_metadata(pos);
    if (after_metadata != pos && std::memchr(text_.data() + pos, '\0', after_metadata - pos))
        return false;
    pos = after_metadata;
    const char* text_end = text_.data() + text_.size();
    while (pos < text_.size()) {
        const char* start = text_.data() + pos;
        const char* line_end = find_line_end(start, text_end);
        if (line_end != text_end && *line_end == '\0')
            return false;
        std::size_t length = static_cast<std::size_t>(line_end - start);
        std::size_t next = pos + length;
        bool followed_by_lf = false;
        if (next < text_.size()) {
            if (text_[next] == '\r') {
                ++next;
                if (next < text_.size() && text_[next] == '\n')
                    ++next;
            } else {
                followed_by_lf = true;
                ++next;
            }
        }
        last_line_of_text_ = next >= text_.size();
        process_line(text_.substr(pos, length), followed_by_lf);
        pos = next;
    }
    while (open_.size() > 1)
        close_tip();
    if (has(EXT_BLOCK_IDS))
        attach_block_ids();
    return true;
}

void BlockBuilder::push_line(std::uint32_t leaf, std::string_view text) {
    tree_.lines.push_back(text);
    node(leaf).line_end = static_cast<std::uint32_t>(tree_.lines.size());
}

// The rest of the line from the cursor as a code or HTML line: partly consumed tab
// expanded to spaces, followed by "\n".
std::string_view BlockBuilder::raw_line_text() {
    std::string_view rest = rest_at(offset_);
    if (!partially_consumed_tab_ && followed_by_lf_) {
        return std::string_view(rest.data(), rest.size() + 1);
    }
    scratch_.clear();
    if (partially_consumed_tab_) {
        scratch_.append(TAB_STOP - (column_ % TAB_STOP), ' ');
        rest.remove_prefix(1);
    }
    scratch_.append(rest);
    scratch_.push_back('\n');
    return arena_.store(scratch_);
}

std::uint32_t& BlockBuilder::last_child_of(std::uint32_t index) {
    std::size_t depth = open_.size() - 1;
    while (depth > 0 && open_[depth] != index)
        --depth;
    return open_entries_[depth].last_child;
}

void BlockBuilder::push_open(std::uint32_t index) {
    open_.push_back(index);
    open_entries_.push_back(OpenEntry{});
    refresh_open_entry(open_.size() - 1);
}

void BlockBuilder::refresh_open_entry(std::size_t depth) {
    const BlockNode& n = node(open_[depth]);
    std::size_t indent_above = depth == 0 ? 0 : open_entries_[depth - 1].indent_sum;
    std::uint32_t barrier_above = depth == 0 ? 0 : open_entries_[depth - 1].barrier;
    bool item = n.kind == BlockKind::ListItem || n.kind == BlockKind::DefinitionDetails;
    bool barrier = n.kind == BlockKind::BlockQuote || is_leaf_block(n.kind) ||
                   (item && open_entries_[depth].last_child == NO_NODE);
    open_entries_[depth].indent_sum = indent_above + (item ? n.content_indent : 0);
    open_entries_[depth].barrier = barrier ? static_cast<std::uint32_t>(depth) : barrier_above;
}

std::uint32_t BlockBuilder::add_child(BlockKind kind) {
    while (!can_contain(kind_of(tip()), kind))
        close_tip();
    std::uint32_t parent = tip();
    note_blank_separation(parent);
    std::uint32_t index = static_cast<std::uint32_t>(tree_.nodes.size());
    BlockNode child;
    child.kind = kind;
    child.parent = parent;
    child.line_begin = child.line_end = static_cast<std::uint32_t>(tree_.lines.size());
    child.prev_sibling = open_entries_.back().last_child;
    tree_.nodes.push_back(child);
    open_entries_.back().last_child = index;
    if (open_entries_.back().barrier == open_.size() - 1)
        refresh_open_entry(open_.size() - 1);
    push_open(index);
    return index;
}

// A list is loose when a blank line separates two of its items or two blocks directly in
// one of its items. The blank line was seen in `pending_blank_`; the first block that the
// next line adds tells what the blank line separated: when it is added to `parent`, the
// blank line lies between it and parent's previous child, provided nothing but lists and
// items stand between parent and the block where the blank line was.
void BlockBuilder::note_blank_separation(std::uint32_t parent) {
    std::uint32_t blank = pending_blank_;
    if (blank == NO_NODE)
        return;
    pending_blank_ = NO_NODE;
    auto is_list_part = [](BlockKind k) {
        return k == BlockKind::List || k == BlockKind::ListItem || k == BlockKind::DefinitionList ||
               k == BlockKind::DefinitionDetails;
    };
    BlockKind parent_kind = kind_of(parent);
    if (!is_list_part(parent_kind))
        return;
    // An item's first block follows its marker line: a blank line between them (kept
    // by an item indented blank line) separates nothing.
    if (last_child_of(parent) == NO_NODE)
        return;
    if (blank != parent) {
        std::uint32_t up = node(blank).parent;
        while (up != parent) {
            if (up == NO_NODE || !is_list_part(kind_of(up)))
                return;
            up = node(up).parent;
        }
    }
    bool is_list = parent_kind == BlockKind::List || parent_kind == BlockKind::DefinitionList;
    node(is_list ? parent : node(parent).parent).loose = true;
}

void BlockBuilder::close_tip() {
    std::uint32_t index = tip();
    open_.pop_back();
    open_entries_.pop_back();
    BlockNode& n = node(index);
    switch (n.kind) {
        case BlockKind::Paragraph:
            take_definitions(n, n.line_end);
            if (n.line_begin == n.line_end && n.task == 0)
                unlink_last_child(index);
            break;
        case BlockKind::IndentedCode:
            while (n.line_end > n.line_begin) {
                std::string_view last = tree_.lines[n.line_end - 1];
                if (!is_blank_text(last.substr(0, last.size() - 1)))
                    break;
                --n.line_end;
                tree_.lines.pop_back();
            }
            break;
        default:
            break;
    }
}

// Removes `index`, the last child of its parent, from the tree: a paragraph that held only
// link reference definitions leaves no trace (an item left empty then closes at the next
// blank line, as an empty item does).
void BlockBuilder::unlink_last_child(std::uint32_t index) {
    BlockNode& n = node(index);
    n.kind = BlockKind::Removed;
    last_child_of(n.parent) = n.prev_sibling;
    if (!open_.empty() && open_.back() == n.parent)
        refresh_open_entry(open_.size() - 1);
}

// Takes the link reference definitions at the start of paragraph `p`, among its lines
// before `end`, out of it. A task item's paragraph holds text after its marker only.
// A paragraph is read again each time a delimiter row under it may start a table, and
// a failed look must not cost the whole paragraph again: the last look is remembered
// and repeated only when the lines added since could change its answer.
void BlockBuilder::take_definitions(BlockNode& p, std::uint32_t end) {
    if (p.task != 0 || end <= p.line_begin || !tree_.lines[p.line_begin].starts_with('['))
        return;
    auto index = static_cast<std::uint32_t>(&p - tree_.nodes.data());
    DefinitionLook& last = definition_look_;
    if (last.node == index && last.line_begin == p.line_begin && end >= last.line_end) {
        if (!last.scan.reached_end)
            return;
        if (last.scan.open_title != 0) {
            bool may_end = false;
            for (std::uint32_t i = last.line_end; i < end && !may_end; ++i)
                may_end = line_may_end_title(tree_.lines[i], last.scan.open_title);
            last.line_end = end;
            if (!may_end)
                return;
        }
    }
    tree_.lines.copy_views(p.line_begin, end, line_views_);
    DefinitionScan scan;
    p.line_begin += static_cast<std::uint32_t>(
        take_reference_definitions(line_views_, references_, arena_, &scan));
    last = DefinitionLook{index, p.line_begin, end, scan};
}

void BlockBuilder::close_unmatched() {
    if (unmatched_closed_)
        return;
    while (open_.size() > matched_depth_)
        close_tip();
    unmatched_closed_ = true;
}

// Whether the open block `index` continues on the current line; consumes its marker.
bool BlockBuilder::continue_container(std::size_t depth, bool& line_done) {
    find_next_nonspace();
    std::uint32_t index = open_[depth];
    BlockNode& n = node(index);
    switch (n.kind) {
        case BlockKind::BlockQuote:
            if (indent_ > 3 || peek(first_nonspace_) != '>')
                return false;
            advance_offset(indent_ + 1, true);
            if (is_blank_char(peek(offset_)))
                advance_offset(1, true);
            return true;
        case BlockKind::ListItem:
        case BlockKind::DefinitionDetails:
            if (indent_ >= n.content_indent) {
                advance_offset(n.content_indent, true);
                return true;
            }
            if (blank_ && open_entries_[depth].last_child != NO_NODE) {
                advance_to_next_nonspace();
                return true;
            }
            return false;
        case BlockKind::FencedCode: {
            const FenceEntry& fence = tree_.fences[n.payload];
            if (indent_ <= 3 && peek(first_nonspace_) == fence.fence_char &&
                is_fence_close(rest_at(first_nonspace_), fence.fence_char, fence.length)) {
                close_tip();
                line_done = true;
                return true;
            }
            for (std::size_t i = fence.indent; i > 0 && is_blank_char(peek(offset_)); --i) {
                advance_offset(1, true);
            }
            return true;
        }
        case BlockKind::IndentedCode:
            if (indent_ >= CODE_INDENT) {
                advance_offset(CODE_INDENT, true);
                return true;
            }
            if (blank_) {
                advance_to_next_nonspace();
                return true;
            }
            return false;
        case BlockKind::HtmlBlock:
            return !(blank_ && n.html_kind >= 6);
        case BlockKind::Paragraph:
        case BlockKind::Table:
            return !blank_;
        case BlockKind::List:
        case BlockKind::DefinitionList:
            return true;
        case BlockKind::FootnoteDefinition: {
            // A definition needs no marker and takes every line, up to a non-blank line after
            // a blank one while nothing is open inside it (a list in it keeps it open).
            if (!previous_line_blank_ || blank_)
                return true;
            std::size_t inside = open_.size() - depth - 1;
            bool innermost =
                inside == 0 || (inside == 1 && kind_of(open_.back()) == BlockKind::IndentedCode);
            return !innermost;
        }
        default:
            return false;
    }
}

void BlockBuilder::process_line(std::string_view line, bool followed_by_lf) {
    line_ = line;
    followed_by_lf_ = followed_by_lf;
    offset_ = 0;
    column_ = 0;
    partially_consumed_tab_ = false;
    thematic_break_kill_pos_ = 0;
    item_opened_ = NO_NODE;
    alert_lazy_ = alert_opened_;
    alert_opened_ = NO_NODE;

    first_nonspace_ = 0;
    first_nonspace_column_ = 0;
    pending_blank_ = blank_node_;
    blank_node_ = NO_NODE;
    if (open_.size() <= 2 && take_top_level_line(line))
        return;

    // 1. The open blocks that the line continues.
    bool line_done = false;
    std::size_t matched = 1;
    bool all_matched = true;
    for (; matched < open_.size(); ++matched) {
        find_next_nonspace();
        if (blank_ && skip_blank_matchers(matched)) {
            if (matched >= open_.size())
                break;
        }
        if (!continue_container(matched, line_done)) {
            all_matched = false;
            break;
        }
        if (line_done)
            break;
    }
    if (line_done) {
        pending_blank_ = NO_NODE;
        previous_line_blank_ = false;
        return;
    }

    // 2. New blocks.
    std::uint32_t container = open_[matched - 1];
    matched_depth_ = matched;
    unmatched_closed_ = all_matched;
    open_new_blocks(container, line_done);

    // 3. The rest of the line.
    if (!line_done) {
        find_next_nonspace();
        std::uint32_t last = tip();
        bool lazy_target = kind_of(last) == BlockKind::Paragraph || last == alert_lazy_;
        if (!unmatched_closed_ && !blank_ && lazy_target) {
            if (kind_of(last) != BlockKind::Paragraph)
                last = add_child(BlockKind::Paragraph);
            advance_to_next_nonspace();
            push_line(last, rest_at(offset_));
            node(last).last_line_lazy = true;
        } else {
            close_unmatched();
            add_line_to(container);
        }
    }
    pending_blank_ = NO_NODE;
    previous_line_blank_ = blank_ && !line_done;
    if (footnote_first_line_ != NO_NODE) {
        // The line that opened the definition keeps it pending; the next one is taken.
        if (footnote_first_line_ == first_line_footnote_) {
            previous_line_blank_ = false;
        } else {
            footnote_first_line_ = NO_NODE;
        }
    }
    first_line_footnote_ = NO_NODE;
}

// The two lines that make most of running text, taken as the steps below would take them
// but without their tests: an empty line under the document or a paragraph of it, and a
// line that continues such a paragraph, not indented and with a first character that can
// start no block. Returns false for any other line.
bool BlockBuilder::take_top_level_line(std::string_view line) {
    if (footnote_first_line_ != NO_NODE || alert_lazy_ != NO_NODE)
        return false;
    const bool in_paragraph = open_.size() == 2 && kind_of(open_[1]) == BlockKind::Paragraph;
    if (open_.size() == 2 && !in_paragraph)
        return false;
    if (line.empty()) {
        if (in_paragraph)
            close_tip();
        blank_ = true;
        blank_node_ = 0;  // the document
        pending_blank_ = NO_NODE;
        previous_line_blank_ = true;
        return true;
    }
    const auto first = static_cast<unsigned char>(line[0]);
    if (!in_paragraph || first == ' ' || first == '\t' || BLOCK_START_BYTES[first])
        return false;
    BlockNode& paragraph = node(open_[1]);
    // The last line may begin a footnote label that this line ends.
    if (has(EXT_FOOTNOTES) && paragraph.line_end > paragraph.line_begin &&
        tree_.lines[paragraph.line_end - 1].starts_with("[^"))
        return false;
    push_line(open_[1], line);
    paragraph.last_line_lazy = false;
    blank_ = false;
    pending_blank_ = NO_NODE;
    previous_line_blank_ = false;
    return true;
}

// The rest of the line from depth `matched` on is blank. Lists, items and details with
// content, definition lists and footnote definitions all continue on a blank line, so a
// run of them is passed at once rather than one by one (a blank line under thousands of
// nested items must not cost thousands of steps). Each item takes its content indent
// while the blanks last, and the first that finds too few takes them all. Returns
// whether it moved `matched` past such a run.
bool BlockBuilder::skip_blank_matchers(std::size_t& matched) {
    std::size_t last = open_.size() - 1;
    if (is_leaf_block(kind_of(open_[last])))
        --last;
    if (last < matched || open_entries_[last].barrier >= matched)
        return false;
    std::size_t columns = open_entries_[last].indent_sum - open_entries_[matched - 1].indent_sum;
    if (indent_ >= columns) {
        advance_offset(columns, true);
    } else {
        advance_to_next_nonspace();
    }
    matched = last + 1;
    return true;
}

void BlockBuilder::open_new_blocks(std::uint32_t& container, bool& line_done) {
    bool maybe_lazy = kind_of(tip()) == BlockKind::Paragraph;
    while (!is_leaf_taking_lines(kind_of(container))) {
        find_next_nonspace();
        BlockKind container_kind = kind_of(container);
        bool indented = indent_ >= CODE_INDENT;
        char c = peek(first_nonspace_);
        std::string_view rest = rest_at(first_nonspace_);
        if (container == footnote_first_line_ && first_line_footnote_ != container) {
            // The first content line of a definition whose marker line was empty.
            footnote_first_line_ = NO_NODE;
            advance_to_next_nonspace();
            continue;
        }
        if (!indented && c == '[' && has(EXT_FOOTNOTES) && start_footnote_definition(container)) {
            maybe_lazy = false;
            continue;
        }
        if (container_kind == BlockKind::Paragraph && has(EXT_FOOTNOTES) &&
            start_split_footnote_definition(container)) {
            maybe_lazy = false;
            continue;
        }
        if (indented) {
            if (!maybe_lazy && !blank_ && container_kind != BlockKind::Table) {
                close_unmatched();
                advance_offset(CODE_INDENT, true);
                container = add_child(BlockKind::IndentedCode);
            }
            return;
        }
        if (!BLOCK_START_BYTES[static_cast<unsigned char>(c)])
            return;
        if (c == '>') {
            close_unmatched();
            if (start_block_quote(container, line_done))
                return;
            maybe_lazy = false;
            continue;
        }
        if (c == '#' && start_atx_heading(container)) {
            line_done = true;
            return;
        }
        if ((c == '`' || c == '~')) {
            FenceOpen fence;
            if (scan_fence_open(rest, fence)) {
                close_unmatched();
                container = add_child(BlockKind::FencedCode);
                FenceEntry entry;
                entry.fence_char = fence.fence_char;
                entry.length = static_cast<std::uint32_t>(fence.length);
                entry.indent = static_cast<std::uint32_t>(first_nonspace_ - offset_);
                entry.info = unescape(fence.info, arena_);
                node(container).payload = static_cast<std::uint32_t>(tree_.fences.size());
                tree_.fences.push_back(entry);
                line_done = true;
                return;
            }
        }
        if (c == '<') {
            // Kind 7 cannot interrupt a paragraph, not even one the line would continue lazily.
            bool allow_kind7 = container_kind != BlockKind::Paragraph &&
                               container_kind != BlockKind::Table && !maybe_lazy;
            int html_kind = html_block_start(rest, allow_kind7);
            if (html_kind != 0) {
                close_unmatched();
                container = add_child(BlockKind::HtmlBlock);
                node(container).html_kind = static_cast<std::uint8_t>(html_kind);
                return;
            }
        }
        if (container_kind == BlockKind::Paragraph && (c == '=' || c == '-')) {
            int level = setext_level(rest);
            if (level != 0 && start_setext_heading(container, level)) {
                line_done = true;
                return;
            }
        }
        if (container_kind == BlockKind::Paragraph && has(EXT_TABLES) &&
            (c == '|' || c == '-' || c == ':') && start_table(container)) {
            line_done = true;
            return;
        }
        if ((c == '*' || c == '-' || c == '_') && first_nonspace_ >= thematic_break_kill_pos_) {
            std::size_t fail = thematic_break_fail_position(rest);
            if (fail == std::string_view::npos) {
                close_unmatched();
                container = add_child(BlockKind::ThematicBreak);
                close_tip();
                line_done = true;
                return;
            }
            thematic_break_kill_pos_ = first_nonspace_ + fail;
        }
        if (start_list_item(container, line_done)) {
            if (line_done)
                return;
            maybe_lazy = false;
            continue;
        }
        if (c == ':' && has(EXT_DEFINITION_LISTS) && container_kind != BlockKind::Table &&
            start_definition(container)) {
            maybe_lazy = false;
            continue;
        }
        return;
    }
}

bool BlockBuilder::start_block_quote(std::uint32_t& container, bool& line_done) {
    advance_offset(first_nonspace_ + 1 - offset_, false);
    if (is_blank_char(peek(offset_)))
        advance_offset(1, true);
    container = add_child(BlockKind::BlockQuote);
    if (has(EXT_ALERTS) && !partially_consumed_tab_) {
        AlertKind alert = scan_alert_tag(rest_at(offset_));
        if (alert != AlertKind::None) {
            node(container).alert = alert;
            alert_opened_ = container;
            line_done = true;
            return true;
        }
    }
    if (has(EXT_CALLOUTS) && !partially_consumed_tab_ && start_callout(container)) {
        alert_opened_ = container;
        line_done = true;
        return true;
    }
    return false;
}

bool BlockBuilder::start_atx_heading(std::uint32_t& container) {
    AtxHeading heading;
    if (!scan_atx_heading(rest_at(first_nonspace_), heading))
        return false;
    close_unmatched();
    container = add_child(BlockKind::Heading);
    node(container).level = static_cast<std::uint8_t>(heading.level);
    std::string_view content = heading.content;
    if (has(EXT_HEADING_ATTRIBUTES)) {
        std::size_t brace = find_heading_attributes(content);
        if (brace != std::string_view::npos) {
            set_heading_attributes(container, content.substr(brace));
            content = heading_text_before_attributes(content);
        }
    }
    content = strip_atx_closing(content);
    if (!content.empty())
        push_line(container, content);
    close_tip();
    return true;
}

bool BlockBuilder::start_setext_heading(std::uint32_t container, int level) {
    BlockNode& p = node(container);
    take_definitions(p, p.line_end);
    if (p.line_begin == p.line_end)
        return false;
    p.kind = BlockKind::Heading;
    p.level = static_cast<std::uint8_t>(level);
    std::string_view last = trim_trailing_blanks(tree_.lines[p.line_end - 1]);
    if (has(EXT_HEADING_ATTRIBUTES)) {
        std::size_t brace = find_heading_attributes(last);
        if (brace != std::string_view::npos) {
            set_heading_attributes(container, last.substr(brace));
            last = heading_text_before_attributes(last);
        }
    }
    tree_.lines.set(p.line_end - 1, last);
    close_tip();
    return true;
}

bool BlockBuilder::start_list_item(std::uint32_t& container, bool& line_done) {
    ListMarker marker;
    if (!scan_list_marker(rest_at(first_nonspace_), marker))
        return false;
    BlockKind container_kind = kind_of(container);
    if (container_kind == BlockKind::Paragraph) {
        // Only a non-empty item, and an ordered one only from 1, interrupts a paragraph.
        if (is_blank_text(rest_at(first_nonspace_ + marker.length)))
            return false;
        if (marker.ordered && marker.start != 1)
            return false;
    }
    std::size_t marker_indent = indent_;
    std::size_t padding = take_list_padding(marker.length, false);
    close_unmatched();
    BlockNode& c = node(container);
    if (c.kind != BlockKind::List || c.ordered != marker.ordered ||
        c.delimiter != marker.delimiter) {
        container = add_child(BlockKind::List);
        BlockNode& list = node(container);
        list.ordered = marker.ordered;
        list.delimiter = marker.delimiter;
        if (marker.ordered && marker.start != 1) {
            list.payload = static_cast<std::uint32_t>(tree_.list_starts.size());
            tree_.list_starts.push_back(marker.start);
        }
    }
    container = add_child(BlockKind::ListItem);
    node(container).content_indent = static_cast<std::uint32_t>(marker_indent + padding);
    refresh_open_entry(open_.size() - 1);
    item_opened_ = container;

    if (has(EXT_TASKLISTS)) {
        find_next_nonspace();
        int task = 0;
        if (indent_ <= 3)
            task = has(EXT_TASK_MARKS) ? scan_any_task_marker(rest_at(first_nonspace_))
                                       : scan_task_marker(rest_at(first_nonspace_));
        if (task != 0) {
            std::size_t after = first_nonspace_ + 3;
            // A marker that ends the text, with no line end after it, stays text.
            bool ends_text = last_line_of_text_ && !followed_by_lf_ &&
                             is_blank_text(rest_at(after)) &&
                             static_cast<std::size_t>(line_.data() + line_.size() - text_.data()) ==
                                 text_.size();
            if (!ends_text) {
                std::uint32_t paragraph = add_child(BlockKind::Paragraph);
                node(paragraph).task = static_cast<std::uint8_t>(task);
                advance_offset(after - offset_, false);
                find_next_nonspace();
                if (!blank_) {
                    advance_to_next_nonspace();
                    push_line(paragraph, rest_at(offset_));
                }
                container = paragraph;
                line_done = true;
            }
        }
    }
    return true;
}

// Consumes a list or definition marker of `marker_length` bytes at first_nonspace_ and the
// blanks after it, and returns the marker's width plus the blanks that count: 1 to 4
// columns; five or more mean the content starts with indented code and only one counts.
// A definition marker may touch its text (`text_may_touch`); nothing is added then.
std::size_t BlockBuilder::take_list_padding(std::size_t marker_length, bool text_may_touch) {
    advance_offset(first_nonspace_ + marker_length - offset_, false);
    std::size_t save_offset = offset_;
    std::size_t save_column = column_;
    bool save_partial = partially_consumed_tab_;
    while (column_ - save_column <= 5 && is_blank_char(peek(offset_)))
        advance_offset(1, true);
    std::size_t spaces = column_ - save_column;
    if (spaces == 0 && text_may_touch && offset_ < line_.size())
        return marker_length;
    if (spaces >= 5 || spaces < 1 || offset_ >= line_.size()) {
        offset_ = save_offset;
        column_ = save_column;
        partially_consumed_tab_ = save_partial;
        if (spaces > 0)
            advance_offset(1, true);
        return marker_length + 1;
    }
    return marker_length + spaces;
}

void BlockBuilder::add_line_to(std::uint32_t container) {
    BlockKind kind = kind_of(container);
    if (blank_) {
        // A blank line separates blocks of a list unless it lies inside a block quote (its
        // marker makes it no list blank line), a fenced code or an HTML block, or right
        // after the marker of an item that has no content yet.
        bool counts = kind != BlockKind::BlockQuote && kind != BlockKind::FencedCode &&
                      kind != BlockKind::HtmlBlock &&
                      !((kind == BlockKind::ListItem || kind == BlockKind::DefinitionDetails) &&
                        container == item_opened_ && last_child_of(container) == NO_NODE);
        blank_node_ = counts ? container : NO_NODE;
    }
    switch (kind) {
        case BlockKind::FencedCode:
        case BlockKind::IndentedCode:
            push_line(container, raw_line_text());
            return;
        case BlockKind::HtmlBlock: {
            int html_kind = node(container).html_kind;
            std::string_view rest = rest_at(offset_);
            push_line(container, raw_line_text());
            if (html_kind <= 5 && html_block_ends(rest, html_kind))
                close_tip();
            return;
        }
        default:
            break;
    }
    if (blank_)
        return;
    advance_to_next_nonspace();
    std::string_view text = rest_at(offset_);
    if (kind == BlockKind::Paragraph) {
        push_line(container, text);
        node(container).last_line_lazy = false;
        return;
    }
    if (kind == BlockKind::Table) {
        if (count_table_cells(text) != 0) {
            push_line(container, text);
            return;
        }
        // A row without cells ends the table and starts a paragraph.
        close_tip();
    }
    push_line(add_child(BlockKind::Paragraph), text);
}

bool build_block_tree(std::string_view text, MarkdownOptions options, ReferenceMap& references,
                      TextArena& arena, BlockTree& tree) {
    BlockBuilder builder(text, options, references, arena, tree);
    return builder.run();
}

}  // namespace skelda
