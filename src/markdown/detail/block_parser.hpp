// The block phase: one pass over the lines of a text builds its block structure (a
// BlockTree) and collects its link reference definitions. Called once per document by
// MarkdownParser before the first event is pulled; the inline phase runs later, leaf by
// leaf, from the event iterator.
#pragma once

#include <string_view>

#include "markdown/detail/block_tree.hpp"
#include "markdown/detail/link_reference.hpp"
#include "markdown/detail/text_arena.hpp"
#include "markdown/options.hpp"

namespace skelda {

// Fills `tree` (expected empty) with the blocks of `text`. Views in the tree point into
// `text` or into `arena`; both must outlive the tree. Link reference definitions go into
// `references`. Runs in time linear in the size of `text`, without recursion. A text with
// a NUL byte is refused as soon as the byte is met: false, with `tree`, `references` and
// `arena` to be discarded (the caller replaces NUL bytes and starts again).
bool build_block_tree(std::string_view text, MarkdownOptions options, ReferenceMap& references,
                      TextArena& arena, BlockTree& tree);

}  // namespace skelda
