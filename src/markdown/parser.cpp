// Placeholder until the block phase lands: no events.
#include "markdown/parser.hpp"

namespace skelda {

struct MarkdownParser::Impl {};

MarkdownParser::MarkdownParser(std::string_view, MarkdownOptions)
    : impl_(std::make_unique<Impl>()) {}
MarkdownParser::~MarkdownParser() = default;
MarkdownParser::MarkdownParser(MarkdownParser&&) noexcept = default;
MarkdownParser& MarkdownParser::operator=(MarkdownParser&&) noexcept = default;

bool MarkdownParser::next(MdEvent&) { return false; }

MarkdownParser parse_markdown(std::string_view text, MarkdownOptions options) {
    return MarkdownParser(text, options);
}

}  // namespace skelda
