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

}  // namespace skelda
