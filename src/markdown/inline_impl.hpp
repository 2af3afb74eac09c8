// The state of the inline phase, shared by the files that implement it (scanning,
// brackets and links, emphasis, math). Not for use outside the inline phase.
//
// How a leaf is parsed: one left-to-right scan turns the text into items (texts, finished
// events, delimiter runs, brackets). Code spans, math, autolinks and raw HTML are taken
// whole as they are met; a "]" resolves links at once, as CommonMark's link algorithm does,
// and runs the emphasis pass over the link's text. After the scan the emphasis pass runs
// over what is left, then the items are turned into events in order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/inline_html.hpp"
#include "markdown/inline_leaf_text.hpp"
#include "markdown/inline_parser.hpp"

namespace skelda {

enum class ItemKind : std::uint8_t {
    Text,       // the leaf text [begin, end)
    Bracket,    // "[" or "![" that opens no link: text [begin, end)
    BuiltText,  // texts_[payload]
    Event,      // events_[payload]
    Delimiter,  // a delimiter run [begin, end); see the match lists
    Removed,    // nothing (the inside of a footnote label or of a wiki link target)
};

inline constexpr std::int32_t NONE = -1;

struct Item {
    ItemKind kind = ItemKind::Text;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t payload = 0;
    // Delimiter runs: the characters taken from the start by closers and from the end by
    // openers. Close tags are written in match order, open tags in reverse match order
    // (the latest match is the outermost).
    std::uint32_t close_used = 0;
    std::uint32_t open_used = 0;
    std::int32_t close_head = NONE;
    std::int32_t close_tail = NONE;
    std::int32_t open_head = NONE;
};

struct Match {
    Element element = Element::Emphasis;
    std::int32_t next_open = NONE;
    std::int32_t next_close = NONE;
};

// One entry of the delimiter list (a doubly linked list over delims_).
struct Delimiter {
    std::uint32_t item = 0;
    std::uint32_t pos = 0;
    std::uint32_t length = 0;     // the run's original length
    std::uint32_t remaining = 0;  // characters not yet matched
    std::int32_t prev = NONE;
    std::int32_t next = NONE;
    unsigned char ch = 0;
    bool can_open = false;
    bool can_close = false;
};

// An opening bracket waiting for its "]".
struct BracketEntry {
    std::uint32_t item = 0;
    std::uint32_t pos = 0;  // the "[" itself (after the "!" of an image)
    std::uint32_t line = 0;
    bool image = false;
    // The nearest entry at or below this one that is the second bracket of "[[" or "![[",
    // or NONE: the candidate opener of a wiki link.
    std::int32_t wiki_pair = NONE;
};

struct DollarSign {
    std::uint32_t pos = 0;
    std::int32_t next_same_group = NONE;  // index of the next "$" of the same brace group
};

struct InlineParser::Impl {
    Impl(MarkdownOptions options, const ReferenceMap& references, TextArena& arena);

    void parse(std::span<const std::string_view> lines, std::vector<MdEvent>& out,
               const InlineContext& context);

    // --- scanning (inline_parser.cpp)
    void reset();
    void scan();
    void flush_text(std::size_t end);
    std::uint32_t push_item(ItemKind kind, std::size_t begin, std::size_t end,
                            std::uint32_t payload = 0);
    std::uint32_t push_event(const MdEvent& event);
    std::uint32_t push_built_text(std::string_view text);
    // The text [begin, end) as a view that outlives the leaf.
    std::string_view stable(std::size_t begin, std::size_t end);
    // `text` with every NUL replaced by U+FFFD (stored in the arena when changed).
    std::string_view without_nul(std::string_view text);
    void own_text(std::size_t begin, std::size_t end);  // text cut on both sides
    void handle_line_end(std::size_t pos);
    void handle_backslash(std::size_t pos);
    void handle_entity(std::size_t pos);
    void handle_backticks(std::size_t pos);
    std::size_t find_backtick_closer(std::size_t from, std::size_t run);
    void handle_angle(std::size_t pos);
    void handle_dashes(std::size_t pos);
    void handle_dots(std::size_t pos);
    void emit(std::vector<MdEvent>& out);

    // --- emphasis, strikethrough, super/subscript, smart quotes (inline_emphasis.cpp)
    void handle_delimiter_run(std::size_t pos);
    void handle_quote(std::size_t pos);
    void push_delimiter(std::uint32_t item, std::size_t pos, std::size_t length, unsigned char ch,
                        bool can_open, bool can_close);
    void remove_delimiter(std::int32_t index);
    // Removes the delimiters at positions in [from, to).
    void remove_delimiters_between(std::size_t from, std::size_t to);
    // CommonMark's "process emphasis" over the delimiters at or after `bottom`; removes them.
    void process_emphasis(std::size_t bottom);

    // --- brackets, links, references, footnotes, wiki links (inline_links.cpp)
    void handle_open_bracket(std::size_t pos, bool image);
    void handle_close_bracket(std::size_t pos);
    bool bracket_active(std::size_t index) const;
    void pop_bracket();
    bool try_wiki_link(std::size_t pos);
    bool try_footnote(std::size_t pos);
    void form_link(LinkKind kind, std::string_view target, std::string_view title,
                   std::string_view identifier, std::size_t end);
    const LinkReference* lookup_reference(std::string_view label);

    // --- math (inline_math.cpp)
    void handle_dollar(std::size_t pos);
    void index_dollars();

    MarkdownOptions options;
    const ReferenceMap& references;
    TextArena& arena;
    std::array<bool, 256> special{};  // bytes that may start syntax in this dialect

    // Per leaf.
    LeafText leaf;
    std::string_view text;
    std::size_t pos = 0;
    std::size_t text_start = 0;  // start of the plain text not yet turned into an item
    std::vector<Item> items;
    std::vector<MdEvent> events;
    std::vector<std::string_view> texts;
    std::vector<Match> matches;
    std::vector<Delimiter> delims;
    std::int32_t last_delim = NONE;
    std::vector<BracketEntry> brackets;
    std::size_t link_floor = 0;         // link brackets below this index are inactive
    std::size_t all_floor = 0;          // every bracket below this index is inactive
    std::size_t last_bracket_char = 0;  // 1 + position of the latest "[" or "]" met; 0: none
    // Code spans: the start of the latest backtick run of each length seen, and whether a
    // search for a closer has reached the end of the text.
    std::vector<std::uint32_t> backtick_last;
    bool backticks_scanned = false;
    RawHtmlScanner html;
    // Math: every unescaped "$" from the first one on, with its brace group.
    std::vector<DollarSign> dollars;
    bool dollars_indexed = false;
    std::size_t dollar_cursor = 0;
    std::string scratch;

    // Per document: bytes of destinations and titles produced by reference links.
    std::size_t expansion_used = 0;
    std::size_t document_length = 0;  // 0: unknown, the leaf texts seen so far count
    std::size_t leaf_bytes_seen = 0;
};

}  // namespace skelda
