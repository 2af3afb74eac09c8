// The block structure of one document: a flat vector of nodes linked by indices, built by
// the block phase in one pass over the lines and walked by the event iterator. Leaves keep
// their lines (pieces of the source, or texts of the parser's arena) in one shared table;
// the lines of one leaf are contiguous because only the deepest open block takes lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"

namespace skelda {

inline constexpr std::uint32_t NO_NODE = 0xFFFFFFFFu;

enum class BlockKind : std::uint8_t {
    Document,
    BlockQuote,
    List,
    ListItem,
    FootnoteDefinition,
    DefinitionList,
    DefinitionTerm,
    DefinitionDetails,
    Paragraph,
    Heading,
    ThematicBreak,
    IndentedCode,
    FencedCode,
    HtmlBlock,
    Table,
    MetadataBlock,
    CalloutTitle,  // the first line of a callout, its only line
    Removed,       // a paragraph that held only link reference definitions, or a block id
};

// 24 bytes: a text holds about one node per line, and the whole tree lives until the last
// event, so the node's size is a large part of the engine's memory. The small fields share
// bytes; the last child of a block matters only while the block is open, and the builder
// keeps it beside its stack of open blocks.
struct BlockNode {
    BlockKind kind = BlockKind::Document;
    bool ordered : 1 = false;         // list
    bool loose : 1 = false;           // list, definition list: a blank line separates blocks
    bool last_line_lazy : 1 = false;  // paragraph: its last line was a lazy continuation line
    AlertKind alert : 3 = AlertKind::None;
    MetadataKind metadata : 1 = MetadataKind::Yaml;
    char delimiter = 0;              // list: the bullet or the character after the number
    std::uint8_t task : 2 = 0;       // paragraph of a task item: 0 none, 1 unticked, 2 ticked
    std::uint8_t level : 3 = 0;      // heading
    std::uint8_t html_kind : 3 = 0;  // HTML block, 1 to 7

    // Nodes lie in the vector in document order (a node before its children, a child's
    // subtree before its next sibling), so the walk needs the parent only; the builder
    // keeps the previous sibling, and fixes nodes up in place.
    std::uint32_t parent = NO_NODE;
    std::uint32_t prev_sibling = NO_NODE;
    // Leaves: their lines are tree.lines[line_begin, line_end). For a code or HTML block
    // each line ends with "\n"; for a table the first is the header row.
    std::uint32_t line_begin = 0;
    std::uint32_t line_end = 0;
    union {
        // List item, definition details: columns of content.
        std::uint32_t content_indent;
        // The others: the node's entry in the side table of its kind (BlockTree::fences,
        // tables, footnote_labels, heading_attributes, list_starts, callouts), or NO_NODE:
        // rare payloads stay out of the node.
        std::uint32_t payload = NO_NODE;
    };
};
static_assert(sizeof(BlockNode) == 24);

struct FenceEntry {
    char fence_char = '`';
    std::uint32_t length = 0;
    std::uint32_t indent = 0;  // blanks before the opening fence
    std::string_view info;     // unescaped
};

// A block quote that is a callout: its type, lower-cased, and whether it folds.
struct CalloutEntry {
    std::string_view type;
    CalloutFold fold = CalloutFold::None;
};

// The block id `^id` given to a node.
struct BlockIdEntry {
    std::uint32_t node = 0;
    std::string_view id;  // with its "^"
};

struct TableEntry {
    std::uint32_t align_begin = 0;  // into BlockTree::alignments
    std::uint32_t column_count = 0;
};

// The id, classes and attributes of one heading; classes and attributes are ranges of
// BlockTree::heading_classes and BlockTree::heading_attribute_list.
struct HeadingAttributesEntry {
    std::string_view id;
    bool has_id = false;
    std::uint32_t class_begin = 0;
    std::uint32_t class_count = 0;
    std::uint32_t attribute_begin = 0;
    std::uint32_t attribute_count = 0;
};

// The lines of the leaves, 8 bytes each (a text has about one per 40 bytes, all held until
// the last event): the offset and length of a piece of the source text. A line built in
// the arena, or out of reach of 32 bits, is kept whole in a side table instead.
class LineTable {
  public:
    void set_source(std::string_view source) { source_ = source; }
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }

    std::string_view operator[](std::size_t index) const {
        const Entry& entry = entries_[index];
        if (entry.length != SIDE) [[likely]]
            return std::string_view(source_.data() + entry.offset, entry.length);
        return side_[entry.offset];
    }
    void push_back(std::string_view line) { entries_.push_back(make_entry(line)); }
    void pop_back() {
        if (entries_.back().length == SIDE && entries_.back().offset + 1 == side_.size())
            side_.pop_back();
        entries_.pop_back();
    }
    void set(std::size_t index, std::string_view line) { entries_[index] = make_entry(line); }
    // Lines [begin, end) as views, into `out` (emptied first).
    void copy_views(std::size_t begin, std::size_t end, std::vector<std::string_view>& out) const {
        out.clear();
        for (std::size_t i = begin; i < end; ++i)
            out.push_back((*this)[i]);
    }

  private:
    static constexpr std::uint32_t SIDE = 0xFFFFFFFFu;  // length of an entry of side_
    struct Entry {
        std::uint32_t offset = 0;  // into the source, or into side_
        std::uint32_t length = 0;
    };
    Entry make_entry(std::string_view line) {
        const auto from = reinterpret_cast<std::uintptr_t>(line.data());
        const auto base = reinterpret_cast<std::uintptr_t>(source_.data());
        if (line.data() != nullptr && from >= base && from - base <= source_.size() &&
            line.size() <= source_.size() - (from - base) && from - base < SIDE &&
            line.size() < SIDE) {
            return Entry{static_cast<std::uint32_t>(from - base),
                         static_cast<std::uint32_t>(line.size())};
        }
        side_.push_back(line);
        return Entry{static_cast<std::uint32_t>(side_.size() - 1), SIDE};
    }

    std::string_view source_;
    std::vector<Entry> entries_;
    std::vector<std::string_view> side_;
};

struct BlockTree {
    std::vector<BlockNode> nodes;  // nodes[0] is the document
    LineTable lines;
    std::vector<FenceEntry> fences;
    std::vector<TableEntry> tables;
    std::vector<Alignment> alignments;
    std::vector<std::string_view> footnote_labels;
    std::vector<HeadingAttributesEntry> heading_attributes;
    std::vector<std::string_view> heading_classes;
    std::vector<HeadingAttribute> heading_attribute_list;
    std::vector<std::uint64_t> list_starts;  // of the ordered lists that do not start at 1
    std::vector<CalloutEntry> callouts;
    std::vector<BlockIdEntry> block_ids;  // in node order, at most one per node
};

}  // namespace skelda
