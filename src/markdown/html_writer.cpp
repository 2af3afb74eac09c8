#include "markdown/html_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "markdown/detail/byte_search.hpp"
#include "markdown/label_map.hpp"
#include "markdown/parser.hpp"

namespace skelda {

namespace {

using namespace std::string_view_literals;

// Copies `size` bytes in moves of sixteen, the last one ending with the text, or in two
// overlapping moves of eight, four or one bytes below sixteen. The texts of a page are
// short, and a memcpy of unknown length (which g++ made into a loop of eight-byte words,
// entered through a jump) spends more choosing its path than copying them.
inline void copy_bytes(char* to, const char* from, std::size_t size) {
    if (size >= 16) {
        for (std::size_t i = 0; i + 16 < size; i += 16)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size != 0) {  // an empty view may have no bytes at all to copy from
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// The writer's output: the caller's string, held at its whole capacity while the writer
// appends through a cursor into it, so that an append is a bounds test and a copy (a
// literal's few bytes a store or two) instead of the string's own size and capacity
// updates. close() gives the string its true size back, before anyone else reads it.
class OutputBuffer {
  public:
    explicit OutputBuffer(std::string& text) : text_(text) { open(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void append(const char* data, std::size_t size) {
        if (size > static_cast<std::size_t>(end_ - cursor_)) [[unlikely]]
            grow(size);
        copy_bytes(cursor_, data, size);
        cursor_ += size;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    // A text of fewer than 16 bytes; under eight bytes, `word` holds them as
    // short_text_word gives them. Room for 16 bytes is made whatever the length; from
    // eight bytes on the text is copied in two overlapping moves, below eight it is stored
    // from the word without reading the text again.
    void append_short(const char* data, std::size_t size, std::uint64_t word) {
        if (end_ - cursor_ < 16) [[unlikely]]
            grow(16);
        if (size >= 8) {
            copy_bytes(cursor_, data, size);
        } else {
            // Bytes 0 to 3 of the word are the text's first four, bytes 4 to 7 its last
            // four, or (under four bytes) its first, middle and last ones.
            if (size >= 4) {
                std::memcpy(cursor_, &word, 4);
                const auto tail = static_cast<std::uint32_t>(word >> 32);
                std::memcpy(cursor_ + size - 4, &tail, 4);
            } else if (size != 0) {
                cursor_[0] = static_cast<char>(word);
                cursor_[size / 2] = static_cast<char>(word >> 8);
                cursor_[size - 1] = static_cast<char>(word >> 16);
            }
        }
        cursor_ += size;
    }
    void push_back(char c) {
        if (cursor_ == end_) [[unlikely]]
            grow(1);
        *cursor_++ = c;
    }
    std::size_t size() const { return static_cast<std::size_t>(cursor_ - text_.data()); }

    // The string at its true size, holding what was written.
    std::string& close() {
        text_.resize(size());
        return text_;
    }
    // Goes on after close(), from whatever the string holds then.
    void open() { reserve(text_.size(), MIN_ROOM); }

  private:
    static constexpr std::size_t MIN_ROOM = 4096;

    [[gnu::noinline]] void grow(std::size_t size) {
        const std::size_t used = this->size();
        reserve(used, std::max(size, used));
    }
    // Makes room for `room` more bytes after the `used` ones, and the string as long as
    // its capacity; the bytes past `used` are not set.
    void reserve(std::size_t used, std::size_t room) {
        const std::size_t length = std::max(text_.capacity(), used + room);
        text_.resize_and_overwrite(length, [](char*, std::size_t n) { return n; });
        cursor_ = text_.data() + used;
        end_ = text_.data() + text_.size();
    }

    std::string& text_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

// The same two calls straight onto a string, for the escapers called from outside.
struct StringOutput {
    std::string& text;
    void append(const char* data, std::size_t size) {
        if (size != 0)  // an empty view may have no bytes at all to copy from
            text.append(data, size);
    }
    void append(std::string_view view) { append(view.data(), view.size()); }
    void append_short(const char* data, std::size_t size, std::uint64_t) { append(data, size); }
    void push_back(char c) { text.push_back(c); }
};

template <typename Out>
inline void append_bytes(Out& out, const char* data, std::size_t size) {
    out.append(data, size);
}

template <typename Out>
inline void append_bytes(Out& out, std::string_view text) {
    out.append(text.data(), text.size());
}

// Byte classes of the three escapers: 0 means "copy as it is"; anything else selects the
// replacement. One table lookup per byte lets plain runs go out in a single append.
enum : std::uint8_t { COPY = 0, AMP, LT, GT, QUOT, APOS, PERCENT_ENCODE };

// Value initialisation gives every byte class 0, which is COPY, so just the exceptions are set.
// The bytes marked here must be the same ones that escape_text and escape_attribute pass as
// template arguments: long texts are searched by those arguments and the table then picks the
// replacement, so a byte that is searched for but has class COPY would come out as "&#39;".
constexpr std::array<std::uint8_t, 256> make_text_classes(bool attribute) {
    std::array<std::uint8_t, 256> classes{};
    classes['&'] = AMP;
    classes['<'] = LT;
    classes['>'] = GT;
    if (attribute) {
        classes['"'] = QUOT;
        classes['\''] = APOS;
    }
    return classes;
}

// Works the other way round from make_text_classes: every byte starts as PERCENT_ENCODE and the
// allowed ones are cleared. Bytes of multi-byte UTF-8 characters are therefore encoded one by one,
// so "é" (C3 A9) becomes "%C3%A9".
constexpr std::array<std::uint8_t, 256> make_url_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        classes[byte] = PERCENT_ENCODE;
    for (char c = 'a'; c <= 'z'; ++c)
        classes[static_cast<unsigned char>(c)] = COPY;
    for (char c = 'A'; c <= 'Z'; ++c)
        classes[static_cast<unsigned char>(c)] = COPY;
    for (char c = '0'; c <= '9'; ++c)
        classes[static_cast<unsigned char>(c)] = COPY;
    // "%" stays, so that percent escapes already in a destination survive.
    for (char c : std::string_view("!#$%()*+,-./:;=?^_~@")) {
        classes[static_cast<unsigned char>(c)] = COPY;
    }
    // These two may stand in a URL, but the result goes into an HTML attribute, so they need
    // entities. Writing "&" as "%26" instead would turn a separator of query parameters into data.
    classes['&'] = AMP;
    classes['\''] = APOS;
    return classes;
}

// Computed at compile time, so the tables are ready even for code that runs during static
// initialisation.
constexpr std::array<std::uint8_t, 256> TEXT_CLASSES = make_text_classes(false);
constexpr std::array<std::uint8_t, 256> ATTRIBUTE_CLASSES = make_text_classes(true);
constexpr std::array<std::uint8_t, 256> URL_CLASSES = make_url_classes();

template <typename Out>
void replace_markup(std::uint8_t byte_class, unsigned char, Out& out);

// Appends `text`, copying runs of COPY bytes whole and replacing every other byte.
template <typename Out, typename Replace>
void escape_runs(std::string_view text, const std::array<std::uint8_t, 256>& classes, Out& out,
                 Replace replace) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte_class = classes[static_cast<unsigned char>(data[i])];
        if (byte_class == COPY)
            continue;
        append_bytes(out, data + run_start, i - run_start);
        replace(byte_class, static_cast<unsigned char>(data[i]), out);
        run_start = i + 1;
    }
    append_bytes(out, data + run_start, size - run_start);
}

// Whether one of the 8 bytes of `word` is one of `Special` (exact: the zero-byte test
// below has no false answer about whether some byte is zero).
template <char... Special>
bool word_has_byte(std::uint64_t word) {
    // Multiplying ONES by a byte value repeats that byte eight times: "&" is 0x26, giving
    // 0x2626262626262626. The XOR then turns exactly the matching bytes of the word into zero.
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGHS = 0x8080808080808080u;
    // A zero byte becomes 0xFF on subtraction, which sets its high bit; "& ~v" discards bytes
    // whose high bit was set beforehand. A borrow can mark a 0x01 byte by mistake, but a borrow
    // starts only at a real zero byte below it, so the yes-or-no answer is still right.
    auto has_zero = [](std::uint64_t v) { return ((v - ONES) & ~v & HIGHS) != 0; };
    return (has_zero(word ^ (ONES * static_cast<unsigned char>(Special))) || ...);
}

// Every byte of a text of fewer than 8 bytes in one word, without reading past the text:
// its first four and last four bytes (overlapping under eight), or under four bytes its
// first, middle and last ones, the others zero.
inline std::uint64_t short_text_word(const char* data, std::size_t size) {
    if (size >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, data, 4);
        std::memcpy(&tail, data + size - 4, 4);
        return head | (std::uint64_t{tail} << 32);
    }
    if (size == 0)
        return 0;
    return static_cast<unsigned char>(data[0]) |
           (std::uint64_t{static_cast<unsigned char>(data[size / 2])} << 8) |
           (std::uint64_t{static_cast<unsigned char>(data[size - 1])} << 16);
}

// escape_runs for the markup classes, whose few special bytes are found sixteen at a
// time in long texts and eight at a time in most short ones (texts are mostly short and
// mostly need nothing escaped). Always inlined, as its caller for texts is: a text is the
// commonest event, and the call would cost it more than the escaping of most texts does.
template <char... Special, typename Out>
[[gnu::always_inline]] inline void escape_markup(std::string_view text,
                                                 const std::array<std::uint8_t, 256>& classes,
                                                 Out& out) {
    if (text.size() < 16) {
        // Eight bytes at a time, in two overlapping words from eight bytes on.
        std::uint64_t word = 0;
        bool plain = false;
        if (text.size() >= 8) {
            std::uint64_t tail;
            std::memcpy(&word, text.data(), 8);
            std::memcpy(&tail, text.data() + text.size() - 8, 8);
            plain = !word_has_byte<Special...>(word) && !word_has_byte<Special...>(tail);
        } else {
            word = short_text_word(text.data(), text.size());
            plain = !word_has_byte<Special...>(word);
        }
        if (plain) {
            out.append_short(text.data(), text.size(), word);
            return;
        }
        escape_runs(text, classes, out, replace_markup<Out>);
        return;
    }
    const char* begin = text.data();
    const char* at = begin;
    const char* end = at + text.size();
    for (;;) {
        const char* special = find_byte_of_long<Special...>(begin, at, end);
        append_bytes(out, at, static_cast<std::size_t>(special - at));
        if (special == end)
            return;
        replace_markup(classes[static_cast<unsigned char>(*special)],
                       static_cast<unsigned char>(*special), out);
        at = special + 1;
    }
}

template <typename Out>
void replace_markup(std::uint8_t byte_class, unsigned char, Out& out) {
    switch (byte_class) {
        case AMP:
            append_bytes(out, "&amp;"sv);
            break;
        case LT:
            append_bytes(out, "&lt;"sv);
            break;
        case GT:
            append_bytes(out, "&gt;"sv);
            break;
        case QUOT:
            append_bytes(out, "&quot;"sv);
            break;
        default:
            append_bytes(out, "&#39;"sv);
            break;
    }
}

template <typename Out>
void replace_url(std::uint8_t byte_class, unsigned char byte, Out& out) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    switch (byte_class) {
        case AMP:
            append_bytes(out, "&amp;"sv);
            break;
        case APOS:
            append_bytes(out, "&#x27;"sv);
            break;
        default: {
            const char encoded[3] = {'%', HEX[byte >> 4], HEX[byte & 0xF]};
            append_bytes(out, encoded, 3);
        }
    }
}

template <typename Out>
void append_number(std::uint64_t number, Out& out) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    append_bytes(out, digits, static_cast<std::size_t>(result.ptr - digits));
}

// Footnote label to number, numbers given in order of first use from 1.
class FootnoteNumbers {
  public:
    std::uint64_t number(std::string_view label) {
        // Offers the next free number with each lookup; a label already present keeps its first
        // one. Labels "x", "x", "y" give 1, 1, 2.
        return numbers_.insert(label, numbers_.size() + 1);
    }

  private:
    LabelMap<std::uint64_t> numbers_;
};

// The payload an element should carry, or a default one when a filter sent the element
// without it: the writer never fails, whatever sequence it is given.
template <typename Data>
const Data& data_of(const MdEvent& event) {
    // Static, so the returned reference stays valid after the call. A reference to the event's own
    // payload lasts only until that event object is refilled.
    static const Data FALLBACK{};
    const Data* data = std::get_if<Data>(&event.data);
    return data != nullptr ? *data : FALLBACK;
}

// Each result begins with a space so that it can follow a tag name directly, and None yields an
// empty view, leaving the tag without a class. The switch has no default label, which lets
// compilers warn about an unhandled kind.
std::string_view alert_class(AlertKind alert) {
    switch (alert) {
        case AlertKind::Note:
            return " class=\"markdown-alert-note\"";
        case AlertKind::Tip:
            return " class=\"markdown-alert-tip\"";
        case AlertKind::Important:
            return " class=\"markdown-alert-important\"";
        case AlertKind::Warning:
            return " class=\"markdown-alert-warning\"";
        case AlertKind::Caution:
            return " class=\"markdown-alert-caution\"";
        case AlertKind::None:
            break;
    }
    return {};
}

// Unlike alert_class, the result includes the closing ">": after "<td" it completes the tag, with
// or without a style.
std::string_view alignment_attribute(Alignment alignment) {
    switch (alignment) {
        case Alignment::Left:
            return " style=\"text-align: left\">";
        case Alignment::Center:
            return " style=\"text-align: center\">";
        case Alignment::Right:
            return " style=\"text-align: right\">";
        case Alignment::None:
            break;
    }
    return ">";
}

// The info string up to its first blank.
std::string_view code_language(std::string_view info) {
    // "lua extra" gives "lua". An info string that starts with a blank gives an empty view, which
    // the caller treats as no language.
    const std::size_t blank = info.find_first_of(" \t");
    return blank == std::string_view::npos ? info : info.substr(0, blank);
}

// One writer per source type: over the parser itself, the pull of each event is a direct
// call rather than one through EventSource.
template <typename Out>
[[gnu::always_inline]] inline void text_to(std::string_view text, Out& out) {
    escape_markup<'&', '<', '>'>(text, TEXT_CLASSES, out);
}

template <typename Out>
void attribute_to(std::string_view text, Out& out) {
    escape_markup<'&', '<', '>', '"', '\''>(text, ATTRIBUTE_CLASSES, out);
}

template <typename Out>
void url_to(std::string_view text, Out& out) {
    const char* at = text.data();
    const char* const end = at + text.size();
    const char* run = at;
    while (at < end) {
        at = skip_url_bytes(at, end);
        if (at == end)
            break;
        const auto byte = static_cast<unsigned char>(*at);
        if (URL_CLASSES[byte] != COPY) {
            append_bytes(out, run, static_cast<std::size_t>(at - run));
            replace_url(URL_CLASSES[byte], byte, out);
            run = at + 1;
        }
        ++at;
    }
    append_bytes(out, run, static_cast<std::size_t>(end - run));
}

template <typename Source>
class HtmlWriter {
  public:
    HtmlWriter(Source& events, std::string& out) : events_(events), out_(out) {}
    ~HtmlWriter() { out_.close(); }

    // One event object is refilled by each pull, so write must be finished with its views when it
    // returns.
    void run() {
        MdEvent event;
        while (events_.next(event))
            write(event);
    }

    // As run, handing `out` to `drain` whenever it holds `threshold` bytes or more.
    void run(HtmlDrain& drain, std::size_t threshold) {
        MdEvent event;
        while (events_.next(event)) {
            write(event);
            if (out_.size() >= threshold) {
                drain.drain(out_.close());
                out_.open();
            }
        }
    }

  private:
    // Appends a literal; whether the output now ends a line follows its last byte.
    void literal(std::string_view text) {
        append_bytes(out_, text);
        at_line_start_ = text.back() == '\n';
    }

    // A literal that must start on a fresh line.
    void prefixed(std::string_view text) {
        if (!at_line_start_)
            out_.push_back('\n');
        literal(text);
    }

    void raw(std::string_view text) {
        if (text.empty())
            return;
        append_bytes(out_, text);
        at_line_start_ = text.back() == '\n';
    }

    // A lookup also assigns the number, so calls have to come in output order for first use to
    // decide the numbering.
    std::uint64_t footnote_number(std::string_view label) {
        return footnote_numbers_.number(label);
    }

    void write(const MdEvent& event) {
        // The three kinds that make most events are tested first: a test per kind is
        // predicted better than one jump through a table with a dozen targets.
        if (event.kind == EventKind::Text) {
            if (in_metadata_)
                return;
            text_to(event.text, out_);
            at_line_start_ = !event.text.empty() && event.text.back() == '\n';
            return;
        }
        if (event.kind == EventKind::Open) {
            open(event);
            return;
        }
        if (event.kind == EventKind::Close) {
            close(event);
            return;
        }
        switch (event.kind) {
            case EventKind::Open:
            case EventKind::Close:
            case EventKind::Text:
                break;
            case EventKind::CodeSpan:
                append_bytes(out_, "<code>"sv);
                text_to(event.text, out_);
                literal("</code>");
                break;
            case EventKind::MathInline:
                append_bytes(out_, "<span class=\"math math-inline\">"sv);
                attribute_to(event.text, out_);
                literal("</span>");
                break;
            case EventKind::MathDisplay:
                append_bytes(out_, "<span class=\"math math-display\">"sv);
                attribute_to(event.text, out_);
                literal("</span>");
                break;
            case EventKind::RawHtml:
            case EventKind::RawInlineHtml:
                raw(event.text);
                break;
            case EventKind::FootnoteRef:
                append_bytes(out_, "<sup class=\"footnote-reference\"><a href=\"#"sv);
                attribute_to(event.text, out_);
                append_bytes(out_, "\">"sv);
                append_number(footnote_number(event.text), out_);
                literal("</a></sup>");
                break;
            case EventKind::SoftBreak:
                literal("\n");
                break;
            case EventKind::HardBreak:
                literal("<br />\n");
                break;
            case EventKind::ThematicBreak:
                prefixed("<hr />\n");
                break;
            case EventKind::TaskMarker:
                literal(event.checked ? "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n"
                                      : "<input disabled=\"\" type=\"checkbox\"/>\n");
                break;
        }
    }

    // ` id="^id"` when the block has a block id.
    void block_id(std::string_view id) {
        if (id.empty())
            return;
        append_bytes(out_, " id=\""sv);
        attribute_to(id, out_);
        out_.push_back('"');
    }

    // An element that has no payload but may carry a block id: "<p>" or "<li>".
    void open_plain_block(const MdEvent& event, std::string_view open_tag) {
        const BlockIdData* id = std::get_if<BlockIdData>(&event.data);
        if (id == nullptr) [[likely]] {
            prefixed(open_tag);
            return;
        }
        // `open_tag` must end in ">", which is cut off to make room for the id: "<p>" becomes
        // "<p", then the id, then ">".
        prefixed(open_tag.substr(0, open_tag.size() - 1));
        block_id(id->block_id);
        literal(">");
    }

    void open_block_quote(const BlockQuoteData& quote) {
        if (quote.callout.empty()) {
            prefixed("<blockquote");
            block_id(quote.block_id);
            append_bytes(out_, alert_class(quote.alert));
            literal(">\n");
            return;
        }
        prefixed(quote.fold == CalloutFold::None ? "<div" : "<details");
        block_id(quote.block_id);
        append_bytes(out_, " class=\"callout\" data-callout=\""sv);
        attribute_to(quote.callout, out_);
        literal(quote.fold == CalloutFold::Open ? "\" open>\n" : "\">\n");
    }

    void open(const MdEvent& event) {
        switch (event.element) {
            case Element::Paragraph:
                open_plain_block(event, "<p>");
                break;
            case Element::Heading:
                open_heading(data_of<HeadingData>(event));
                break;
            case Element::BlockQuote:
                open_block_quote(data_of<BlockQuoteData>(event));
                break;
            case Element::CalloutTitle:
                prefixed(data_of<BlockQuoteData>(event).fold == CalloutFold::None
                             ? "<div class=\"callout-title\">"
                             : "<summary class=\"callout-title\">");
                break;
            case Element::CodeBlock: {
                const CodeBlockData& code = data_of<CodeBlockData>(event);
                if (!at_line_start_)
                    out_.push_back('\n');
                const std::string_view language = code.fenced ? code_language(code.info) : "";
                if (!code.block_id.empty()) {
                    append_bytes(out_, "<pre"sv);
                    block_id(code.block_id);
                    out_.push_back('>');
                } else {
                    append_bytes(out_, "<pre>"sv);
                }
                if (language.empty()) {
                    literal("<code>");
                } else {
                    append_bytes(out_, "<code class=\"language-"sv);
                    attribute_to(language, out_);
                    literal("\">");
                }
                break;
            }
            case Element::HtmlBlock:
                break;
            case Element::List: {
                const ListData& list = data_of<ListData>(event);
                if (!list.block_id.empty()) {
                    prefixed(list.ordered ? "<ol" : "<ul");
                    block_id(list.block_id);
                    if (list.ordered && list.start != 1) {
                        append_bytes(out_, " start=\""sv);
                        append_number(list.start, out_);
                        out_.push_back('"');
                    }
                    literal(">\n");
                } else if (!list.ordered) {
                    prefixed("<ul>\n");
                } else if (list.start == 1) {
                    prefixed("<ol>\n");
                } else {
                    prefixed("<ol start=\"");
                    append_number(list.start, out_);
                    literal("\">\n");
                }
                break;
            }
            case Element::ListItem:
                open_plain_block(event, "<li>");
                break;
            case Element::FootnoteDefinition: {
                const std::string_view label = data_of<FootnoteDefinitionData>(event).label;
                prefixed("<div class=\"footnote-definition\" id=\"");
                attribute_to(label, out_);
                append_bytes(out_, "\"><sup class=\"footnote-definition-label\">"sv);
                append_number(footnote_number(label), out_);
                literal("</sup>");
                break;
            }
            case Element::DefinitionList:
                prefixed("<dl>\n");
                break;
            case Element::DefinitionTerm:
                prefixed("<dt>");
                break;
            case Element::DefinitionDetails:
                prefixed("<dd>");
                break;
            case Element::Table: {
                // Copied: the event's view may die at the next pull.
                const TableData& table = data_of<TableData>(event);
                alignments_.assign(table.alignments.begin(), table.alignments.end());
                in_table_head_ = false;
                cell_index_ = 0;
                if (!table.block_id.empty()) {
                    append_bytes(out_, "<table"sv);
                    block_id(table.block_id);
                    literal(">");
                } else {
                    literal("<table>");
                }
                break;
            }
            case Element::TableHead:
                in_table_head_ = true;
                cell_index_ = 0;
                literal("<thead><tr>");
                break;
            case Element::TableRow:
                cell_index_ = 0;
                literal("<tr>");
                break;
            case Element::TableCell:
                append_bytes(out_, in_table_head_ ? "<th" : "<td");
                literal(alignment_attribute(
                    cell_index_ < alignments_.size() ? alignments_[cell_index_] : Alignment::None));
                break;
            case Element::Emphasis:
                literal("<em>");
                break;
            case Element::Strong:
                literal("<strong>");
                break;
            case Element::Strikethrough:
                literal("<del>");
                break;
            case Element::Superscript:
                literal("<sup>");
                break;
            case Element::Subscript:
                literal("<sub>");
                break;
            case Element::Highlight:
                literal("<mark>");
                break;
            case Element::Link: {
                const LinkData& link = data_of<LinkData>(event);
                append_bytes(out_,
                             link.kind == LinkKind::Email ? "<a href=\"mailto:" : "<a href=\"");
                url_to(link.target, out_);
                if (!link.title.empty()) {
                    append_bytes(out_, "\" title=\""sv);
                    attribute_to(link.title, out_);
                }
                literal("\">");
                break;
            }
            case Element::Image:
                write_image(data_of<LinkData>(event));
                break;
            case Element::MetadataBlock:
                in_metadata_ = true;
                break;
        }
    }

    void open_heading(const HeadingData& heading) {
        prefixed("<");
        append_level_tag(heading.level);
        if (heading.has_id) {
            append_bytes(out_, " id=\""sv);
            attribute_to(heading.id, out_);
            out_.push_back('"');
        }
        if (!heading.classes.empty()) {
            append_bytes(out_, " class=\""sv);
            bool first = true;
            for (std::string_view name : heading.classes) {
                if (!first)
                    out_.push_back(' ');
                first = false;
                attribute_to(name, out_);
            }
            out_.push_back('"');
        }
        for (const HeadingAttribute& attribute : heading.attributes) {
            out_.push_back(' ');
            attribute_to(attribute.name, out_);
            append_bytes(out_, "=\""sv);
            if (attribute.has_value)
                attribute_to(attribute.value, out_);
            out_.push_back('"');
        }
        literal(">");
    }

    // "h1" to "h6"; a level out of that range from a filter is clamped into it.
    void append_level_tag(int level) {
        // Level 9 becomes 6 and level 0 becomes 1, so one digit is enough.
        const int clamped = level < 1 ? 1 : level > 6 ? 6 : level;
        out_.push_back('h');
        out_.push_back(static_cast<char>('0' + clamped));
    }

    void close(const MdEvent& event) {
        switch (event.element) {
            case Element::Paragraph:
                literal("</p>\n");
                break;
            case Element::Heading:
                append_bytes(out_, "</"sv);
                append_level_tag(data_of<HeadingData>(event).level);
                literal(">\n");
                break;
            case Element::BlockQuote: {
                const BlockQuoteData& quote = data_of<BlockQuoteData>(event);
                if (quote.callout.empty())
                    literal("</blockquote>\n");
                else
                    prefixed(quote.fold == CalloutFold::None ? "</div>\n</div>\n"
                                                             : "</div>\n</details>\n");
                break;
            }
            case Element::CalloutTitle:
                literal(data_of<BlockQuoteData>(event).fold == CalloutFold::None
                            ? "</div>\n<div class=\"callout-content\">\n"
                            : "</summary>\n<div class=\"callout-content\">\n");
                break;
            case Element::CodeBlock:
                literal("</code></pre>\n");
                break;
            case Element::HtmlBlock:
                break;
            case Element::List:
                literal(data_of<ListData>(event).ordered ? "</ol>\n" : "</ul>\n");
                break;
            case Element::ListItem:
                literal("</li>\n");
                break;
            case Element::FootnoteDefinition:
                literal("</div>\n");
                break;
            case Element::DefinitionList:
                literal("</dl>\n");
                break;
            case Element::DefinitionTerm:
                literal("</dt>\n");
                break;
            case Element::DefinitionDetails:
                literal("</dd>\n");
                break;
            case Element::Table:
                literal("</tbody></table>\n");
                break;
            case Element::TableHead:
                in_table_head_ = false;
                literal("</tr></thead><tbody>\n");
                break;
            case Element::TableRow:
                literal("</tr>\n");
                break;
            case Element::TableCell:
                literal(in_table_head_ ? "</th>" : "</td>");
                ++cell_index_;
                break;
            case Element::Emphasis:
                literal("</em>");
                break;
            case Element::Strong:
                literal("</strong>");
                break;
            case Element::Strikethrough:
                literal("</del>");
                break;
            case Element::Superscript:
                literal("</sup>");
                break;
            case Element::Subscript:
                literal("</sub>");
                break;
            case Element::Highlight:
                literal("</mark>");
                break;
            case Element::Link:
                literal("</a>");
                break;
            case Element::Image:
                break;  // consumed by write_image
            case Element::MetadataBlock:
                in_metadata_ = false;
                break;
        }
    }

    // Writes an image: its content becomes the alt text, pulled here up to and including
    // the image's own Close, with no element tags. Nesting is counted, not recursed.
    void write_image(const LinkData& image) {
        // Copied: the title is written after the content, when the view may be gone.
        image_title_.assign(image.title);
        append_bytes(out_, "<img src=\""sv);
        url_to(image.target, out_);
        append_bytes(out_, "\" alt=\""sv);
        std::size_t depth = 0;
        MdEvent event;
        while (events_.next(event)) {
            switch (event.kind) {
                case EventKind::Open:
                    ++depth;
                    continue;
                case EventKind::Close:
                    if (depth == 0)
                        break;
                    --depth;
                    continue;
                case EventKind::Text:
                case EventKind::CodeSpan:
                case EventKind::RawInlineHtml:
                    attribute_to(event.text, out_);
                    continue;
                case EventKind::MathInline:
                    out_.push_back('$');
                    attribute_to(event.text, out_);
                    out_.push_back('$');
                    continue;
                case EventKind::MathDisplay:
                    append_bytes(out_, "$$"sv);
                    attribute_to(event.text, out_);
                    append_bytes(out_, "$$"sv);
                    continue;
                case EventKind::RawHtml:
                    continue;
                case EventKind::SoftBreak:
                case EventKind::HardBreak:
                case EventKind::ThematicBreak:
                    out_.push_back(' ');
                    continue;
                case EventKind::FootnoteRef:
                    out_.push_back('[');
                    append_number(footnote_number(event.text), out_);
                    out_.push_back(']');
                    continue;
                case EventKind::TaskMarker:
                    append_bytes(out_, event.checked ? "[x]" : "[ ]");
                    continue;
            }
            break;  // the image's own Close
        }
        if (!image_title_.empty()) {
            append_bytes(out_, "\" title=\""sv);
            attribute_to(image_title_, out_);
        }
        literal("\" />");
    }

    Source& events_;
    OutputBuffer out_;
    // Whether the next byte begins a line. Starts as true whatever `out` already holds.
    bool at_line_start_ = true;
    bool in_metadata_ = false;
    std::vector<Alignment> alignments_;
    // Column of the current cell, counted from 0 and reset by each table, head and row.
    std::size_t cell_index_ = 0;
    bool in_table_head_ = false;
    FootnoteNumbers footnote_numbers_;
    // A member so that its buffer is reused. One is enough, because images nested in an image are
    // only counted and do not enter write_image again.
    std::string image_title_;
};

}  // namespace

void write_html(EventSource& events, std::string& out) {
    HtmlWriter<EventSource>(events, out).run();
}

void write_html(MarkdownParser& parser, std::string& out, HtmlDrain& drain, std::size_t threshold) {
    HtmlWriter<MarkdownParser>(parser, out).run(drain, threshold);
}

void escape_text(std::string_view text, std::string& out) {
    StringOutput sink{out};
    text_to(text, sink);
}

void escape_attribute(std::string_view text, std::string& out) {
    StringOutput sink{out};
    attribute_to(text, sink);
}

void escape_url(std::string_view text, std::string& out) {
    StringOutput sink{out};
    url_to(text, sink);
}

}  // namespace skelda
