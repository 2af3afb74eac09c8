// Link reference definitions: collected by the block phase, looked up by the inline phase.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "markdown/detail/text_arena.hpp"
#include "markdown/label_map.hpp"

namespace skelda {

struct LinkReference {
    std::string_view destination;  // unescaped, entities decoded
    std::string_view title;        // unescaped, entities decoded
};

class ReferenceMap {
  public:
    // Adds a definition; the first definition of a label wins.
    void add(std::string_view label, LinkReference reference);
    // The definition whose label matches `label` after normalisation (Unicode case folding,
    // inner whitespace runs collapsed to one space, outer whitespace trimmed), or nullptr.
    const LinkReference* find(std::string_view label) const;
    bool empty() const { return references_.empty(); }

  private:
    LabelMap<LinkReference> references_;  // by normalised label
};

// The normalised form of a link label, the key of ReferenceMap.
std::string normalize_label(std::string_view label);

// What lines added after the given ones could change about the answer of
// take_reference_definitions: the attempt that found no further definition may have read
// up to the end of the text (then more text may complete it), and when only an
// unterminated title did, that title's closing character.
struct DefinitionScan {
    bool reached_end = false;
    char open_title = 0;  // '"', '\'' or ')' when only that title reached the end
};

// Reads link reference definitions at the start of a paragraph whose lines are `lines`
// (as InlineParser::parse takes them), adds them to `references` (texts stored in
// `arena`) and returns how many whole lines they took. A definition always ends at a line
// end; the paragraph keeps the remaining lines. `scan`, when given, tells what more lines
// could change (the block phase asks again as a paragraph grows, and must not read the
// whole paragraph each time).
std::size_t take_reference_definitions(std::span<const std::string_view> lines,
                                       ReferenceMap& references, TextArena& arena,
                                       DefinitionScan* scan = nullptr);

// Whether `line`, added to a paragraph whose definition attempt stopped in a title that
// `close` would end, could end that title (or, for a parenthesised one, spoil it).
bool line_may_end_title(std::string_view line, char close);

}  // namespace skelda
