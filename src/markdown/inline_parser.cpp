// Placeholder until the inline phase lands: each line becomes one Text event.
#include "markdown/inline_parser.hpp"

namespace skelda {

struct InlineParser::Impl {};

InlineParser::InlineParser(MarkdownOptions, const ReferenceMap&, TextArena&)
    : impl_(std::make_unique<Impl>()) {}
InlineParser::~InlineParser() = default;

void InlineParser::parse(std::span<const std::string_view> lines, std::vector<MdEvent>& out,
                         const InlineContext&) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back(MdEvent::of(EventKind::SoftBreak));
        out.push_back(MdEvent::of(EventKind::Text, lines[i]));
    }
}

}  // namespace skelda
