// The pull iterator over a built BlockTree: walks the nodes in their order in the vector,
// which is document order, with a stack of the open containers (no recursion); emits the Open /
// Close events of the blocks and runs the inline phase on each leaf as the walk reaches it. Code
// and HTML blocks and tables are delivered a line or a row at a time, so memory follows one leaf's
// inline content only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "markdown/detail/block_tree.hpp"
#include "markdown/detail/inline_parser.hpp"
#include "markdown/event.hpp"

namespace skelda {

class BlockEventWalker {
  public:
    // `tree` must be complete and, like `inlines`, outlive the walker.
    BlockEventWalker(const BlockTree& tree, InlineParser& inlines);

    // The next event, or false at the end of the document. Inline events, most of all,
    // come straight from the inline parser.
    bool next(MdEvent& event) {
        if (phase_ == Phase::Inline && queue_pos_ == queue_.size() && inlines_.next(event))
            return true;
        return next_block_event(event);
    }

  private:
    // Walk: entering and leaving nodes; Lines: the lines of a code, HTML or metadata block
    // or the rows of a table; Cells: the cells of a table row; Inline: the events of the
    // leaf (or cell) the inline parser was started on, then `after_inline_`.
    enum class Phase : std::uint8_t { Walk, Lines, Cells, Inline, Done };

    // A block event waiting in the queue, turned into an MdEvent when it is delivered: the
    // node whose Open or Close it is (for the payload), or the line it carries.
    struct Pending {
        EventKind kind = EventKind::Open;
        Element element = Element::Paragraph;
        bool checked = false;         // TaskMarker
        std::uint32_t ref = NO_NODE;  // Open, Close: node or NO_NODE; Text, RawHtml: line
    };

    void queue(EventKind kind, Element element = Element::Paragraph, std::uint32_t ref = NO_NODE) {
        queue_.push_back(Pending{kind, element, false, ref});
    }
    void deliver(const Pending& pending, MdEvent& event) const;
    void set_data(const BlockNode& node, ElementData& data) const;
    // The block id of node `index`, if it has one, into the payload of its Open.
    void set_block_id(std::uint32_t index, ElementData& data) const;
    // Kept out of next(), whose callers inline it: most events come straight from the
    // inline parser, and the block walk, inlined, would make every one of them save and
    // restore the registers it needs.
    [[gnu::noinline]] bool next_block_event(MdEvent& event);
    void step();
    void enter(std::uint32_t index);
    void leave(std::uint32_t index);
    void emit_line(std::uint32_t index);
    void emit_cell();
    // Queues `open` (not for a tight paragraph) and the task marker, and runs the inline
    // phase over the lines of `leaf`; then `close` (not for a tight paragraph).
    void start_leaf(std::uint32_t index, bool tight, Element element);
    void start_inline(std::span<const std::string_view> lines, const InlineContext& context,
                      Phase after);
    void start_table_row(const BlockNode& table, std::string_view row);
    bool is_tight_paragraph(const BlockNode& paragraph) const;

    const BlockTree& tree_;
    InlineParser& inlines_;
    std::vector<Pending> queue_;  // block events waiting (a few at a time)
    std::size_t queue_pos_ = 0;
    Phase phase_ = Phase::Walk;
    Phase after_inline_ = Phase::Walk;
    Pending inline_close_;  // queued when the inline events end, if has_inline_close_
    bool has_inline_close_ = false;
    std::uint32_t next_node_ = 1;      // the next node to enter, in document order
    std::vector<std::uint32_t> open_;  // the entered containers, from the document down
    std::uint32_t current_ = 0;        // the leaf of Phase::Lines
    std::uint32_t line_ = 0;           // its next line
    // The row of Phase::Cells: its cells, the next one, how many of them are written, how
    // many empty cells are added after them, and whether it is the header row.
    std::vector<std::string_view> leaf_lines_;  // the lines of the leaf being delivered
    std::vector<std::string_view> cells_;
    std::size_t cell_ = 0;
    std::size_t cells_present_ = 0;
    std::size_t cells_missing_ = 0;
    bool header_row_ = false;
    // Empty cells still allowed to complete short table rows (see the constant).
    std::size_t added_cells_left_;
};

}  // namespace skelda
