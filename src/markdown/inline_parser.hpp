// The inline phase: the text of one leaf block (paragraph, heading, table cell, definition
// term) becomes its inline events. Called by the block phase each time its iterator enters
// a leaf; the event vector is reused from leaf to leaf.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"
#include "markdown/link_reference.hpp"
#include "markdown/options.hpp"
#include "markdown/text_arena.hpp"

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
    // `references` and `arena` must outlive the parser; texts the inline phase builds are
    // stored in `arena`.
    InlineParser(MarkdownOptions options, const ReferenceMap& references, TextArena& arena);
    ~InlineParser();
    InlineParser(const InlineParser&) = delete;
    InlineParser& operator=(const InlineParser&) = delete;

    // Appends to `out` the inline events of a leaf. `lines` are the leaf's lines in order,
    // each without its line end and with the leading blanks the block phase removes
    // already removed; trailing blanks are still there (they decide hard breaks; the inline
    // phase drops them). Lines are views into the source or into the arena.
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
