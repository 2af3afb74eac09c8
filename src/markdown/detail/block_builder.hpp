// The state of the block phase while it reads one text, shared by the two files that
// implement it: block_parser.cpp (the CommonMark block structure, line by line) and
// block_extensions.cpp (the blocks of the extensions). Internal to the block phase; other
// code calls build_block_tree (block_parser.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/detail/block_tree.hpp"
#include "markdown/detail/link_reference.hpp"
#include "markdown/detail/text_arena.hpp"
#include "markdown/options.hpp"

namespace skelda {

// Whether a block of kind `parent` can hold one of kind `child` directly.
inline bool can_contain(BlockKind parent, BlockKind child) {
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

// Reads one text into a BlockTree; see build_block_tree.
class BlockBuilder {
  public:
    static constexpr std::size_t TAB_STOP = 4;
    // Indentation that makes a line indented code rather than a block start.
    static constexpr std::size_t CODE_INDENT = 4;

    BlockBuilder(std::string_view text, MarkdownOptions options, ReferenceMap& references,
                 TextArena& arena, BlockTree& tree)
        : text_(text), options_(options), references_(references), arena_(arena), tree_(tree) {}

    // False, with the tree incomplete, when the text holds a NUL byte.
    bool run();

  private:
    BlockNode& node(std::uint32_t index) { return tree_.nodes[index]; }
    BlockKind kind_of(std::uint32_t index) const { return tree_.nodes[index].kind; }
    std::uint32_t tip() const { return open_.back(); }
    // The last child of the open block `index`, NO_NODE while it has none.
    std::uint32_t& last_child_of(std::uint32_t index);
    bool has(Extension extension) const { return options_.has(extension); }

    // Line cursor.
    char peek(std::size_t at) const { return at < line_.size() ? line_[at] : '\0'; }
    std::string_view rest_at(std::size_t at) const {
        return line_.substr(at < line_.size() ? at : line_.size());
    }
    // The first character after the blanks at the cursor, its column, and the indentation
    // in columns. The result stays valid while the cursor moves within those blanks, so
    // that containers nested in deep indentation do not rescan it.
    void find_next_nonspace() {
        if (first_nonspace_ > offset_) {
            indent_ = first_nonspace_column_ - column_;
            blank_ = first_nonspace_ >= line_.size();
            return;
        }
        if (offset_ < line_.size() && line_[offset_] != ' ' && line_[offset_] != '\t') {
            first_nonspace_ = offset_;  // the common case: no blank at the cursor
            first_nonspace_column_ = column_;
            indent_ = 0;
            blank_ = false;
            return;
        }
        scan_blanks();
    }
    void scan_blanks();
    bool skip_blank_matchers(std::size_t& matched);
    void push_open(std::uint32_t index);
    void refresh_open_entry(std::size_t depth);
    void advance_offset(std::size_t count, bool columns);
    void advance_to_next_nonspace() { advance_offset(first_nonspace_ - offset_, false); }

    // Lines.
    std::size_t scan_metadata(std::size_t pos);
    void process_line(std::string_view line, bool followed_by_lf);
    bool take_top_level_line(std::string_view line);

    bool continue_container(std::size_t depth, bool& line_done);
    void open_new_blocks(std::uint32_t& container, bool& line_done);
    void add_line_to(std::uint32_t container);

    // Block starts; each returns true when it took the line start.
    bool start_block_quote(std::uint32_t& container, bool& line_done);
    bool start_atx_heading(std::uint32_t& container);
    bool start_setext_heading(std::uint32_t container, int level);
    bool start_table(std::uint32_t container);
    bool start_list_item(std::uint32_t& container, bool& line_done);
    bool start_footnote_definition(std::uint32_t& container);
    bool start_split_footnote_definition(std::uint32_t& container);
    bool start_definition(std::uint32_t& container);
    bool start_callout(std::uint32_t container);
    // Takes the block ids `^id` out of the paragraphs and headings once the tree is complete.
    void attach_block_ids();
    void hide_heading_block_id(BlockNode& heading);
    std::uint32_t make_term(std::uint32_t paragraph, bool paragraph_open);
    std::size_t take_list_padding(std::size_t marker_length, bool text_may_touch);
    std::string_view normalize_footnote_label(std::string_view label);

    // Tree.
    std::uint32_t add_child(BlockKind kind);
    void close_tip();
    void close_unmatched();
    void unlink_last_child(std::uint32_t index);
    void take_definitions(BlockNode& paragraph, std::uint32_t end);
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
    // Also the last child of its block: closed blocks take no more children, so the nodes
    // do not keep it. One entry per depth, pushed and popped with open_.
    struct OpenEntry {
        std::size_t indent_sum = 0;
        std::uint32_t barrier = 0;
        std::uint32_t last_child = NO_NODE;
    };
    std::vector<OpenEntry> open_entries_;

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

    // The block in which the current line is blank, when that can separate blocks of a
    // list (see note_blank_separation), else NO_NODE; pending_blank_ is the same for the
    // previous line, used up by the first block the current line adds.
    std::uint32_t blank_node_ = NO_NODE;
    std::uint32_t pending_blank_ = NO_NODE;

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
    std::vector<std::string_view> line_views_;  // a paragraph's lines, for its definitions

    // The last look for link reference definitions (see take_definitions): the paragraph,
    // its first line then, the end of the lines read, and what later lines could change.
    struct DefinitionLook {
        std::uint32_t node = NO_NODE;
        std::uint32_t line_begin = 0;
        std::uint32_t line_end = 0;
        DefinitionScan scan;
    };
    DefinitionLook definition_look_;
};

}  // namespace skelda
