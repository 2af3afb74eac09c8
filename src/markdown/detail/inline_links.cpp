// Brackets: inline links and images, the three reference forms, footnote references and
// wiki links. A "]" is resolved as soon as it is met, against the innermost open bracket,
// as CommonMark's link algorithm does.
#include <algorithm>
#include <cstring>

#include "markdown/detail/inline_impl.hpp"
#include "markdown/detail/inline_link_syntax.hpp"
#include "markdown/detail/unescape.hpp"

namespace skelda {

namespace {

// Reference links may expand to at most this many bytes of destinations and titles per
// document, or the document's length if larger: a short text that uses one long
// definition many times would otherwise produce output quadratic in its size. Past the
// budget a reference stays literal text.
constexpr std::size_t MIN_EXPANSION_BUDGET = 100'000;

bool is_blank_or_line_end(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

struct InlineTail {
    std::size_t end = NO_MATCH;
    TextRange destination;
    TextRange title;
    bool has_title = false;
};

// "(destination "title")" starting at `pos` (text[pos] == '(').
InlineTail scan_inline_tail(std::string_view text, std::size_t pos) {
    InlineTail tail;
    std::size_t i = skip_spaces_and_line_end(text, pos + 1);
    if (i < text.size() && text[i] == ')') {
        tail.end = i + 1;
        return tail;
    }
    std::size_t after = scan_link_destination(text, i, tail.destination);
    if (after == NO_MATCH)
        return tail;
    std::size_t j = skip_spaces_and_line_end(text, after);
    if (j < text.size() && text[j] == ')') {
        tail.end = j + 1;
        return tail;
    }
    if (j == after)
        return tail;  // a title must be separated from the destination
    std::size_t title_end = scan_link_title(text, j, tail.title);
    if (title_end == NO_MATCH)
        return tail;
    std::size_t k = skip_spaces_and_line_end(text, title_end);
    if (k < text.size() && text[k] == ')') {
        tail.has_title = true;
        tail.end = k + 1;
    }
    return tail;
}

}  // namespace

bool InlineParser::Impl::bracket_active(std::size_t index) const {
    if (index < all_floor)
        return false;
    return brackets[index].image || index >= link_floor;
}

void InlineParser::Impl::pop_bracket() {
    brackets.pop_back();
    link_floor = std::min(link_floor, brackets.size());
    all_floor = std::min(all_floor, brackets.size());
}

void InlineParser::Impl::handle_open_bracket(std::size_t at, bool image) {
    flush_text(at);
    std::size_t end = at + (image ? 2 : 1);
    BracketEntry entry;
    entry.item = push_item(ItemKind::Bracket, at, end);
    entry.pos = static_cast<std::uint32_t>(end - 1);
    entry.image = image;
    if (!brackets.empty()) {
        const BracketEntry& below = brackets.back();
        entry.wiki_pair = below.pos + 1 == entry.pos ? static_cast<std::int32_t>(brackets.size())
                                                     : below.wiki_pair;
    }
    brackets.push_back(entry);
    last_bracket_char = end;
    pos = end;
    text_start = end;
}

const LinkReference* InlineParser::Impl::lookup_reference(std::string_view label) {
    if (references.empty() || !has_non_blank(label))
        return nullptr;
    const LinkReference* reference = references.find(label);
    if (reference == nullptr)
        return nullptr;
    std::size_t length = document_length != 0 ? document_length : leaf_bytes_seen;
    std::size_t budget = std::max(length, MIN_EXPANSION_BUDGET);
    std::size_t cost = reference->destination.size() + reference->title.size();
    if (expansion_used + cost > budget)
        return nullptr;
    expansion_used += cost;
    return reference;
}

void InlineParser::Impl::form_link(LinkKind kind, std::string_view target, std::string_view title,
                                   std::string_view identifier, std::size_t end) {
    BracketEntry opener = brackets.back();
    LinkData data;
    data.kind = kind;
    data.target = target;
    data.title = title;
    data.identifier = identifier;
    Element element = opener.image ? Element::Image : Element::Link;
    links.push_back(data);
    auto link = static_cast<std::uint32_t>(links.size() - 1);
    Item& open = items[opener.item];
    open.kind = ItemKind::Open;
    open.element = element;
    open.payload = link;
    process_emphasis(opener.pos);
    push_link(ItemKind::Close, element, link);
    pop_bracket();
    // No link inside a link: the brackets still open can no longer form links.
    if (!opener.image)
        link_floor = brackets.size();
    pos = end;
    text_start = end;
}

void InlineParser::Impl::handle_close_bracket(std::size_t at) {
    flush_text(at);
    pos = at;
    if (options.has(EXT_WIKILINKS) && at + 1 < text.size() && text[at + 1] == ']' &&
        try_wiki_link(at))
        return;
    std::size_t previous_bracket_char = last_bracket_char;
    last_bracket_char = at + 1;
    if (brackets.empty()) {
        own_text(at, at + 1);
        return;
    }
    if (!bracket_active(brackets.size() - 1)) {
        pop_bracket();
        own_text(at, at + 1);
        return;
    }
    const BracketEntry opener = brackets.back();
    std::size_t inner_begin = opener.pos + 1;
    // The link text can serve as a label when it holds no bracket and is short enough.
    bool text_is_label =
        previous_bracket_char <= opener.pos + 1 && at - inner_begin <= MAX_LINK_LABEL_LENGTH;
    bool footnote_candidate =
        options.has(EXT_FOOTNOTES) && inner_begin < text.size() && text[inner_begin] == '^';

    if (at + 1 < text.size() && text[at + 1] == '(') {
        InlineTail tail = scan_inline_tail(text, at + 1);
        if (tail.end != NO_MATCH) {
            std::string_view destination =
                unescape(stable(tail.destination.begin, tail.destination.end), arena);
            std::string_view title = tail.has_title
                                         ? unescape(stable(tail.title.begin, tail.title.end), arena)
                                         : std::string_view();
            form_link(LinkKind::Inline, destination, title, {}, tail.end);
            return;
        }
    }

    TextRange label;
    std::size_t label_end = scan_link_label(text, at + 1, label);
    // With footnotes, "[text][^x]" is the link "[text]" followed by a footnote reference:
    // a bracket starting with "^" is never a reference label.
    if (label_end != NO_MATCH && options.has(EXT_FOOTNOTES) && label.end > label.begin &&
        text[label.begin] == '^')
        label_end = NO_MATCH;
    bool full_label = label_end != NO_MATCH && label.end > label.begin;
    bool collapsed = label_end != NO_MATCH && label.end == label.begin;
    if (full_label) {
        std::string_view raw = text.substr(label.begin, label.end - label.begin);
        if (const LinkReference* reference = lookup_reference(raw)) {
            form_link(LinkKind::Reference, reference->destination, reference->title,
                      stable(label.begin, label.end), label_end);
            return;
        }
        // [^x][ref] with an undefined ref is plain text, not a footnote reference.
        pop_bracket();
        own_text(at, at + 1);
        return;
    }
    if (text_is_label) {
        std::string_view raw = text.substr(inner_begin, at - inner_begin);
        if (const LinkReference* reference = lookup_reference(raw)) {
            form_link(collapsed ? LinkKind::Collapsed : LinkKind::Shortcut, reference->destination,
                      reference->title, stable(inner_begin, at), collapsed ? label_end : at + 1);
            return;
        }
    }
    if (footnote_candidate && try_footnote(at))
        return;
    pop_bracket();
    own_text(at, at + 1);
}

bool InlineParser::Impl::try_footnote(std::size_t at) {
    const BracketEntry opener = brackets.back();
    std::size_t begin = opener.pos + 2;  // after "[^"
    if (at <= begin || at - begin > MAX_FOOTNOTE_LABEL_LENGTH)
        return false;
    std::size_t line_ends = 0;
    bool non_blank = false;
    for (std::size_t i = begin; i < at; ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < at) {
            ++i;  // an escaped bracket is kept with its backslash
            non_blank = true;
            continue;
        }
        if (c == '[' || c == ']')
            return false;
        if (c == '\n' && ++line_ends > 1)
            return false;
        if (!is_blank_or_line_end(c))
            non_blank = true;
    }
    if (!non_blank)
        return false;

    // Each run of blanks and line ends becomes one space; both ends are trimmed.
    std::size_t first = begin;
    std::size_t last = at;
    while (is_blank_or_line_end(text[first]))
        ++first;
    while (is_blank_or_line_end(text[last - 1]))
        --last;
    bool plain = true;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] == '\n' || text[i] == '\t' ||
            (text[i] == ' ' && is_blank_or_line_end(text[i + 1]))) {
            plain = false;
            break;
        }
    }
    std::string_view label;
    if (plain) {
        label = stable(first, last);
    } else {
        scratch.clear();
        for (std::size_t i = first; i < last; ++i) {
            if (is_blank_or_line_end(text[i])) {
                if (scratch.empty() || scratch.back() != ' ')
                    scratch.push_back(' ');
            } else {
                scratch.push_back(text[i]);
            }
        }
        label = arena.store(scratch);
    }

    // The label is raw: drop whatever the scan made of it.
    items.shrink_to(opener.item + 1);
    remove_delimiters_between(opener.pos, at);
    pop_bracket();
    pos = opener.pos;
    if (opener.image) {
        // "![^x]" is the text "!" followed by the reference.
        Item& bang = items[opener.item];
        bang.kind = ItemKind::Text;
        bang.end = bang.begin + 1;
        push_with_text(ItemKind::FootnoteRef, label);
    } else {
        texts.push_back(label);
        items[opener.item].kind = ItemKind::FootnoteRef;
        items[opener.item].payload = static_cast<std::uint32_t>(texts.size() - 1);
    }
    // A footnote reference inside a link's text prevents that link.
    link_floor = brackets.size();
    pos = at + 1;
    text_start = pos;
    return true;
}

// Whether an image formed after item `after` opens before `pipe` and closes after it. It
// was formed first, as a link in the display text would be, and the wiki link gives way:
// its target would take the image's start and leave its end in the display.
bool InlineParser::Impl::image_spans_pipe(std::size_t after, std::size_t pipe) const {
    std::int64_t open_images = 0;
    for (std::size_t i = after + 1; i < items.size() && items[i].begin < pipe; ++i) {
        if (items[i].kind == ItemKind::Open)
            ++open_images;
        else if (items[i].kind == ItemKind::Close)
            --open_images;
    }
    return open_images != 0;
}

bool InlineParser::Impl::try_wiki_link(std::size_t at) {
    if (brackets.empty())
        return false;
    std::int32_t second_index = brackets.back().wiki_pair;
    if (second_index < 1)
        return false;
    auto second_at = static_cast<std::size_t>(second_index);
    if (!bracket_active(second_at) || !bracket_active(second_at - 1))
        return false;
    const BracketEntry second = brackets[second_at];
    const BracketEntry first = brackets[second_at - 1];
    // A wiki link does not span lines.
    if (std::memchr(text.data() + second.pos, '\n', at - second.pos) != nullptr)
        return false;
    std::size_t target_begin = second.pos + 1;
    std::size_t pipe = text.substr(target_begin, at - target_begin).find('|');
    std::size_t target_end = pipe == std::string_view::npos ? at : target_begin + pipe;
    if (target_end == target_begin)
        return false;
    if (pipe != std::string_view::npos && image_spans_pipe(second.item, target_end))
        return false;

    LinkData data;
    data.kind = pipe == std::string_view::npos ? LinkKind::WikiLink : LinkKind::WikiLinkWithDisplay;
    data.target = stable(target_begin, target_end);
    Element element = first.image ? Element::Image : Element::Link;
    links.push_back(data);
    auto link = static_cast<std::uint32_t>(links.size() - 1);
    Item& open = items[first.item];
    open.kind = ItemKind::Open;
    open.element = element;
    open.payload = link;
    items[second.item].kind = ItemKind::Removed;

    if (pipe == std::string_view::npos) {
        // Without display text the target itself is the content, raw.
        items.shrink_to(second.item + 1);
        remove_delimiters_between(target_begin, at);
        push_item(ItemKind::Text, target_begin, at);
    } else {
        std::size_t display_begin = target_end + 1;
        for (std::size_t i = second.item + 1; i < items.size(); ++i) {
            Item& item = items[i];
            if (item.begin >= display_begin)
                break;
            if (item.kind == ItemKind::Text && item.end > display_begin)
                item.begin = static_cast<std::uint32_t>(display_begin);
            else
                item.kind = ItemKind::Removed;
        }
        remove_delimiters_between(target_begin, display_begin);
        process_emphasis(display_begin);
    }
    pos = at;
    push_link(ItemKind::Close, element, link);
    while (brackets.size() > second_at - 1)
        pop_bracket();
    // Neither a link nor an image can enclose a wiki link.
    link_floor = all_floor = brackets.size();
    pos = at + 2;
    text_start = pos;
    last_bracket_char = at + 2;
    return true;
}

}  // namespace skelda
