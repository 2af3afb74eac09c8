#include "markdown/block_parser.hpp"

#include <cstring>
#include <span>
#include <string>

#include "markdown/block_scan.hpp"
#include "markdown/unescape.hpp"

namespace skelda {

namespace {

constexpr std::size_t TAB_STOP = 4;
// Indentation that makes a line indented code rather than a block start.
constexpr std::size_t CODE_INDENT = 4;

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

bool can_contain(BlockKind parent, BlockKind child) {
    switch (parent) {
        case BlockKind::Document:
        case BlockKind::BlockQuote:
        case BlockKind::ListItem:
        case BlockKind::FootnoteDefinition:
        case BlockKind::DefinitionDetails:
            return child != BlockKind::ListItem && child != BlockKind::DefinitionTerm &&
                   child != BlockKind::DefinitionDetails;
        case BlockKind::List:
            return child == BlockKind::ListItem;
        case BlockKind::DefinitionList:
            return child == BlockKind::DefinitionTerm || child == BlockKind::DefinitionDetails;
        default:
            return false;
    }
}

class BlockBuilder {
  public:
    BlockBuilder(std::string_view text, MarkdownOptions options, ReferenceMap& references,
                 TextArena& arena, BlockTree& tree)
        : text_(text), options_(options), references_(references), arena_(arena), tree_(tree) {}

    void run();

  private:
    BlockNode& node(std::uint32_t index) { return tree_.nodes[index]; }
    BlockKind kind_of(std::uint32_t index) const { return tree_.nodes[index].kind; }
    std::uint32_t tip() const { return open_.back(); }
    bool has(Extension extension) const { return options_.has(extension); }

    // Line cursor.
    char peek(std::size_t at) const { return at < line_.size() ? line_[at] : '\0'; }
    std::string_view rest_at(std::size_t at) const {
        return line_.substr(at < line_.size() ? at : line_.size());
    }
    void find_next_nonspace();
    bool skip_blank_matchers(std::size_t& matched);
    void push_open(std::uint32_t index);
    void refresh_open_entry(std::size_t depth);
    void advance_offset(std::size_t count, bool columns);
    void advance_to_next_nonspace() { advance_offset(first_nonspace_ - offset_, false); }

    // Lines.
    std::size_t scan_metadata(std::size_t pos);
    void process_line(std::string_view line, bool followed_by_lf);

    bool continue_container(std::size_t depth, bool& line_done);
    void open_new_blocks(std::uint32_t& container, bool& line_done);
    void add_line_to(std::uint32_t container);

    // Block starts; each returns true when it took the line start.
    bool start_block_quote(std::uint32_t& container, bool& line_done);
    bool start_atx_heading(std::uint32_t& container);
    bool start_fenced_code(std::uint32_t& container);
    bool start_setext_heading(std::uint32_t container, int level);
    bool start_table(std::uint32_t container);
    bool start_list_item(std::uint32_t& container, bool& line_done);
    bool start_footnote_definition(std::uint32_t& container);
    bool start_split_footnote_definition(std::uint32_t& container);
    bool start_definition(std::uint32_t& container);
    std::uint32_t make_term(std::uint32_t paragraph, bool paragraph_open);
    std::size_t take_list_padding(std::size_t marker_length);
    std::string_view normalize_footnote_label(std::string_view label);

    // Tree.
    std::uint32_t add_child(BlockKind kind);
    void close_tip();
    void close_unmatched();
    void note_blank_separation(std::uint32_t parent);
    void push_line(std::uint32_t leaf, std::string_view text);
    std::string_view raw_line_text();
    void set_heading_attributes(std::uint32_t heading, std::string_view block);
    std::string_view heading_text_before_attributes(std::string_view text);

    std::string_view text_;
    MarkdownOptions options_;
    ReferenceMap& references_;
    TextArena& arena_;
    BlockTree& tree_;

    std::vector<std::uint32_t> open_;  // the open blocks, from the document down to the tip
    // For each depth of open_: the sum of the content indents of the items and details
    // down to it, and the deepest depth down to it whose block does not always continue
    // on a blank line (a block quote, an item without content yet, a leaf).
    std::vector<std::size_t> open_indent_sum_;
    std::vector<std::uint32_t> open_barrier_;

    // The current line and the cursor in it, in bytes and in columns (tabs to stops of 4).
    std::string_view line_;
    bool followed_by_lf_ = false;  // a lone "\n" ends the line in the source
    bool last_line_of_text_ = false;
    std::size_t offset_ = 0;
    std::size_t column_ = 0;
    bool partially_consumed_tab_ = false;
    std::size_t first_nonspace_ = 0;
    std::size_t first_nonspace_column_ = 0;
    std::size_t indent_ = 0;
    bool blank_ = false;
    // Starts before this position cannot be thematic breaks (see thematic_break_fail_position).
    std::size_t thematic_break_kill_pos_ = 0;

    // Open blocks the current line continues (open_[0, matched_depth_)); the others close
    // before the line opens a block or adds text, unless it is a lazy continuation line.
    std::size_t matched_depth_ = 1;
    bool unmatched_closed_ = true;

    // The block in which the previous line was blank, when that blank line separates
    // blocks of a list (see note_blank_separation), else NO_NODE.
    std::uint32_t pending_blank_ = NO_NODE;
    std::uint32_t blank_node_ = NO_NODE;

    // The rest of the previous line was blank (after its container markers).
    bool previous_line_blank_ = false;
    // The list item or definition details opened on the current line, if any.
    std::uint32_t item_opened_ = NO_NODE;
    // A footnote definition whose first line held nothing after the colon: its next
    // line is its first content line, whatever its indentation.
    std::uint32_t footnote_first_line_ = NO_NODE;
    std::uint32_t first_line_footnote_ = NO_NODE;  // opened on the current line
    // An alert block quote whose tag line was the previous line: a following paragraph
    // line joins it lazily.
    std::uint32_t alert_lazy_ = NO_NODE;
    std::uint32_t alert_opened_ = NO_NODE;

    std::string scratch_;
};

// The first character after the blanks at the cursor, its column, and the indentation in
// columns. The result stays valid while the cursor moves within those blanks, so that
// containers nested in deep indentation do not rescan it.
void BlockBuilder::find_next_nonspace() {
    if (first_nonspace_ > offset_) {
        indent_ = first_nonspace_column_ - column_;
        blank_ = first_nonspace_ >= line_.size();
        return;
    }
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

void BlockBuilder::run() {
    // Room for a typical document's nodes and lines up front: the vectors then grow
    // without copies, and pages reserved but never used cost nothing.
    tree_.nodes.reserve(text_.size() / 32 + 16);
    tree_.lines.reserve(text_.size() / 16 + 16);
    tree_.nodes.push_back(BlockNode{});
    push_open(0);
    std::size_t pos = 0;
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;  // a byte-order mark is no text
    pos = scan_metadata(pos);
    while (pos < text_.size()) {
        const char* start = text_.data() + pos;
        std::size_t remaining = text_.size() - pos;
        const void* lf = std::memchr(start, '\n', remaining);
        std::size_t length =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : remaining;
        const void* cr = std::memchr(start, '\r', length);
        if (cr)
            length = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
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
}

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

void BlockBuilder::push_open(std::uint32_t index) {
    open_.push_back(index);
    open_indent_sum_.push_back(0);
    open_barrier_.push_back(0);
    refresh_open_entry(open_.size() - 1);
}

void BlockBuilder::refresh_open_entry(std::size_t depth) {
    const BlockNode& n = node(open_[depth]);
    std::size_t indent_above = depth == 0 ? 0 : open_indent_sum_[depth - 1];
    std::uint32_t barrier_above = depth == 0 ? 0 : open_barrier_[depth - 1];
    bool item = n.kind == BlockKind::ListItem || n.kind == BlockKind::DefinitionDetails;
    bool barrier = n.kind == BlockKind::BlockQuote || is_leaf_block(n.kind) ||
                   (item && n.first_child == NO_NODE);
    open_indent_sum_[depth] = indent_above + (item ? n.content_indent : 0);
    open_barrier_[depth] = barrier ? static_cast<std::uint32_t>(depth) : barrier_above;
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
    child.prev_sibling = node(parent).last_child;
    tree_.nodes.push_back(child);
    BlockNode& p = node(parent);
    if (p.last_child == NO_NODE) {
        p.first_child = index;
    } else {
        node(p.last_child).next_sibling = index;
    }
    p.last_child = index;
    if (open_barrier_.back() == open_.size() - 1)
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
    open_indent_sum_.pop_back();
    open_barrier_.pop_back();
    BlockNode& n = node(index);
    switch (n.kind) {
        case BlockKind::Paragraph:
            if (n.task == 0 && n.line_end > n.line_begin) {
                std::span<const std::string_view> lines(tree_.lines.data() + n.line_begin,
                                                        n.line_end - n.line_begin);
                n.line_begin += static_cast<std::uint32_t>(
                    take_reference_definitions(lines, references_, arena_));
            }
            if (n.line_begin == n.line_end && n.task == 0)
                n.kind = BlockKind::Removed;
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
            if (blank_ && n.first_child != NO_NODE) {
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
    if (last < matched || open_barrier_[last] >= matched)
        return false;
    std::size_t columns = open_indent_sum_[last] - open_indent_sum_[matched - 1];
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
        if (!indented && c == '>') {
            close_unmatched();
            if (start_block_quote(container, line_done))
                return;
            maybe_lazy = false;
            continue;
        }
        if (!indented && c == '#' && start_atx_heading(container)) {
            line_done = true;
            return;
        }
        if (!indented && (c == '`' || c == '~')) {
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
        if (!indented && c == '<') {
            bool allow_kind7 =
                container_kind != BlockKind::Paragraph && container_kind != BlockKind::Table;
            int html_kind = html_block_start(rest, allow_kind7);
            if (html_kind != 0) {
                close_unmatched();
                container = add_child(BlockKind::HtmlBlock);
                node(container).html_kind = static_cast<std::uint8_t>(html_kind);
                return;
            }
        }
        if (!indented && container_kind == BlockKind::Paragraph && (c == '=' || c == '-')) {
            int level = setext_level(rest);
            if (level != 0 && start_setext_heading(container, level)) {
                line_done = true;
                return;
            }
        }
        if (!indented && container_kind == BlockKind::Paragraph && has(EXT_TABLES) &&
            (c == '|' || c == '-' || c == ':') && start_table(container)) {
            line_done = true;
            return;
        }
        if (!indented && (c == '*' || c == '-' || c == '_') &&
            first_nonspace_ >= thematic_break_kill_pos_) {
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
        if (!indented && start_list_item(container, line_done)) {
            if (line_done)
                return;
            maybe_lazy = false;
            continue;
        }
        if (!indented && c == ':' && has(EXT_DEFINITION_LISTS) &&
            container_kind != BlockKind::Table && start_definition(container)) {
            maybe_lazy = false;
            continue;
        }
        if (indented && !maybe_lazy && !blank_ && container_kind != BlockKind::Table) {
            close_unmatched();
            advance_offset(CODE_INDENT, true);
            container = add_child(BlockKind::IndentedCode);
            return;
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
    return false;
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
    if (p.task == 0 && p.line_end > p.line_begin) {
        std::span<const std::string_view> lines(tree_.lines.data() + p.line_begin,
                                                p.line_end - p.line_begin);
        p.line_begin +=
            static_cast<std::uint32_t>(take_reference_definitions(lines, references_, arena_));
    }
    if (p.line_begin == p.line_end)
        return false;
    p.kind = BlockKind::Heading;
    p.level = static_cast<std::uint8_t>(level);
    std::string_view& last = tree_.lines[p.line_end - 1];
    last = trim_trailing_blanks(last);
    if (has(EXT_HEADING_ATTRIBUTES)) {
        std::size_t brace = find_heading_attributes(last);
        if (brace != std::string_view::npos) {
            set_heading_attributes(container, last.substr(brace));
            last = heading_text_before_attributes(last);
        }
    }
    close_tip();
    return true;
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
        std::span<const std::string_view> before(tree_.lines.data() + p.line_begin,
                                                 p.line_end - 1 - p.line_begin);
        p.line_begin +=
            static_cast<std::uint32_t>(take_reference_definitions(before, references_, arena_));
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
    std::size_t padding = take_list_padding(marker.length);
    close_unmatched();
    BlockNode& c = node(container);
    if (c.kind != BlockKind::List || c.ordered != marker.ordered ||
        c.delimiter != marker.delimiter) {
        container = add_child(BlockKind::List);
        BlockNode& list = node(container);
        list.ordered = marker.ordered;
        list.delimiter = marker.delimiter;
        list.start = marker.start;
    }
    container = add_child(BlockKind::ListItem);
    node(container).content_indent = static_cast<std::uint32_t>(marker_indent + padding);
    refresh_open_entry(open_.size() - 1);
    item_opened_ = container;

    if (has(EXT_TASKLISTS)) {
        find_next_nonspace();
        int task = indent_ <= 3 ? scan_task_marker(rest_at(first_nonspace_)) : 0;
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
std::size_t BlockBuilder::take_list_padding(std::size_t marker_length) {
    advance_offset(first_nonspace_ + marker_length - offset_, false);
    std::size_t save_offset = offset_;
    std::size_t save_column = column_;
    bool save_partial = partially_consumed_tab_;
    while (column_ - save_column <= 5 && is_blank_char(peek(offset_)))
        advance_offset(1, true);
    std::size_t spaces = column_ - save_column;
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
    constexpr std::size_t MAX_FOOTNOTE_LABEL = 999;  // as for one-line labels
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
    if (scratch_.size() > MAX_FOOTNOTE_LABEL || is_blank_text(scratch_))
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
    if (previous != NO_NODE && kind_of(previous) == BlockKind::DefinitionList) {
        list = previous;
        std::uint32_t parent = node(paragraph).parent;
        node(parent).last_child = list;
        node(list).next_sibling = NO_NODE;
        BlockNode& term = node(paragraph);
        term.kind = BlockKind::DefinitionTerm;
        term.parent = list;
        term.prev_sibling = node(list).last_child;
        node(node(list).last_child).next_sibling = paragraph;
        node(list).last_child = paragraph;
    } else {
        list = paragraph;
        std::uint32_t term = static_cast<std::uint32_t>(tree_.nodes.size());
        BlockNode child;
        child.kind = BlockKind::DefinitionTerm;
        child.parent = list;
        child.line_begin = node(paragraph).line_begin;
        child.line_end = node(paragraph).line_end;
        tree_.nodes.push_back(child);
        BlockNode& n = node(list);
        n.kind = BlockKind::DefinitionList;
        n.first_child = n.last_child = term;
        n.loose = false;
    }
    if (paragraph_open) {
        open_.back() = list;
        refresh_open_entry(open_.size() - 1);
    } else {
        push_open(list);
    }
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
        std::span<const std::string_view> lines(tree_.lines.data() + p.line_begin,
                                                p.line_end - p.line_begin);
        p.line_begin +=
            static_cast<std::uint32_t>(take_reference_definitions(lines, references_, arena_));
        if (p.line_begin == p.line_end)
            return false;
        list = make_term(container, true);
    } else if (kind == BlockKind::DefinitionList) {
        close_unmatched();
        list = container;
        loose = previous_line_blank_;
    } else if (previous_line_blank_) {
        std::uint32_t last = node(container).last_child;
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
    std::size_t padding = take_list_padding(1);
    container = add_child(BlockKind::DefinitionDetails);
    node(container).content_indent = static_cast<std::uint32_t>(marker_indent + padding);
    refresh_open_entry(open_.size() - 1);
    item_opened_ = container;
    return true;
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
                        container == item_opened_ && node(container).first_child == NO_NODE);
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

}  // namespace

void build_block_tree(std::string_view text, MarkdownOptions options, ReferenceMap& references,
                      TextArena& arena, BlockTree& tree) {
    BlockBuilder builder(text, options, references, arena, tree);
    builder.run();
}

}  // namespace skelda
