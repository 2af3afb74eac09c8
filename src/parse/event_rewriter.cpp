#include "parse/event_rewriter.hpp"

#include <ostream>

namespace skelda {

std::string wiki_image_html(std::string_view, std::string_view) {
    return {};
}

EventRewriter::EventRewriter(std::string markdown, std::vector<TocEntry>& headings,
                             const std::vector<FootnoteEntry>& footnotes, std::string output_dir,
                             std::ostream& console)
    : markdown_(std::move(markdown)),
      parser_(parse_markdown(markdown_)),
      events_(&*parser_),
      headings_(headings),
      footnotes_(footnotes),
      output_dir_(std::move(output_dir)),
      console_(console) {}

EventRewriter::EventRewriter(EventSource& events, std::vector<TocEntry>& headings,
                             const std::vector<FootnoteEntry>& footnotes, std::string output_dir,
                             std::ostream& console)
    : events_(&events),
      headings_(headings),
      footnotes_(footnotes),
      output_dir_(std::move(output_dir)),
      console_(console) {}

bool EventRewriter::next(MdEvent& event) {
    return events_->next(event);
}

}  // namespace skelda
