/*
 * Cuts a note's parser events down to one heading's section or to one block that has an id.
 * find_section reads the markdown once to turn a heading's text into ordinal numbers, and
 * SectionEvents counts headings the same way over its own run of events to let through what lies
 * between them, so both must start at the head of the same note, parsed with the same options.
 * Blocks need no numbers: has_block and BlockEvents compare each open's id directly. These four
 * readers stop at a Text event that is exactly the hide marker.
 */
#include "notejdr/note_section.hpp"

#include <string>
#include <variant>

#include "markdown/parser.hpp"
#include "parse/note_links.hpp"
#include "site/note_index.hpp"
#include "types/blanks.hpp"

namespace skelda {
namespace {

constexpr std::string_view HIDE_MARKER = "{HIDE}";

// A heading's text as find_section compares it: folded, without blanks around.
std::string heading_key(std::string_view text) {
    return fold_name(without_outer_blanks(text));
}

bool is_open_heading(const MdEvent& event) {
    return event.kind == EventKind::Open && event.element == Element::Heading;
}

// Follows how many elements are open around the events.
void follow_depth(const MdEvent& event, int& depth) {
    if (event.kind == EventKind::Open)
        ++depth;
    else if (event.kind == EventKind::Close)
        --depth;
}

}  // namespace

std::optional<SectionBounds> find_section(std::string_view markdown, MarkdownOptions options,
                                          std::string_view heading) {
    MarkdownParser events = parse_markdown(markdown, options);
    MdEvent event;
    int depth = 0;
    std::size_t headings = 0;
    std::optional<SectionBounds> found;
    int found_level = 0;
    bool in_heading = false;
    int level = 0;
    std::string text;
    // The heading as written in the link, read as the note's headings are ("L'élève" is the
    // heading "L’élève" once smart punctuation has curled its apostrophe).
    const std::string wanted = heading_key(heading_text_of(heading, options));
    while (events.next(event)) {
        if (event.kind == EventKind::Text && event.text == HIDE_MARKER)
            break;
        // Tested before follow_depth counts this event: the heading's own open would otherwise
        // raise the depth to 1 and no heading would pass. A heading in a block quote has depth 1
        // here and gets no number.
        if (is_open_heading(event) && depth == 0) {
            ++headings;
            level = event.heading().level;
            // In "# A, ## B, ### C, ## D, # E", the section of B (2, level 2) passes over C (level
            // 3) and ends at D, giving {2, 4}.
            if (found && level <= found_level) {
                found->end_heading = headings;
                return found;
            }
            // Once a heading has matched, no more text is gathered, so a later heading with the
            // same text cannot replace it.
            in_heading = !found;
            text.clear();
        } else if (in_heading && event.kind == EventKind::Text) {
            // Inline markup splits a heading into several texts: "Ce qu'il *sait*" is joined from
            // the pieces inside and outside the emphasis.
            text += event.text;
        } else if (in_heading && event.kind == EventKind::Close &&
                   event.element == Element::Heading) {
            in_heading = false;
            if (heading_key(text) == wanted) {
                found = SectionBounds{headings, 0, text};
                found_level = level;
            }
        }
        follow_depth(event, depth);
    }
    return found;
}

bool SectionEvents::next(MdEvent& event) {
    while (!ended_ && events_.next(event)) {
        if (event.kind == EventKind::Text && event.text == HIDE_MARKER)
            break;
        if (is_open_heading(event) && depth_ == 0) {
            ++headings_;
            // The count is at least 1 here, so an end_heading of 0 never matches and the section
            // runs to the note's end or its hide marker.
            if (headings_ == bounds_.end_heading)
                break;
        }
        follow_depth(event, depth_);
        if (headings_ >= bounds_.first_heading)
            return true;
    }
    // Remembered because the source may still hold events: another call would otherwise read on
    // past the marker or the ending heading.
    ended_ = true;
    return false;
}

std::string_view block_id_of(const MdEvent& open) {
    switch (open.element) {
        case Element::Paragraph:
        case Element::ListItem:
            if (const auto* id = std::get_if<BlockIdData>(&open.data))
                return id->block_id;
            return {};
        case Element::BlockQuote:
            return open.block_quote().block_id;
        case Element::CodeBlock:
            return open.code_block().block_id;
        case Element::List:
            return open.list().block_id;
        case Element::Table:
            return open.table().block_id;
        default:
            return {};
    }
}

bool has_block(std::string_view markdown, MarkdownOptions options, std::string_view id) {
    MarkdownParser events = parse_markdown(markdown, options);
    MdEvent event;
    while (events.next(event)) {
        if (event.kind == EventKind::Text && event.text == HIDE_MARKER)
            return false;
        if (event.kind == EventKind::Open && block_id_of(event) == id)
            return true;
    }
    return false;
}

bool BlockEvents::next(MdEvent& event) {
    if (pending_) {
        event = *pending_;
        pending_.reset();
        return true;
    }
    if (state_ == State::ClosingList) {
        state_ = State::Done;
        event = MdEvent::close(Element::List, ListData{});
        return true;
    }
    while (state_ != State::Done && events_.next(event)) {
        if (event.kind == EventKind::Text && event.text == HIDE_MARKER)
            break;
        if (state_ == State::Before) {
            if (event.kind != EventKind::Open || block_id_of(event) != id_)
                continue;
            state_ = State::Inside;
            // Counts the block's own open, which returns before follow_depth sees it.
            depth_ = 1;
            // A list item goes out as list open, item open, its content, item close, list close.
            // The item's open is saved before `event` is overwritten, and the added list stays out
            // of depth_, so the item's close still brings it to 0.
            if (event.element == Element::ListItem) {
                in_list_ = true;
                pending_ = event;
                event = MdEvent::open(Element::List, ListData{});
            }
            return true;
        }
        follow_depth(event, depth_);
        if (depth_ == 0)
            state_ = in_list_ ? State::ClosingList : State::Done;
        return true;
    }
    state_ = State::Done;
    return false;
}

}  // namespace skelda
