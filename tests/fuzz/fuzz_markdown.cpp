// libFuzzer target for the Markdown engine: the first byte chooses the extensions, the rest
// is the text. Beyond "no crash, no hang, no sanitizer report" it checks what must hold for
// every input: elements close in the order they opened, the writer's own tags balance, and
// valid UTF-8 in gives valid UTF-8 out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"

namespace {

using namespace skelda;
using namespace skelda::fuzz;

// Hands the parser's events on, checking their nesting, with raw HTML blanked so that every
// tag in the output is one the writer made.
class CheckedEvents final : public EventSource {
  public:
    explicit CheckedEvents(EventSource& inner) : inner_(inner) {}

    bool next(MdEvent& event) override {
        if (!inner_.next(event)) {
            fuzz_check(open_.empty(), "an element was never closed");
            return false;
        }
        if (event.kind == EventKind::Open) {
            open_.push_back(event.element);
        } else if (event.kind == EventKind::Close) {
            fuzz_check(!open_.empty() && open_.back() == event.element,
                       "a Close does not match the innermost Open");
            open_.pop_back();
        } else if (event.kind == EventKind::RawHtml || event.kind == EventKind::RawInlineHtml) {
            event.text = {};
        }
        return true;
    }

  private:
    EventSource& inner_;
    std::vector<Element> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    MarkdownOptions options = fuzz_options(data[0]);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    MarkdownParser parser = parse_markdown(text, options);
    CheckedEvents events(parser);
    std::string html;
    write_html(events, html);

    fuzz_check(writer_tags_balance(html), "the writer produced unbalanced tags");
    if (is_valid_utf8(text))
        fuzz_check(is_valid_utf8(html), "valid UTF-8 in, invalid out");
    return 0;
}
