// The inline phase: the scan of a leaf text into items and their conversion into events.
// Brackets and links live in inline_links.cpp, delimiter runs in inline_emphasis.cpp,
// math in inline_math.cpp.
#include "markdown/detail/inline_parser.hpp"

#include <algorithm>
#include <cstring>

#include "markdown/detail/inline_char_reference.hpp"
#include "markdown/detail/inline_impl.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

// Leaves are indexed with 32-bit positions; a larger leaf (over 4 GiB of text in one
// paragraph) is written as plain text, line by line, rather than parsed.
constexpr std::size_t MAX_LEAF_BYTES = 0xFFFFFFF0u;

// Stands in for a NUL byte: scan writes it for running text, without_nul for code spans, math and
// raw HTML.
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";
constexpr std::string_view EN_DASH = "\xE2\x80\x93";
constexpr std::string_view EM_DASH = "\xE2\x80\x94";
constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

// A line end does not count as blank, so the trimming loops around a break stop at the
// neighbouring line.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Fill the caller's event field by field: building a whole event and copying it makes
// the copy wait for the narrow stores of the build, once per event.
void set_event(MdEvent& event, EventKind kind, std::string_view text = {}) {
    // parse passes the same event object again and again, so each field is written here; a field
    // left out would keep its value from the event before, such as the link data of an Open.
    event.kind = kind;
    event.element = Element::Paragraph;
    event.text = text;
    event.checked = false;
    event.data = std::monostate{};
}

void set_element_event(MdEvent& event, EventKind kind, Element element) {
    event.kind = kind;
    event.element = element;
    event.text = {};
    event.checked = false;
    event.data = std::monostate{};
}

void set_link_event(MdEvent& event, EventKind kind, Element element, const LinkData& link) {
    event.kind = kind;
    event.element = element;
    event.text = {};
    event.checked = false;
    event.data = link;
}

}  // namespace

// Builds the set of bytes at which scan stops. A byte outside the set is passed over as plain
// text, so a new syntax character needs an entry here as well as a case in scan. The pipe is
// missing because it depends on the leaf, not on the options; start adds it.
InlineParser::Impl::Impl(MarkdownOptions options_, const ReferenceMap& references_,
                         TextArena& arena_)
    : options(options_), references(references_), arena(arena_) {
    // None of these ten depends on an option.
    for (unsigned char c : std::string_view("\n\\&`<*_[]!", 10))
        special.add(c);
    special.add(0);
    // Two extensions share the tilde, so either one is enough to stop at it.
    if (options.has(EXT_STRIKETHROUGH) || options.has(EXT_SUBSCRIPT))
        special.add('~');
    if (options.has(EXT_SUPERSCRIPT))
        special.add('^');
    if (options.has(EXT_MATH))
        special.add('$');
    if (options.has(EXT_HIGHLIGHT))
        special.add('=');
    if (options.has(EXT_SMART_PUNCTUATION)) {
        for (unsigned char c : std::string_view("'\"-."))
            special.add(c);
    }
}

// Makes the parser ready for another leaf. The set of special bytes and the running total
// leaf_bytes_seen are not touched, since they outlive a leaf. Clearing the arena ends the use of
// texts stored for the previous leaf, so its events must be consumed before this runs.
void InlineParser::Impl::reset() {
    pos = 0;
    text_start = 0;
    items.clear();
    links.clear();
    texts.clear();
    matches.clear();
    delims.clear();
    last_delim = NONE;
    spaces_counted_to = 0;
    spaces_counted = 0;
    listed_openers.fill(0);
    brackets.clear();
    link_floor = 0;
    all_floor = 0;
    last_bracket_char = 0;
    backtick_last.clear();
    backticks_scanned = false;
    html.reset();
    dollars.clear();
    dollars_indexed = false;
    dollar_cursor = 0;
    emit_item = 0;
    emit_stage = 0;
    emit_match = NONE;
    emit_char = 0;
    plain_lines = false;
    arena.clear();
}

// Does the whole parse up front: scan fills items, process_emphasis pairs the delimiters, and next
// then just walks the result. The reset has to come first, because scan appends to the lists and
// starts from pos and text_start.
void InlineParser::Impl::start(std::span<const std::string_view> lines,
                               const InlineContext& context) {
    reset();
    leaf.assign(lines, context.table_cell, context.heading);
    text = leaf.text();
    leaf_bytes_seen += text.size();
    // Tested before anything is scanned, because push_item narrows positions to 32 bits and would
    // wrap on a longer text. No items are built on this path; next works from the lines
    // themselves.
    if (text.size() > MAX_LEAF_BYTES) {
        plain_lines = true;
        plain = lines;
        return;
    }
    // The set is shared by all leaves, so the pipe is added for this scan and taken out right
    // after it. Left in, it would make scan stop at pipes in ordinary paragraphs too.
    if (context.table_cell)
        special.add('|');
    scan();
    special.remove('|');
    // Runs after the scan, when the delimiter runs of the whole leaf are known, and before the
    // first next, because emit_next reads the matches.
    process_emphasis(0);
}

bool InlineParser::Impl::next(MdEvent& event) {
    if (plain_lines) {
        // Line i is emit_item / 2, preceded by a soft break (odd emit_item) from line 1 on.
        if (emit_item == 0)
            emit_item = 1;
        if (emit_item / 2 >= plain.size())
            return false;
        event = emit_item % 2 == 0 ? MdEvent::of(EventKind::SoftBreak)
                                   : MdEvent::of(EventKind::Text, plain[emit_item / 2]);
        ++emit_item;
        return true;
    }
    return emit_next(event);
}

std::string_view InlineParser::Impl::stable(std::size_t begin, std::size_t end) {
    return leaf.stable(begin, end, arena);
}

// Returns the view itself when it holds no NUL, so the usual case copies nothing. Otherwise the
// text is rebuilt in scratch and stored in the arena; each NUL grows from one byte to three. The
// argument must not point into scratch, which is cleared before the view is read.
std::string_view InlineParser::Impl::without_nul(std::string_view view) {
    if (view.find('\0') == std::string_view::npos)
        return view;
    scratch.clear();
    for (char c : view) {
        if (c == '\0')
            scratch.append(REPLACEMENT_CHARACTER);
        else
            scratch.push_back(c);
    }
    return arena.store(scratch);
}

// The meaning of payload depends on the kind: an index into texts, links, delims or SMART_QUOTES.
// The result is an index rather than a pointer because items may move when the vector grows.
std::uint32_t InlineParser::Impl::push_item(ItemKind kind, std::size_t begin, std::size_t end,
                                            std::uint32_t payload) {
    Item item;
    item.kind = kind;
    item.begin = static_cast<std::uint32_t>(begin);
    item.end = static_cast<std::uint32_t>(end);
    item.payload = payload;
    items.push_back(item);
    return static_cast<std::uint32_t>(items.size() - 1);
}

// The item gets an empty range at pos, so a caller sets pos to the start of its construct first
// and moves it past the construct afterwards. push_with_text and push_link rely on the same order.
std::uint32_t InlineParser::Impl::push_mark(ItemKind kind) {
    return push_item(kind, pos, pos);
}

std::uint32_t InlineParser::Impl::push_with_text(ItemKind kind, std::string_view built) {
    texts.push_back(built);
    return push_item(kind, pos, pos, static_cast<std::uint32_t>(texts.size() - 1));
}

std::uint32_t InlineParser::Impl::push_link(ItemKind kind, Element element, std::uint32_t link) {
    std::uint32_t index = push_item(kind, pos, pos, link);
    items[index].element = element;
    return index;
}

// Turns the pending text, from text_start up to end, into an item. Handlers call it before they
// push their own item, which keeps items in source order. When nothing is pending no item is made,
// but text_start still moves.
void InlineParser::Impl::flush_text(std::size_t end) {
    if (end > text_start)
        push_item(ItemKind::Text, text_start, end);
    text_start = end;
}

// Makes the range a literal text and moves pos behind it, so its characters are not tried as
// syntax again.
void InlineParser::Impl::own_text(std::size_t begin, std::size_t end) {
    flush_text(begin);
    push_item(ItemKind::Text, begin, end);
    pos = end;
    text_start = end;
}

// Text from text_start to pos is pending. A handler either leaves text_start alone, which keeps
// the character in that text, or flushes and sets text_start behind its construct. Each path has
// to move pos forward, or the loop would stop at the same byte for ever.
void InlineParser::Impl::scan() {
    const std::size_t n = text.size();
    const char* data = text.data();
    while (pos < n) {
        pos = special.find(data, pos, n);
        if (pos >= n)
            break;
        const std::size_t at = pos;
        switch (data[at]) {
            case '\n':
                handle_line_end(at);
                break;
            case '\\':
                handle_backslash(at);
                break;
            case '&':
                handle_entity(at);
                break;
            case '`':
                handle_backticks(at);
                break;
            case '<':
                handle_angle(at);
                break;
            case '[':
                handle_open_bracket(at, false);
                break;
            case '!':
                // An exclamation mark means something just before a bracket; elsewhere it stays in
                // the pending text.
                if (at + 1 < n && data[at + 1] == '[')
                    handle_open_bracket(at, true);
                else
                    ++pos;
                break;
            case ']':
                handle_close_bracket(at);
                break;
            case '*':
            case '_':
            case '~':
            case '^':
            case '=':
                handle_delimiter_run(at);
                break;
            case '\'':
            case '"':
                handle_quote(at);
                break;
            case '-':
                handle_dashes(at);
                break;
            case '.':
                handle_dots(at);
                break;
            case '$':
                handle_dollar(at);
                break;
            case '|':
                // An escaped pipe of a table cell starts a new text.
                if (leaf.is_replaced_pipe(at))
                    flush_text(at);
                ++pos;
                break;
            case '\0':
                // The text before the NUL must become an item first, or it would come out after
                // the replacement.
                flush_text(at);
                push_built_text(REPLACEMENT_CHARACTER);
                pos = at + 1;
                text_start = pos;
                break;
            default:
                ++pos;
                break;
        }
    }
    // No special byte follows the last stretch of text, so it is still pending when the loop ends.
    flush_text(n);
}

// For "foo   \n  bar" the two spaces before position 6 make the break hard, the text is trimmed to
// 0..3, and the next one starts at 9, behind the indentation. Tabs are trimmed too but do not make
// a break hard.
void InlineParser::Impl::handle_line_end(std::size_t at) {
    bool hard = at >= 2 && text[at - 1] == ' ' && text[at - 2] == ' ';
    std::size_t end = at;
    // Stopping at text_start keeps the trim out of items already pushed, such as a code span right
    // before the spaces.
    while (end > text_start && is_blank(text[end - 1]))
        --end;
    flush_text(end);
    pos = at;
    push_mark(hard ? ItemKind::HardBreak : ItemKind::SoftBreak);
    pos = at + 1;
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    text_start = pos;
}

// Drops the backslash before a line end or ASCII punctuation. Before anything else, or as the last
// byte, it remains an ordinary character of the pending text.
void InlineParser::Impl::handle_backslash(std::size_t at) {
    if (at + 1 < text.size()) {
        char next = text[at + 1];
        if (next == '\n') {
            flush_text(at);
            pos = at;
            push_mark(ItemKind::HardBreak);
            pos = at + 2;
            while (pos < text.size() && is_blank(text[pos]))
                ++pos;
            text_start = pos;
            return;
        }
        if (is_ascii_punctuation(static_cast<unsigned char>(next))) {
            // The escaped character starts the next text and is not syntax.
            flush_text(at);
            // With "a\*b" the text "a" is flushed, the next one starts at the star (2), and
            // scanning resumes at 3, so the star is output but not seen by scan.
            text_start = at + 1;
            pos = at + 2;
            return;
        }
    }
    pos = at + 1;
}

// The decoded characters go out as built text and are not scanned, so "&#42;" yields a literal
// star that cannot open emphasis. A length of 0 means no reference, and the ampersand stays in the
// pending text.
void InlineParser::Impl::handle_entity(std::size_t at) {
    CharReference reference = scan_char_reference(text, at);
    if (reference.length == 0) {
        pos = at + 1;
        return;
    }
    flush_text(at);
    std::string_view decoded = reference.named;
    // A numeric reference is built in scratch, which later handlers overwrite, so it needs a copy
    // in the arena.
    if (reference.numeric) {
        scratch.clear();
        append_char_reference(reference, scratch);
        decoded = arena.store(scratch);
    }
    pos = at;
    push_built_text(decoded);
    pos = at + reference.length;
    text_start = pos;
}

// Returns the start of the first run at or after from that has exactly run backticks, or npos. In
// "``a`b``c", with from 2 and run 2, the single backtick at 3 is recorded and passed over, and 5
// is returned. The record spares repeated searches to the end when many runs have no closer.
std::size_t InlineParser::Impl::find_backtick_closer(std::size_t from, std::size_t run) {
    // After one search has reached the end, every run after it has been recorded: a
    // length whose latest run lies before `from` has no closer.
    if (backticks_scanned && (run >= backtick_last.size() || backtick_last[run] < from + 1))
        return std::string_view::npos;
    std::size_t i = from;
    const std::size_t n = text.size();
    while (true) {
        const void* found = std::memchr(text.data() + i, '`', n - i);
        if (found == nullptr) {
            backticks_scanned = true;
            return std::string_view::npos;
        }
        std::size_t start = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t end = start;
        while (end < n && text[end] == '`')
            ++end;
        std::size_t length = end - start;
        if (length >= backtick_last.size())
            backtick_last.resize(length + 1, 0);
        // Stored as position + 1 so that 0 means "none seen".
        backtick_last[length] =
            std::max(backtick_last[length], static_cast<std::uint32_t>(start + 1));
        if (length == run)
            return start;
        i = end;
    }
}

// The run is taken whole. Without a closer of the same length all of it becomes text, and a
// shorter part of it is not tried as an opener.
void InlineParser::Impl::handle_backticks(std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '`')
        ++end;
    std::size_t run = end - at;
    std::size_t closer = find_backtick_closer(end, run);
    if (closer == std::string_view::npos) {
        own_text(at, end);
        return;
    }
    flush_text(at);
    std::size_t begin = end;
    std::size_t stop = closer;
    std::string_view content;
    bool has_line_end = std::memchr(text.data() + begin, '\n', stop - begin) != nullptr;
    if (!has_line_end) {
        // One space is stripped from each side if both sides have one and the content is not all
        // spaces: "` a `" gives "a", while a span of two spaces keeps both. The length test stops
        // a single space from counting as both ends.
        if (stop - begin >= 2 && text[begin] == ' ' && text[stop - 1] == ' ') {
            bool all_spaces = true;
            for (std::size_t i = begin; i < stop; ++i) {
                if (text[i] != ' ') {
                    all_spaces = false;
                    break;
                }
            }
            if (!all_spaces) {
                ++begin;
                --stop;
            }
        }
        content = without_nul(stable(begin, stop));
    } else {
        // Line ends inside a span read as spaces, so the content has to be built rather than
        // viewed. Replacing them before the strip lets a line end at either edge count as the
        // space to remove.
        scratch.assign(text.substr(begin, stop - begin));
        std::replace(scratch.begin(), scratch.end(), '\n', ' ');
        if (scratch.size() >= 2 && scratch.front() == ' ' && scratch.back() == ' ' &&
            scratch.find_first_not_of(' ') != std::string::npos) {
            scratch.pop_back();
            scratch.erase(0, 1);
        }
        // Stored before the call because without_nul clears scratch when it finds a NUL.
        content = without_nul(arena.store(scratch));
    }
    pos = at;
    push_with_text(ItemKind::CodeSpan, content);
    pos = closer + run;
    text_start = pos;
}

// Tries an autolink, then raw HTML, and otherwise leaves "<" as text. Both scanners report the
// position behind the match, with 0 for none.
void InlineParser::Impl::handle_angle(std::size_t at) {
    AutolinkMatch autolink = scan_autolink(text, at);
    if (autolink.end != 0) {
        flush_text(at);
        std::string_view address = stable(at + 1, autolink.end - 1);
        LinkData data;
        data.kind = autolink.email ? LinkKind::Email : LinkKind::Autolink;
        data.target = address;
        links.push_back(data);
        auto link = static_cast<std::uint32_t>(links.size() - 1);
        // The address is pushed directly as a text between Open and Close, so an underscore or
        // star in it is not taken for a delimiter. Both ends refer to the same links entry.
        pos = at;
        push_link(ItemKind::Open, Element::Link, link);
        push_item(ItemKind::Text, at + 1, autolink.end - 1);
        push_link(ItemKind::Close, Element::Link, link);
        pos = autolink.end;
        text_start = pos;
        return;
    }
    if (std::size_t end = html.scan(text, at)) {
        flush_text(at);
        pos = at;
        push_with_text(ItemKind::RawInlineHtml, without_nul(stable(at, end)));
        pos = end;
        text_start = pos;
        return;
    }
    own_text(at, at + 1);
}

// A single hyphen stays in the pending text; a longer run is replaced as a whole by one built
// text.
void InlineParser::Impl::handle_dashes(std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '-')
        ++end;
    std::size_t n = end - at;
    if (n < 2) {
        pos = end;
        return;
    }
    flush_text(at);
    // Em dashes first, then en dashes, so that every hyphen is used: a run divisible by 3
    // is all em dashes, an even one all en dashes.
    std::size_t em = 0;
    std::size_t en = 0;
    // The order of the tests matters. Lengths 1, 2 and 4 are gone before the last two branches, so
    // the subtractions cannot go below zero: 5 gives one em and one en dash, 7 gives one em and
    // two en (3 + 4), and 8 is even and gives four en.
    if (n % 3 == 0) {
        em = n / 3;
    } else if (n % 2 == 0) {
        en = n / 2;
    } else if (n % 3 == 2) {
        em = (n - 2) / 3;
        en = 1;
    } else {
        em = (n - 4) / 3;
        en = 2;
    }
    std::string_view dashes;
    // The two commonest results are constants and need no copy in the arena.
    if (em == 1 && en == 0) {
        dashes = EM_DASH;
    } else if (em == 0 && en == 1) {
        dashes = EN_DASH;
    } else {
        scratch.clear();
        for (std::size_t i = 0; i < em; ++i)
            scratch.append(EM_DASH);
        for (std::size_t i = 0; i < en; ++i)
            scratch.append(EN_DASH);
        dashes = arena.store(scratch);
    }
    pos = at;
    push_built_text(dashes);
    pos = end;
    text_start = pos;
}

// Takes three dots at a time: four dots give an ellipsis and a plain dot, six give two ellipses.
void InlineParser::Impl::handle_dots(std::size_t at) {
    if (at + 2 < text.size() && text[at + 1] == '.' && text[at + 2] == '.') {
        flush_text(at);
        pos = at;
        push_built_text(ELLIPSIS);
        pos = at + 3;
        text_start = pos;
        return;
    }
    pos = at + 1;
}

// Produces one event per call and resumes where the last call stopped. emit_item names the current
// item; emit_stage, emit_match and emit_char hold the place inside an item that yields several
// events. Items that yield nothing are passed over in the loop, so false means the leaf is
// finished.
bool InlineParser::Impl::emit_next(MdEvent& event) {
    while (emit_item < items.size()) {
        const Item& item = items[emit_item];
        // Most items are texts: tested first, apart from the jump table of the others.
        if (item.kind == ItemKind::Text) {
            ++emit_item;
            if (item.begin < item.end) {
                set_event(event, EventKind::Text, stable(item.begin, item.end));
                return true;
            }
            continue;
        }
        switch (item.kind) {
            case ItemKind::Text:
            // A bracket that still has this kind when it is emitted comes out as its literal
            // characters.
            case ItemKind::Bracket:
                ++emit_item;
                if (item.begin < item.end) {
                    set_event(event, EventKind::Text, stable(item.begin, item.end));
                    return true;
                }
                break;
            case ItemKind::BuiltText:
                ++emit_item;
                set_event(event, EventKind::Text, texts[item.payload]);
                return true;
            case ItemKind::Quote:
                ++emit_item;
                set_event(event, EventKind::Text, SMART_QUOTES[item.payload]);
                return true;
            case ItemKind::SoftBreak:
                ++emit_item;
                set_event(event, EventKind::SoftBreak);
                return true;
            case ItemKind::HardBreak:
                ++emit_item;
                set_event(event, EventKind::HardBreak);
                return true;
            case ItemKind::CodeSpan:
                ++emit_item;
                set_event(event, EventKind::CodeSpan, texts[item.payload]);
                return true;
            case ItemKind::MathInline:
                ++emit_item;
                set_event(event, EventKind::MathInline, texts[item.payload]);
                return true;
            case ItemKind::MathDisplay:
                ++emit_item;
                set_event(event, EventKind::MathDisplay, texts[item.payload]);
                return true;
            case ItemKind::RawInlineHtml:
                ++emit_item;
                set_event(event, EventKind::RawInlineHtml, texts[item.payload]);
                return true;
            case ItemKind::FootnoteRef:
                ++emit_item;
                set_event(event, EventKind::FootnoteRef, texts[item.payload]);
                return true;
            case ItemKind::Open:
                ++emit_item;
                set_link_event(event, EventKind::Open, item.element, links[item.payload]);
                return true;
            case ItemKind::Close:
                ++emit_item;
                set_link_event(event, EventKind::Close, item.element, links[item.payload]);
                return true;
            case ItemKind::Unmatched:
                // Each character of a run that pairs with nothing is a text of its own.
                if (emit_stage == 0) {
                    emit_char = item.begin;
                    emit_stage = 1;
                }
                if (emit_char < item.end) {
                    // Delimiter characters are single ASCII bytes, so stepping by one byte does
                    // not split a character.
                    set_event(event, EventKind::Text, stable(emit_char, emit_char + 1));
                    ++emit_char;
                    return true;
                }
                emit_stage = 0;
                ++emit_item;
                break;
            case ItemKind::Delimiter: {
                // The closes in match order, the characters left unmatched, the opens in
                // reverse match order.
                const Delimiter& d = delims[item.payload];
                // Stage 0 sets up the item, 1 emits closes, 2 the leftover characters and 3 the
                // opens. A stage with nothing to emit falls through to the next within the same
                // call.
                if (emit_stage == 0) {
                    emit_match = d.close_head;
                    emit_char = item.begin;
                    emit_stage = 1;
                }
                if (emit_stage == 1) {
                    if (emit_match != NONE) {
                        const Match& m = matches[emit_match];
                        emit_match = m.next_close;
                        // Closes use up characters from the left end of the run and opens from the
                        // right, so emit_char ends at the first character no close has used.
                        emit_char += m.used;
                        set_element_event(event, EventKind::Close, m.element);
                        return true;
                    }
                    std::uint32_t close_used = emit_char - item.begin;
                    // A run of 5 at 10..15 with one close of 2, one open of 1 and 2 remaining:
                    // emit_char is 12, close_used 2, open_used 5 - 2 - 2 = 1 and emit_char_end 14.
                    // Characters 12 and 13 come out as text.
                    std::uint32_t open_used = d.length - d.remaining - close_used;
                    emit_char_end = item.end - open_used;
                    emit_stage = 2;
                }
                if (emit_stage == 2) {
                    if (emit_char < emit_char_end) {
                        set_event(event, EventKind::Text, stable(emit_char, emit_char + 1));
                        ++emit_char;
                        return true;
                    }
                    emit_match = d.open_head;
                    emit_stage = 3;
                }
                if (emit_match != NONE) {
                    const Match& m = matches[emit_match];
                    emit_match = m.next_open;
                    set_element_event(event, EventKind::Open, m.element);
                    return true;
                }
                // Without this the next delimiter item would start in stage 3 and lose its closes
                // and leftover text.
                emit_stage = 0;
                ++emit_item;
                break;
            }
            // Marking an item instead of erasing it keeps the indices returned by push_item valid.
            case ItemKind::Removed:
                ++emit_item;
                break;
        }
    }
    return false;
}

InlineParser::InlineParser(MarkdownOptions options, const ReferenceMap& references,
                           TextArena& arena)
    : impl_(std::make_unique<Impl>(options, references, arena)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to destroy it.
InlineParser::~InlineParser() = default;

// Events of the previous leaf that were not yet read are dropped.
void InlineParser::start(std::span<const std::string_view> lines, const InlineContext& context) {
    impl_->start(lines, context);
}

bool InlineParser::next(MdEvent& event) {
    return impl_->next(event);
}

// Appends to out without clearing it. Some of the texts lie in the arena, so the events must be
// used before the next start or parse.
void InlineParser::parse(std::span<const std::string_view> lines, std::vector<MdEvent>& out,
                         const InlineContext& context) {
    impl_->start(lines, context);
    MdEvent event;
    while (impl_->next(event))
        out.push_back(event);
}

// Kept across leaves, since reset does not touch it.
void InlineParser::set_document_length(std::size_t length) {
    impl_->document_length = length;
}

}  // namespace skelda
