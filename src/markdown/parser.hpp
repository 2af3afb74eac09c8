// The Markdown parser: a pull sequence of events over one text.
#pragma once

#include <memory>
#include <string_view>

#include "markdown/event.hpp"
#include "markdown/options.hpp"

namespace skelda {

class MarkdownParser final : public EventSource {
  public:
    // `text` must outlive the parser: events hold views into it.
    MarkdownParser(std::string_view text, MarkdownOptions options);
    ~MarkdownParser() override;
    MarkdownParser(MarkdownParser&&) noexcept;
    MarkdownParser& operator=(MarkdownParser&&) noexcept;

    bool next(MdEvent& event) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The events of `text` in the given dialect (the site's own by default).
MarkdownParser parse_markdown(std::string_view text, MarkdownOptions options = MARKDOWN_OPTIONS);

}  // namespace skelda
