// Events of the Markdown engine made by hand, and a source that hands out a list of them, for
// the tests of the engine's writer and of the filters between parser and writer. Needs the
// engine (skelda_markdown) in the test program.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/event.hpp"

namespace skelda::testing {

// Hands out a recorded list of events.
class VectorSource final : public EventSource {
  public:
    explicit VectorSource(std::vector<MdEvent> events) : events_(std::move(events)) {}
    bool next(MdEvent& event) override {
        if (position_ == events_.size())
            return false;
        event = events_[position_++];
        return true;
    }

  private:
    std::vector<MdEvent> events_;
    std::size_t position_ = 0;
};

inline MdEvent open(Element element, ElementData data = {}) {
    return MdEvent::open(element, data);
}
inline MdEvent close(Element element, ElementData data = {}) {
    return MdEvent::close(element, data);
}
inline MdEvent text(std::string_view value) {
    return MdEvent::of(EventKind::Text, value);
}
inline MdEvent code_span(std::string_view value) {
    return MdEvent::of(EventKind::CodeSpan, value);
}
inline MdEvent raw_html(std::string_view value) {
    return MdEvent::of(EventKind::RawHtml, value);
}
inline MdEvent footnote_ref(std::string_view label) {
    return MdEvent::of(EventKind::FootnoteRef, label);
}
inline MdEvent link(LinkKind kind, std::string_view target, std::string_view title = {}) {
    return open(Element::Link, LinkData{kind, target, title, {}});
}
inline MdEvent image(LinkKind kind, std::string_view target, std::string_view title = {}) {
    return open(Element::Image, LinkData{kind, target, title, {}});
}
inline MdEvent heading(int level) {
    return open(Element::Heading, HeadingData{level, {}, false, {}, {}});
}
inline MdEvent end_heading(int level) {
    return close(Element::Heading, HeadingData{level, {}, false, {}, {}});
}

inline const MdEvent P = open(Element::Paragraph);
inline const MdEvent END_P = close(Element::Paragraph);

}  // namespace skelda::testing
