// The section of a note under one of its headings, for `![[Note#Heading]]`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/event.hpp"
#include "markdown/options.hpp"

namespace skelda {

// A section as the headings that are not inside another block count them, from 1: its
// heading, and the first heading after it of the same level or above (0: none, the note's
// end).
struct SectionBounds {
    std::size_t first_heading = 0;
    std::size_t end_heading = 0;
    std::string heading_text = {};  // as the note writes it
};

// The section of the first such heading whose text is `heading`, without regard to case
// and to blanks around; nothing when no heading before the note's hide marker has it.
std::optional<SectionBounds> find_section(std::string_view markdown, MarkdownOptions options,
                                          std::string_view heading);

// The events of one section of a note, from the heading's open up to the next heading
// that ends it; a hide marker ends them too (what follows it is never shown).
class SectionEvents final : public EventSource {
  public:
    // `events` must outlive the filter.
    SectionEvents(EventSource& events, SectionBounds bounds) : events_(events), bounds_(bounds) {}
    bool next(MdEvent& event) override;

  private:
    EventSource& events_;
    SectionBounds bounds_;
    std::size_t headings_ = 0;  // the headings not inside another block seen so far
    int depth_ = 0;             // elements open
    bool ended_ = false;
};

// The id that the Open event `open` gives its block ("^id", with its caret), or empty.
std::string_view block_id_of(const MdEvent& open);

// Whether the note holds a block whose id is `id` ("^id") before its hide marker.
bool has_block(std::string_view markdown, MarkdownOptions options, std::string_view id);

// The events of the block whose id is `id`, from its open to its close; a list item comes
// inside a list of its own. A hide marker ends them.
class BlockEvents final : public EventSource {
  public:
    // `events` must outlive the filter.
    BlockEvents(EventSource& events, std::string_view id) : events_(events), id_(id) {}
    bool next(MdEvent& event) override;

  private:
    enum class State { Before, Inside, ClosingList, Done };
    EventSource& events_;
    std::string_view id_;
    State state_ = State::Before;
    int depth_ = 0;  // elements open inside the block, the block's own included
    bool in_list_ = false;
    std::optional<MdEvent> pending_;  // the list item, after the list opened for it
};

}  // namespace skelda
