// Delimiter runs (emphasis, strong, strikethrough, superscript, subscript, highlight) and smart
// quotes: which runs may open or close, and CommonMark's "process emphasis" pass with one
// openers-bottom per kind of closer, which keeps the pass linear.
#include <algorithm>

#include "markdown/detail/byte_search.hpp"
#include "markdown/detail/inline_impl.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

// The characters around a run. A missing character (start or end of the leaf) counts as
// whitespace, as the start and end of a line do.
struct Neighbours {
    bool has_prev = false;
    bool has_next = false;
    char32_t prev = 0;
    char32_t next = 0;
    bool prev_space = true;
    bool next_space = true;
    bool prev_punct = false;
    bool next_punct = false;
};

Neighbours neighbours(std::string_view text, std::size_t begin, std::size_t end) {
    Neighbours n;
    if (begin > 0) {
        n.has_prev = true;
        n.prev = character_before(text, begin);
        n.prev_space = is_unicode_whitespace(n.prev);
        n.prev_punct = is_unicode_punctuation(n.prev);
    }
    if (end < text.size()) {
        n.has_next = true;
        n.next = character_at(text, end).code;
        n.next_space = is_unicode_whitespace(n.next);
        n.next_punct = is_unicode_punctuation(n.next);
    }
    return n;
}

struct Flanking {
    bool can_open = false;
    bool can_close = false;
};

Flanking flanking(unsigned char ch, std::size_t length, const Neighbours& n,
                  bool single_tilde_is_subscript) {
    bool left = !n.next_space && (!n.next_punct || n.prev_space || n.prev_punct);
    bool right = !n.prev_space && (!n.prev_punct || n.next_space || n.next_punct);
    switch (ch) {
        case '*':
            return {left, right};
        case '_':
            return {left && (!right || n.prev_punct), right && (!left || n.next_punct)};
        case '^':
            // Superscript works inside words too (1^er^, XIX^e^); see
            // holds_whitespace_inside_a_word for the limit.
            return {!n.next_space, !n.prev_space};
        case '=':
            // Highlight follows the rules of two-tilde strikethrough.
            return {!n.next_space,
                    !n.prev_space && (!n.prev_punct || n.next_space || n.next_punct)};
        default:  // '~'
            if (length == 1 && single_tilde_is_subscript)
                return {!n.next_space, !n.prev_space};
            if (length == 1)
                return {!n.next_space && (n.prev_space || n.prev_punct),
                        !n.prev_space && (n.next_space || n.next_punct)};
            // Two tildes may strike through inside a word.
            return {!n.next_space,
                    !n.prev_space && (!n.prev_punct || n.next_space || n.next_punct)};
    }
}

bool is_super_or_subscript(unsigned char ch, std::size_t length, bool single_tilde_is_subscript) {
    return ch == '^' || (ch == '~' && length == 1 && single_tilde_is_subscript);
}

bool is_word_character(bool exists, bool space, bool punct) {
    return exists && !space && !punct;
}

// A superscript or subscript pair whose opener follows a word character (2^) or whose closer
// is followed by one (^e) sits inside a word, and then holds no whitespace: in
// "de 1 à 2^16-1. Puis de 0 à 2^32-1." the two carets stay text.
bool holds_whitespace_inside_a_word(const Delimiter& opener, const Delimiter& closer) {
    return (opener.after_word_character || closer.before_word_character) &&
           opener.spaces_before != closer.spaces_before;
}

bool is_quote(unsigned char ch) {
    return ch == '\'' || ch == '"';
}

// Rule of three: a run that can both open and close pairs with another only when their
// lengths do not add up to a multiple of 3, unless both are multiples of 3.
bool rule_of_three_allows(const Delimiter& opener, const Delimiter& closer) {
    if (!(opener.can_close || closer.can_open))
        return true;
    if ((opener.length + closer.length) % 3 != 0)
        return true;
    return opener.length % 3 == 0 && closer.length % 3 == 0;
}

// Openers-bottom slots: per closer character, whether it can also open, and its length
// modulo 3 (the rule of three depends on them); tildes per run length; runs of two "=".
// Superscript and subscript closers followed by a word character have slots of their
// own, since they refuse openers that the others accept.
constexpr int BOTTOM_SLOTS = 28;

int bottom_slot(const Delimiter& closer) {
    int variant = (closer.can_open ? 3 : 0) + static_cast<int>(closer.length % 3);
    switch (closer.ch) {
        case '*':
            return variant;
        case '_':
            return 6 + variant;
        case '^':
            return (closer.before_word_character ? 18 : 12) + variant;
        case '=':  // only runs of two pair
            return closer.length == 2 ? 27 : -1;
        default:  // '~': only runs of one or two tildes pair
            if (closer.length == 1)
                return closer.before_word_character ? 25 : 24;
            return closer.length == 2 ? 26 : -1;
    }
}

}  // namespace

void InlineParser::Impl::push_delimiter(std::uint32_t item, std::size_t at, std::size_t length,
                                        unsigned char ch, bool can_open, bool can_close) {
    Delimiter d;
    d.item = item;
    d.pos = static_cast<std::uint32_t>(at);
    d.length = static_cast<std::uint32_t>(length);
    d.remaining = d.length;
    d.ch = ch;
    d.can_open = can_open;
    d.can_close = can_close;
    d.listed = true;
    d.prev = last_delim;
    delims.push_back(d);
    auto index = static_cast<std::int32_t>(delims.size() - 1);
    items[item].payload = static_cast<std::uint32_t>(index);
    if (can_open)
        ++listed_openers[opener_slot(ch)];
    if (last_delim != NONE)
        delims[last_delim].next = index;
    last_delim = index;
}

void InlineParser::Impl::remove_delimiter(std::int32_t index) {
    Delimiter& d = delims[index];
    if (!d.listed)
        return;
    d.listed = false;
    if (d.can_open)
        --listed_openers[opener_slot(d.ch)];
    if (d.prev != NONE)
        delims[d.prev].next = d.next;
    if (d.next != NONE)
        delims[d.next].prev = d.prev;
    else
        last_delim = d.prev;
    d.prev = d.next = NONE;
}

void InlineParser::Impl::remove_delimiters_between(std::size_t from, std::size_t to) {
    std::int32_t d = last_delim;
    while (d != NONE && delims[d].pos >= from) {
        std::int32_t prev = delims[d].prev;
        if (delims[d].pos < to)
            remove_delimiter(d);
        d = prev;
    }
}

void InlineParser::Impl::handle_delimiter_run(std::size_t at) {
    auto ch = static_cast<unsigned char>(text[at]);
    std::size_t end = at;
    while (end < text.size() && text[end] == static_cast<char>(ch))
        ++end;
    Neighbours n = neighbours(text, at, end);
    Flanking f = flanking(ch, end - at, n, options.has(EXT_SUBSCRIPT));
    if (!f.can_open && !f.can_close) {
        // A run that can do neither stays inside the surrounding text.
        pos = end;
        return;
    }
    flush_text(at);
    if (!f.can_open && listed_openers[opener_slot(ch)] == 0) {
        // A closer finds its opener among the listed delimiters before it, and there is
        // none: it stays text, and needs no place in the list.
        push_item(ItemKind::Unmatched, at, end);
    } else {
        std::uint32_t item = push_item(ItemKind::Delimiter, at, end);
        push_delimiter(item, at, end - at, ch, f.can_open, f.can_close);
        if (is_super_or_subscript(ch, end - at, options.has(EXT_SUBSCRIPT))) {
            Delimiter& d = delims.back();
            d.spaces_before = count_spaces_before(at);
            d.after_word_character = is_word_character(n.has_prev, n.prev_space, n.prev_punct);
            d.before_word_character = is_word_character(n.has_next, n.next_space, n.next_punct);
        }
    }
    pos = end;
    text_start = end;
}

std::uint32_t InlineParser::Impl::count_spaces_before(std::size_t at) {
    const char* data = text.data();
    std::size_t i = spaces_counted_to;
    while (i < at) {
        // ASCII whitespace is counted sixteen bytes at a time up to the next lead byte of
        // another space separator (U+00A0, U+1680, U+2000 to U+205F, U+3000).
        const char* lead = find_byte_of<'\xC2', '\xE1', '\xE2', '\xE3'>(data + i, data + at);
        spaces_counted +=
            static_cast<std::uint32_t>(count_bytes_of<' ', '\t', '\n', '\f', '\r'>(data + i, lead));
        i = static_cast<std::size_t>(lead - data);
        if (i >= at)
            break;
        const DecodedChar c = character_at(text, i);
        spaces_counted += is_unicode_whitespace(c.code) ? 1 : 0;
        i += c.length;
    }
    spaces_counted_to = i;
    return spaces_counted;
}

void InlineParser::Impl::handle_quote(std::size_t at) {
    auto ch = static_cast<unsigned char>(text[at]);
    Neighbours n = neighbours(text, at, at + 1);
    // After "]" or ")" a single quote is an apostrophe, never an opener.
    bool after_bracket = ch == '\'' && n.has_prev && (n.prev == ']' || n.prev == ')');
    bool can_open =
        n.has_next && !n.next_space && (n.prev_space || (n.prev_punct && !after_bracket));
    bool can_close = n.has_prev && !n.prev_space && (n.next_space || n.next_punct);
    flush_text(at);
    if (!can_open && !can_close) {
        // A quote that can neither open nor close, such as the apostrophe inside a word
        // (l'épée), pairs with nothing and changes no pairing around it: its mark is known
        // now, the one the emphasis pass would give it.
        push_item(ItemKind::Quote, at, at + 1, ch == '\'' ? RIGHT_SINGLE : LEFT_DOUBLE);
        pos = at + 1;
        text_start = pos;
        return;
    }
    std::uint32_t item = push_item(ItemKind::Delimiter, at, at + 1);
    push_delimiter(item, at, 1, ch, can_open, can_close);
    pos = at + 1;
    text_start = pos;
}

void InlineParser::Impl::process_emphasis(std::size_t bottom) {
    std::int32_t closer = NONE;
    for (std::int32_t d = last_delim; d != NONE && delims[d].pos >= bottom; d = delims[d].prev)
        closer = d;

    std::array<std::size_t, BOTTOM_SLOTS> openers_bottom;
    openers_bottom.fill(bottom);
    // Smart quotes: the pending single-quote opener (an item) and whether a double quote
    // is open. Each call (a link's text, or the rest of the leaf) has its own state.
    std::int32_t single_open = NONE;
    bool double_open = false;

    auto set_text = [this](std::uint32_t item, std::uint32_t quote) {
        items[item].kind = ItemKind::Quote;
        items[item].payload = quote;
    };

    while (closer != NONE) {
        Delimiter& c = delims[closer];
        if (is_quote(c.ch)) {
            if (c.ch == '\'') {
                if (c.can_close && single_open != NONE) {
                    set_text(static_cast<std::uint32_t>(single_open), LEFT_SINGLE);
                    single_open = NONE;
                } else if (c.can_open) {
                    single_open = static_cast<std::int32_t>(c.item);
                }
                set_text(c.item, RIGHT_SINGLE);
            } else if (c.can_close && double_open) {
                double_open = false;
                set_text(c.item, RIGHT_DOUBLE);
            } else {
                if (c.can_open && !double_open)
                    double_open = true;
                set_text(c.item, LEFT_DOUBLE);
            }
            std::int32_t next = c.next;
            remove_delimiter(closer);
            closer = next;
            continue;
        }
        int slot = c.can_close ? bottom_slot(c) : -1;
        if (slot < 0) {
            closer = c.next;
            continue;
        }
        std::int32_t opener = c.prev;
        bool found = false;
        while (opener != NONE && delims[opener].pos >= openers_bottom[slot]) {
            const Delimiter& o = delims[opener];
            if (o.can_open && o.ch == c.ch &&
                (c.ch == '~' || c.ch == '=' ? o.length == c.length : rule_of_three_allows(o, c))) {
                if (!holds_whitespace_inside_a_word(o, c)) {
                    found = true;
                    break;
                }
                // Every opener further back holds that whitespace too.
                if (c.before_word_character)
                    break;
            }
            opener = o.prev;
        }
        if (!found) {
            openers_bottom[slot] = c.pos;
            std::int32_t next = c.next;
            if (!c.can_open)
                remove_delimiter(closer);
            closer = next;
            continue;
        }

        Delimiter& o = delims[opener];
        std::uint32_t used;
        Element element;
        if (c.ch == '~') {
            used = c.length;
            element = c.length == 1 && options.has(EXT_SUBSCRIPT) ? Element::Subscript
                                                                  : Element::Strikethrough;
        } else if (c.ch == '=') {
            used = c.length;
            element = Element::Highlight;
        } else {
            used = o.remaining >= 2 && c.remaining >= 2 ? 2 : 1;
            if (c.ch == '^')
                element = Element::Superscript;
            else
                element = used == 2 ? Element::Strong : Element::Emphasis;
        }
        Match match;
        match.element = element;
        match.used = static_cast<std::uint8_t>(used);
        match.next_open = o.open_head;
        matches.push_back(match);
        auto match_index = static_cast<std::int32_t>(matches.size() - 1);
        o.open_head = match_index;
        if (c.close_tail == NONE)
            c.close_head = match_index;
        else
            matches[c.close_tail].next_close = match_index;
        c.close_tail = match_index;
        o.remaining -= used;
        c.remaining -= used;

        // Delimiters between the pair can no longer pair with anything outside it.
        for (std::int32_t d = o.next; d != closer;) {
            std::int32_t next = delims[d].next;
            remove_delimiter(d);
            d = next;
        }
        if (delims[opener].remaining == 0)
            remove_delimiter(opener);
        if (delims[closer].remaining == 0) {
            std::int32_t next = delims[closer].next;
            remove_delimiter(closer);
            closer = next;
        }
    }
    while (last_delim != NONE && delims[last_delim].pos >= bottom)
        remove_delimiter(last_delim);
}

}  // namespace skelda
