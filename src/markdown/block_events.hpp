// The pull iterator over a built BlockTree: walks the nodes in their order in the vector,
// which is document order, with a stack of the open containers (no recursion); emits the Open /
// Close events of the blocks and runs the inline phase on each leaf as the walk reaches it. Code
// and HTML blocks and tables are delivered a line or a row at a time, so memory follows one leaf's
// inline content only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/block_tree.hpp"
#include "markdown/event.hpp"
#include "markdown/inline_parser.hpp"

namespace skelda {

class BlockEventWalker {
  public:
    // `tree` must be complete and, like `inlines`, outlive the walker.
    BlockEventWalker(const BlockTree& tree, InlineParser& inlines);

    // The next event, or false at the end of the document.
    bool next(MdEvent& event);

  private:
    enum class Phase : std::uint8_t { Walk, Lines, Done };

    void step();
    void enter(std::uint32_t index);
    void leave(std::uint32_t index);
    void emit_line(std::uint32_t index);
    void emit_leaf_inlines(const BlockNode& leaf);
    void emit_table_row(const BlockNode& table, std::string_view row);
    bool is_tight_paragraph(const BlockNode& paragraph) const;
    ElementData data_of(const BlockNode& node) const;

    const BlockTree& tree_;
    InlineParser& inlines_;
    std::vector<MdEvent> queue_;
    std::size_t queue_pos_ = 0;
    Phase phase_ = Phase::Walk;
    std::uint32_t next_node_ = 1;      // the next node to enter, in document order
    std::vector<std::uint32_t> open_;  // the entered containers, from the document down
    std::uint32_t current_ = 0;        // the leaf of Phase::Lines
    std::uint32_t line_ = 0;           // its next line
    std::vector<std::string_view> cells_;
    // Empty cells still allowed to complete short table rows (see the constant).
    std::size_t added_cells_left_;
};

}  // namespace skelda
