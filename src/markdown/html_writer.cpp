// Placeholder until the writer lands: text only.
#include "markdown/html_writer.hpp"

namespace skelda {

void write_html(EventSource& events, std::string& out) {
    MdEvent event;
    while (events.next(event)) {
        if (event.kind == EventKind::Text) escape_text(event.text, out);
    }
}

void escape_text(std::string_view text, std::string& out) { out.append(text); }
void escape_attribute(std::string_view text, std::string& out) { out.append(text); }
void escape_url(std::string_view text, std::string& out) { out.append(text); }

}  // namespace skelda
