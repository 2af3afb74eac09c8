// The inline phase: the text of one leaf block (paragraph, heading, table cell, definition
// term) becomes its inline events. The block phase's iterator starts it on each leaf it
// enters and pulls the leaf's events one at a time: a leaf is held as compact items, never
// as a vector of events.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "markdown/detail/link_reference.hpp"
#include "markdown/detail/text_arena.hpp"
#include "markdown/event.hpp"
#include "markdown/options.hpp"

namespace skelda {

// What the block phase knows about the leaf that changes how its text reads.
struct InlineContext {
    // A table cell: an escaped pipe (backslash, "|") stands for "|" everywhere in it,
    // code spans included.
    bool table_cell = false;
    // A heading: only spaces are dropped from the end of its text, a trailing tab stays.
    bool heading = false;
};

class InlineParser {
  public:
    // `references` and `arena` must outlive the parser. Texts the inline phase builds are
    // stored in `arena`, which the parser empties at the start of each leaf: the events
    // of a leaf stay valid until the next leaf starts.
    InlineParser(MarkdownOptions options, const ReferenceMap& references, TextArena& arena);
    ~InlineParser();
    InlineParser(const InlineParser&) = delete;
    InlineParser& operator=(const InlineParser&) = delete;

    // Starts the inline phase of a leaf; next() then delivers its events one at a time.
    // `lines` are the leaf's lines in order, each without its line end and with the
    // leading blanks the block phase removes already removed; trailing blanks are still
    // there (they decide hard breaks; the inline phase drops them). Lines are views into
    // the source or into storage that outlives the leaf's events.
    void start(std::span<const std::string_view> lines, const InlineContext& context = {});
    // The next event of the leaf started last; false when it has no more.
    bool next(MdEvent& event);

    // start() and every event of the leaf appended to `out`.
    void parse(std::span<const std::string_view> lines, std::vector<MdEvent>& out,
               const InlineContext& context = {});

    // The length of the whole document. Reference links may expand to at most
    // max(length, 100,000) bytes of destinations and titles per document; until this is
    // called, the leaf texts parsed so far stand for the length.
    void set_document_length(std::size_t length);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace skelda
