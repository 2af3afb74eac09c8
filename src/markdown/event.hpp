// The events of the Markdown engine. The parser produces them one at a time, a filter may
// replace them one for one, and the HTML writer consumes them.
//
// Lifetime: an event's views (texts, class and attribute lists, alignments) point into the
// source text or into storage owned by whoever produced the event. They stay valid at least
// until the next event is pulled from the same source; copy what must live longer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace skelda {

enum class EventKind : std::uint8_t {
    Open,
    Close,
    Text,
    CodeSpan,
    MathInline,
    MathDisplay,
    RawHtml,
    RawInlineHtml,
    FootnoteRef,
    SoftBreak,
    HardBreak,
    ThematicBreak,
    TaskMarker,
};

enum class Element : std::uint8_t {
    Paragraph,
    Heading,
    BlockQuote,
    CodeBlock,
    HtmlBlock,
    List,
    ListItem,
    FootnoteDefinition,
    DefinitionList,
    DefinitionTerm,
    DefinitionDetails,
    Table,
    TableHead,
    TableRow,
    TableCell,
    Emphasis,
    Strong,
    Strikethrough,
    Superscript,
    Subscript,
    Link,
    Image,
    MetadataBlock,
    Highlight,     // `==text==`
    CalloutTitle,  // the title line of a callout, first in its block quote
};

enum class LinkKind : std::uint8_t {
    Inline,
    Reference,            // [text][label]
    Collapsed,            // [label][]
    Shortcut,             // [label]
    Autolink,             // <scheme:address>
    Email,                // <user@host>
    WikiLink,             // [[target]]
    WikiLinkWithDisplay,  // [[target|display]]
};

enum class Alignment : std::uint8_t { None, Left, Center, Right };

enum class AlertKind : std::uint8_t { None, Note, Tip, Important, Warning, Caution };

enum class MetadataKind : std::uint8_t { Yaml, Plus };

// Whether a callout folds: `+` after its type shows it open, `-` closed.
enum class CalloutFold : std::uint8_t { None, Open, Closed };

struct HeadingAttribute {
    std::string_view name;
    std::string_view value;
    bool has_value = false;
};

// Payloads of the elements that carry one; the others carry std::monostate.
struct HeadingData {
    int level = 1;  // 1 to 6; on Open and on Close
    std::string_view id;
    bool has_id = false;
    std::span<const std::string_view> classes;
    std::span<const HeadingAttribute> attributes;
};

// Block quotes, and the callout titles inside them (on Open and on Close).
struct BlockQuoteData {
    AlertKind alert = AlertKind::None;
    std::string_view callout = {};  // the callout's type, lower-cased; empty: not a callout
    CalloutFold fold = CalloutFold::None;
    std::string_view block_id = {};  // `^id` given to the block, or empty; on Open
};

struct CodeBlockData {
    bool fenced = false;
    std::string_view info;           // the whole info string of a fenced block, unescaped
    std::string_view block_id = {};  // `^id` given to the block, or empty
};

struct ListData {
    bool ordered = false;  // on Open and on Close
    std::uint64_t start = 1;
    std::string_view block_id = {};  // `^id` given to the list, or empty; on Open
};

// Paragraphs and list items that end with a block id carry it; others carry nothing.
struct BlockIdData {
    std::string_view block_id;  // with its `^`
};

struct FootnoteDefinitionData {
    std::string_view label;
};

struct TableData {
    std::span<const Alignment> alignments;  // one per column
    std::string_view block_id = {};         // `^id` given to the table, or empty
};

struct LinkData {  // links and images
    LinkKind kind = LinkKind::Inline;
    std::string_view target;
    std::string_view title;
    std::string_view identifier;  // the reference label of the reference forms
};

struct MetadataData {
    MetadataKind kind = MetadataKind::Yaml;
};

using ElementData =
    std::variant<std::monostate, HeadingData, BlockQuoteData, CodeBlockData, ListData,
                 FootnoteDefinitionData, TableData, LinkData, MetadataData, BlockIdData>;

struct MdEvent {
    EventKind kind = EventKind::Text;
    Element element = Element::Paragraph;  // Open and Close only
    // Text, CodeSpan, MathInline, MathDisplay, RawHtml, RawInlineHtml: the text;
    // FootnoteRef: the label.
    std::string_view text;
    bool checked = false;  // TaskMarker
    ElementData data;      // Open and Close only

    static MdEvent open(Element element, ElementData data = {}) {
        return {EventKind::Open, element, {}, false, data};
    }
    static MdEvent close(Element element, ElementData data = {}) {
        return {EventKind::Close, element, {}, false, data};
    }
    static MdEvent of(EventKind kind, std::string_view text = {}) {
        return {kind, Element::Paragraph, text, false, {}};
    }
    static MdEvent task_marker(bool checked) {
        return {EventKind::TaskMarker, Element::Paragraph, {}, checked, {}};
    }

    const HeadingData& heading() const { return std::get<HeadingData>(data); }
    const LinkData& link() const { return std::get<LinkData>(data); }
    const ListData& list() const { return std::get<ListData>(data); }
    const CodeBlockData& code_block() const { return std::get<CodeBlockData>(data); }
    const BlockQuoteData& block_quote() const { return std::get<BlockQuoteData>(data); }
    const TableData& table() const { return std::get<TableData>(data); }
    const FootnoteDefinitionData& footnote_definition() const {
        return std::get<FootnoteDefinitionData>(data);
    }
    const MetadataData& metadata() const { return std::get<MetadataData>(data); }
};

// Anything events can be pulled from: the parser, a filter over it, a recorded list.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // Stores the next event in `event` and returns true, or returns false at the end.
    virtual bool next(MdEvent& event) = 0;
};

}  // namespace skelda
