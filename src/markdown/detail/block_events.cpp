/*
 * Turns a finished block tree into a stream of open, close, text and inline events, handed out one
 * per call. The nodes are read in index order, while a stack of open containers tells which closes
 * come before the next node. Each step puts a few pending events in a queue, and the queue is
 * emptied before anything else moves on. Text that needs inline parsing goes to the inline parser,
 * whose events pass straight through until it runs out; the phase then says where the walk
 * resumes: the next node, or the next cell of a table row.
 */
#include "markdown/detail/block_events.hpp"

#include <algorithm>
#include <span>

#include "markdown/detail/block_scan.hpp"

namespace skelda {

namespace {

// Empty cells added to complete rows shorter than their table's header, per document. A
// header of n cells over m one-cell rows asks for n * m cells from n + m bytes of text;
// past this budget short rows stay short, so the output stays linear in the input.
constexpr std::size_t MAX_ADDED_TABLE_CELLS = std::size_t{1} << 18;

// Kinds that never go on the stack of open containers. In enter() this only decides for code,
// HTML, metadata and table blocks, since the other kinds listed here return earlier.
bool is_leaf(BlockKind kind) {
    switch (kind) {
        case BlockKind::Paragraph:
        case BlockKind::Heading:
        case BlockKind::ThematicBreak:
        case BlockKind::IndentedCode:
        case BlockKind::FencedCode:
        case BlockKind::HtmlBlock:
        case BlockKind::Table:
        case BlockKind::MetadataBlock:
        case BlockKind::DefinitionTerm:
        case BlockKind::CalloutTitle:
            return true;
        default:
            return false;
    }
}

// Both code kinds share one element; CodeBlockData::fenced tells them apart. The default serves
// paragraphs; thematic breaks get their own event and never come here.
Element element_of(BlockKind kind) {
    switch (kind) {
        case BlockKind::BlockQuote:
            return Element::BlockQuote;
        case BlockKind::List:
            return Element::List;
        case BlockKind::ListItem:
            return Element::ListItem;
        case BlockKind::FootnoteDefinition:
            return Element::FootnoteDefinition;
        case BlockKind::DefinitionList:
            return Element::DefinitionList;
        case BlockKind::DefinitionTerm:
            return Element::DefinitionTerm;
        case BlockKind::DefinitionDetails:
            return Element::DefinitionDetails;
        case BlockKind::Heading:
            return Element::Heading;
        case BlockKind::IndentedCode:
        case BlockKind::FencedCode:
            return Element::CodeBlock;
        case BlockKind::HtmlBlock:
            return Element::HtmlBlock;
        case BlockKind::Table:
            return Element::Table;
        case BlockKind::MetadataBlock:
            return Element::MetadataBlock;
        case BlockKind::CalloutTitle:
            return Element::CalloutTitle;
        default:
            return Element::Paragraph;
    }
}

}  // namespace

// The stack starts with node 0, the document, which stays at the bottom: the loops that pop it
// stop at size 1, so the document itself gives no open or close event.
BlockEventWalker::BlockEventWalker(const BlockTree& tree, InlineParser& inlines)
    : tree_(tree), inlines_(inlines), open_{0}, added_cells_left_(MAX_ADDED_TABLE_CELLS) {}

// Returns false only once the queue is empty and the phase is Done. A step may queue nothing, as
// for an empty tight paragraph, so the loop goes on until there is an event.
bool BlockEventWalker::next_block_event(MdEvent& event) {
    for (;;) {
        if (queue_pos_ < queue_.size()) {
            deliver(queue_[queue_pos_++], event);
            return true;
        }
        queue_.clear();
        queue_pos_ = 0;
        // Tested after the queue is drained, so the Open of a leaf or cell comes out before its
        // first inline event.
        if (phase_ == Phase::Inline) {
            if (inlines_.next(event))
                return true;
            // The phase changes before the close is queued; the next turn of the loop delivers
            // that close and only then takes another step.
            phase_ = after_inline_;
            if (has_inline_close_)
                queue_.push_back(inline_close_);
            continue;
        }
        if (phase_ == Phase::Done)
            return false;
        step();
    }
}

void BlockEventWalker::step() {
    if (phase_ == Phase::Lines) {
        emit_line(current_);
        return;
    }
    if (phase_ == Phase::Cells) {
        emit_cell();
        return;
    }
    // Paragraphs that held only link reference definitions are skipped.
    while (next_node_ < tree_.nodes.size() && tree_.nodes[next_node_].kind == BlockKind::Removed)
        ++next_node_;
    // The closes queued here, innermost first, still come out although the phase is already Done,
    // because the queue is looked at before the phase.
    if (next_node_ >= tree_.nodes.size()) {
        while (open_.size() > 1) {
            leave(open_.back());
            open_.pop_back();
        }
        phase_ = Phase::Done;
        return;
    }
    // The containers that do not hold the next node end before it.
    std::uint32_t parent = tree_.nodes[next_node_].parent;
    // For a list (1), its item (2), a paragraph in it (3) and then a paragraph of the document
    // (4), node 4 has parent 0, so 2 and then 1 are closed before it opens. This relies on a
    // node's parent still being on the stack when its turn comes.
    while (open_.size() > 1 && open_.back() != parent) {
        leave(open_.back());
        open_.pop_back();
    }
    enter(next_node_++);
}

// Fills the event field by field from the pending one: the payload is written in place
// rather than built and copied (a copy right after the build waits for its stores).
void BlockEventWalker::deliver(const Pending& pending, MdEvent& event) const {
    event.kind = pending.kind;
    event.element = pending.element;
    event.checked = pending.checked;
    // For these two kinds `ref` is an index into the tree's lines; for Open and Close it is a node
    // index, or NO_NODE when no node stands behind the event, as for table rows and cells.
    if (pending.kind == EventKind::Text || pending.kind == EventKind::RawHtml) {
        event.text = tree_.lines[pending.ref];
    } else {
        event.text = {};
    }
    // A Close carries the same data as its Open, except for the block id, which only the Open
    // gets. Other events reset the data, so nothing of an earlier event stays in a reused MdEvent.
    if (pending.ref != NO_NODE &&
        (pending.kind == EventKind::Open || pending.kind == EventKind::Close)) {
        set_data(tree_.nodes[pending.ref], event.data);
        if (!tree_.block_ids.empty() && pending.kind == EventKind::Open)
            set_block_id(pending.ref, event.data);
    } else {
        event.data = std::monostate{};
    }
}

// The spans set here point into the tree's own vectors, so they hold only as long as the tree is
// alive and unchanged.
void BlockEventWalker::set_data(const BlockNode& n, ElementData& data) const {
    switch (n.kind) {
        case BlockKind::BlockQuote: {
            BlockQuoteData& quote = data.emplace<BlockQuoteData>();
            quote.alert = n.alert;
            // A payload is present only when the quote has a callout entry.
            if (n.payload != NO_NODE) {
                quote.callout = tree_.callouts[n.payload].type;
                quote.fold = tree_.callouts[n.payload].fold;
            }
            return;
        }
        // A title carries the data of the block it belongs to, so its type and fold are known
        // while the title is being read.
        case BlockKind::CalloutTitle:
            set_data(tree_.nodes[n.parent], data);
            return;
        case BlockKind::List: {
            ListData& list = data.emplace<ListData>();
            list.ordered = n.ordered;
            list.start = n.payload == NO_NODE ? 1 : tree_.list_starts[n.payload];
            return;
        }
        case BlockKind::FootnoteDefinition:
            data.emplace<FootnoteDefinitionData>().label = tree_.footnote_labels[n.payload];
            return;
        case BlockKind::Heading:
        case BlockKind::DefinitionTerm: {
            // A term has no data of its own and leaves the switch for the reset at the end.
            if (n.kind == BlockKind::DefinitionTerm)
                break;
            HeadingData& heading = data.emplace<HeadingData>();
            heading.level = n.level;
            if (n.payload != NO_NODE) {
                const HeadingAttributesEntry& a = tree_.heading_attributes[n.payload];
                heading.id = a.id;
                heading.has_id = a.has_id;
                heading.classes = std::span<const std::string_view>(
                    tree_.heading_classes.data() + a.class_begin, a.class_count);
                heading.attributes = std::span<const HeadingAttribute>(
                    tree_.heading_attribute_list.data() + a.attribute_begin, a.attribute_count);
            }
            return;
        }
        case BlockKind::IndentedCode:
            data.emplace<CodeBlockData>();
            return;
        case BlockKind::FencedCode: {
            CodeBlockData& code = data.emplace<CodeBlockData>();
            code.fenced = true;
            code.info = tree_.fences[n.payload].info;
            return;
        }
        case BlockKind::Table: {
            const TableEntry& table = tree_.tables[n.payload];
            data.emplace<TableData>().alignments = std::span<const Alignment>(
                tree_.alignments.data() + table.align_begin, table.column_count);
            return;
        }
        case BlockKind::MetadataBlock:
            data.emplace<MetadataData>().kind = n.metadata;
            return;
        default:
            break;
    }
    data = std::monostate{};
}

// Runs after set_data, since the alternative already held in `data` decides where the id goes.
void BlockEventWalker::set_block_id(std::uint32_t index, ElementData& data) const {
    // The binary search needs block_ids sorted by node index. It finds the first entry not below
    // `index`, which may belong to a later node, hence the equality test.
    const auto entry =
        std::lower_bound(tree_.block_ids.begin(), tree_.block_ids.end(), index,
                         [](const BlockIdEntry& e, std::uint32_t node) { return e.node < node; });
    if (entry == tree_.block_ids.end() || entry->node != index)
        return;
    // Paragraphs and list items have no data type of their own, so they get a BlockIdData in place
    // of the empty state. The kind is checked there because other blocks without data are in that
    // state too.
    if (auto* quote = std::get_if<BlockQuoteData>(&data))
        quote->block_id = entry->id;
    else if (auto* list = std::get_if<ListData>(&data))
        list->block_id = entry->id;
    else if (auto* table = std::get_if<TableData>(&data))
        table->block_id = entry->id;
    else if (auto* code = std::get_if<CodeBlockData>(&data))
        code->block_id = entry->id;
    else if (std::holds_alternative<std::monostate>(data) &&
             (tree_.nodes[index].kind == BlockKind::Paragraph ||
              tree_.nodes[index].kind == BlockKind::ListItem))
        data = BlockIdData{entry->id};
}

// A paragraph directly in an item or in definition details is tight unless the list around it is
// loose; its text then comes without paragraph events.
bool BlockEventWalker::is_tight_paragraph(const BlockNode& paragraph) const {
    if (paragraph.parent == NO_NODE)
        return false;
    const BlockNode& parent = tree_.nodes[paragraph.parent];
    if (parent.kind != BlockKind::ListItem && parent.kind != BlockKind::DefinitionDetails) {
        return false;
    }
    // The flag sits on the list, the grandparent of the paragraph, so all items of one list are
    // treated alike.
    return !tree_.nodes[parent.parent].loose;
}

// `after` is the phase taken up once the inline parser has no more events. The caller sets
// inline_close_ and has_inline_close_ beforehand.
void BlockEventWalker::start_inline(std::span<const std::string_view> lines,
                                    const InlineContext& context, Phase after) {
    inlines_.start(lines, context);
    phase_ = Phase::Inline;
    after_inline_ = after;
}

// Emits a block whose lines are parsed together as inline text. With `tight`, the Open and Close
// are left out but the task marker and the text remain.
void BlockEventWalker::start_leaf(std::uint32_t index, bool tight, Element element) {
    const BlockNode& leaf = tree_.nodes[index];
    if (!tight)
        queue(EventKind::Open, element, index);
    // 0 means no task marker and 2 a checked one; the marker comes after the Open, ahead of the
    // text.
    if (leaf.task != 0)
        queue_.push_back(Pending{EventKind::TaskMarker, Element::Paragraph, leaf.task == 2});
    Pending close{EventKind::Close, element, false, index};
    // Without lines the inline parser is not started and the phase stays as it is, so the close
    // must be queued here.
    if (leaf.line_end == leaf.line_begin) {
        if (!tight)
            queue_.push_back(close);
        return;
    }
    inline_close_ = close;
    has_inline_close_ = !tight;
    // The lines are gathered in a member because the parser gets a span over them and is read
    // across many later calls; they stay unchanged until the next leaf starts.
    tree_.lines.copy_views(leaf.line_begin, leaf.line_end, leaf_lines_);
    start_inline(leaf_lines_, InlineContext{}, Phase::Walk);
}

void BlockEventWalker::enter(std::uint32_t index) {
    const BlockNode& n = tree_.nodes[index];
    switch (n.kind) {
        case BlockKind::ThematicBreak:
            queue(EventKind::ThematicBreak);
            return;
        case BlockKind::Paragraph:
            start_leaf(index, is_tight_paragraph(n), Element::Paragraph);
            return;
        case BlockKind::Heading:
        case BlockKind::DefinitionTerm:
        case BlockKind::CalloutTitle:
            start_leaf(index, false, element_of(n.kind));
            return;
        default:
            queue(EventKind::Open, element_of(n.kind), index);
            break;
    }
    // A leaf read line by line closes itself in emit_line(); a container stays on the stack until
    // step() meets a node outside it or the end.
    if (is_leaf(n.kind)) {
        phase_ = Phase::Lines;
        current_ = index;
        line_ = n.line_begin;
    } else {
        open_.push_back(index);
    }
}

void BlockEventWalker::leave(std::uint32_t index) {
    queue(EventKind::Close, element_of(tree_.nodes[index].kind), index);
}

// One line of a code, HTML or metadata block, or one row of a table, per step.
void BlockEventWalker::emit_line(std::uint32_t index) {
    const BlockNode& n = tree_.nodes[index];
    // Also reached at once by a block without lines, which gives an Open directly followed by its
    // Close.
    if (line_ >= n.line_end) {
        leave(index);
        phase_ = Phase::Walk;
        return;
    }
    std::string_view line = tree_.lines[line_];
    switch (n.kind) {
        case BlockKind::HtmlBlock:
            queue(EventKind::RawHtml, Element::Paragraph, line_);
            break;
        case BlockKind::Table:
            start_table_row(n, line);
            return;  // the row's cells come first; Phase::Cells moves to the next line
        default:
            queue(EventKind::Text, Element::Paragraph, line_);
            break;
    }
    ++line_;
}

// Under a header of 3 columns, a row of 1 cell gives 1 present and 2 missing, and a row of 5 cells
// gives 3 present and 0 missing: the surplus cells are dropped.
void BlockEventWalker::start_table_row(const BlockNode& table, std::string_view row) {
    // The first line of a table is its header; emit_cell() uses the flag again to close the row
    // with the matching element.
    header_row_ = line_ == table.line_begin;
    queue(EventKind::Open, header_row_ ? Element::TableHead : Element::TableRow);
    cells_.clear();
    split_table_cells(row, cells_);
    std::size_t columns = tree_.tables[table.payload].column_count;
    cells_present_ = cells_.size() < columns ? cells_.size() : columns;
    cells_missing_ = columns - cells_present_;
    // The budget is shared by all tables of the walk. With 1 left and 2 cells missing, this row
    // gets one empty cell, and later short rows get none.
    if (cells_missing_ > added_cells_left_)
        cells_missing_ = added_cells_left_;
    added_cells_left_ -= cells_missing_;
    cell_ = 0;
    phase_ = Phase::Cells;
}

// One cell of the current table row per step, then the end of the row.
void BlockEventWalker::emit_cell() {
    if (cell_ < cells_present_) {
        // Must stay a reference: the span given to the inline parser points at this element of
        // cells_, which is left alone until the next row is split.
        const std::string_view& cell = cells_[cell_++];
        queue(EventKind::Open, Element::TableCell);
        // An empty cell skips the inline parser, so its close is queued directly and the phase
        // remains Cells.
        if (cell.empty()) {
            queue(EventKind::Close, Element::TableCell);
            return;
        }
        inline_close_ = Pending{EventKind::Close, Element::TableCell};
        has_inline_close_ = true;
        InlineContext context;
        context.table_cell = true;
        start_inline(std::span<const std::string_view>(&cell, 1), context, Phase::Cells);
        return;
    }
    if (cells_missing_ > 0) {
        --cells_missing_;
        queue(EventKind::Open, Element::TableCell);
        queue(EventKind::Close, Element::TableCell);
        return;
    }
    queue(EventKind::Close, header_row_ ? Element::TableHead : Element::TableRow);
    phase_ = Phase::Lines;
    // Makes up for the early return in emit_line(), so that the next step reads the following row
    // or closes the table.
    ++line_;
}

}  // namespace skelda
