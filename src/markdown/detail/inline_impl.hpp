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

#include "markdown/detail/byte_set.hpp"
#include "markdown/detail/chunked_vector.hpp"
#include "markdown/detail/inline_html.hpp"
#include "markdown/detail/inline_leaf_text.hpp"
#include "markdown/detail/inline_parser.hpp"

namespace skelda {

// What one item of a leaf stands for. Items are 16 bytes: a leaf of n bytes may hold about
// n/2 of them, and they all live until the leaf's events are delivered.
enum class ItemKind : std::uint8_t {
    Text,           // the leaf text [begin, end)
    Bracket,        // "[" or "![" that opens no link: text [begin, end)
    Unmatched,      // a delimiter run that can pair with nothing: one text per character
    BuiltText,      // texts[payload]
    Quote,          // SMART_QUOTES[payload]
    Delimiter,      // a delimiter run [begin, end), delims[payload]; see the match lists
    Removed,        // nothing (the inside of a footnote label or of a wiki link target)
    SoftBreak,      // a line end
    HardBreak,      // a hard line break
    CodeSpan,       // texts[payload] is the content
    MathInline,     // texts[payload]
    MathDisplay,    // texts[payload]
    RawInlineHtml,  // texts[payload]
    FootnoteRef,    // texts[payload] is the label
    Open,           // of `element` (a link or an image), links[payload]
    Close,          // of `element`, links[payload]
};

inline constexpr std::int32_t NONE = -1;

// The typographic quotes that smart punctuation puts in place of ' and ": left and right
// single, left and right double.
inline constexpr std::string_view SMART_QUOTES[4] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C",
                                                     "\xE2\x80\x9D"};
enum : std::uint32_t { LEFT_SINGLE, RIGHT_SINGLE, LEFT_DOUBLE, RIGHT_DOUBLE };

struct Item {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t payload = 0;
    ItemKind kind = ItemKind::Text;
    Element element = Element::Link;  // Open and Close
};
static_assert(sizeof(Item) == 16);

struct Match {
    Element element = Element::Emphasis;
    std::uint8_t used = 0;  // characters taken from each of the two runs
    std::int32_t next_open = NONE;
    std::int32_t next_close = NONE;
};

// One entry of the delimiter list (a doubly linked list over delims_), and the matches of
// its run. Close tags are written in match order, open tags in reverse match order (the
// latest match is the outermost).
struct Delimiter {
    std::uint32_t item = 0;
    std::uint32_t pos = 0;
    std::uint32_t length = 0;     // the run's original length
    std::uint32_t remaining = 0;  // characters not yet matched
    std::int32_t prev = NONE;
    std::int32_t next = NONE;
    std::int32_t close_head = NONE;
    std::int32_t close_tail = NONE;
    std::int32_t open_head = NONE;
    // Superscript and subscript runs only: the whitespace characters of the leaf before the
    // run, so that two runs have whitespace between them when their counts differ.
    std::uint32_t spaces_before = 0;
    unsigned char ch = 0;
    bool can_open = false;
    bool can_close = false;
    bool listed = false;  // still in the delimiter list
    // Superscript and subscript runs only: the run follows a character that is neither
    // whitespace nor punctuation (it opens inside a word), or is followed by one (it closes
    // inside a word).
    bool after_word_character = false;
    bool before_word_character = false;
};

// An opening bracket waiting for its "]": items[item] is the "[" or "![".
struct BracketEntry {
    std::uint32_t item = 0;
    std::uint32_t pos = 0;  // the "[" itself (after the "!" of an image)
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

    void start(std::span<const std::string_view> lines, const InlineContext& context);
    bool next(MdEvent& event);

    // --- scanning (inline_parser.cpp)
    void reset();
    void scan();
    void flush_text(std::size_t end);
    std::uint32_t push_item(ItemKind kind, std::size_t begin, std::size_t end,
                            std::uint32_t payload = 0);
    // An item at the current position: a break, or one that carries `text` (texts).
    std::uint32_t push_mark(ItemKind kind);
    std::uint32_t push_with_text(ItemKind kind, std::string_view text);
    std::uint32_t push_link(ItemKind kind, Element element, std::uint32_t link);
    std::uint32_t push_built_text(std::string_view text) {
        return push_with_text(ItemKind::BuiltText, text);
    }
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
    // The event of the item at the emission cursor, or the next piece of a delimiter run.
    bool emit_next(MdEvent& event);

    // --- emphasis, strikethrough, super/subscript, smart quotes (inline_emphasis.cpp)
    void handle_delimiter_run(std::size_t pos);
    void handle_quote(std::size_t pos);
    // The whitespace characters of the leaf before `pos`, counted on from the last call.
    std::uint32_t count_spaces_before(std::size_t pos);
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
    bool image_spans_pipe(std::size_t after, std::size_t pipe) const;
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
    ByteSet special;  // bytes that may start syntax in this dialect

    // Per leaf.
    LeafText leaf;
    std::string_view text;
    std::size_t pos = 0;
    std::size_t text_start = 0;  // start of the plain text not yet turned into an item
    ChunkedVector<Item> items;
    std::vector<LinkData> links;
    std::vector<std::string_view> texts;
    std::vector<Match> matches;
    ChunkedVector<Delimiter> delims;
    std::int32_t last_delim = NONE;
    std::size_t spaces_counted_to = 0;
    std::uint32_t spaces_counted = 0;
    // Per delimiter character (see opener_slot), the listed delimiters that can open: a
    // run that can only close, met while there is none, can never pair and is not listed.
    std::array<std::uint32_t, 6> listed_openers{};
    static std::size_t opener_slot(unsigned char ch) {
        switch (ch) {
            case '*':
                return 0;
            case '_':
                return 1;
            case '~':
                return 2;
            case '^':
                return 3;
            case '=':
                return 5;
            default:  // quotes
                return 4;
        }
    }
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

    // Emission: the item whose events come next, and the position inside a delimiter run
    // (its closes, its unmatched characters, its opens).
    std::size_t emit_item = 0;
    std::uint8_t emit_stage = 0;
    std::int32_t emit_match = NONE;
    std::uint32_t emit_char = 0;
    std::uint32_t emit_char_end = 0;
    // A leaf too large for 32-bit positions is delivered line by line as plain text.
    bool plain_lines = false;
    std::span<const std::string_view> plain;

    // Per document: bytes of destinations and titles produced by reference links.
    std::size_t expansion_used = 0;
    std::size_t document_length = 0;  // 0: unknown, the leaf texts seen so far count
    std::size_t leaf_bytes_seen = 0;
};

}  // namespace skelda
