// The parser: the block phase runs over the whole text when the parser is made (link
// reference definitions may follow their use), then the event walker delivers the events
// one pull at a time, running the inline phase leaf by leaf.
#include "markdown/parser.hpp"

#include <cstring>
#include <string>

#include "markdown/detail/admonitions.hpp"
#include "markdown/detail/block_events.hpp"
#include "markdown/detail/block_parser.hpp"
#include "markdown/detail/block_tree.hpp"
#include "markdown/detail/comments.hpp"
#include "markdown/detail/inline_parser.hpp"
#include "markdown/detail/link_reference.hpp"
#include "markdown/detail/text_arena.hpp"

namespace skelda {

namespace {

// The text with every NUL byte replaced by U+FFFD, which a page must never carry raw.
std::string replace_nul(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\0') {
            out.append("\xEF\xBF\xBD");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The text the block phase reads: `source` without its comments and with its admonition
// blocks rewritten, when the options ask for them and the text holds any; then it lies in
// `owned`.
std::string_view prepared_text(std::string_view source, MarkdownOptions options,
                               std::string& owned) {
    std::string_view text = source;
    std::string step;
    if (options.has(EXT_COMMENTS) && remove_comments(text, step)) {
        owned.swap(step);
        text = owned;
    }
    if (options.has(EXT_ADMONITIONS) && admonitions_as_callouts(text, step)) {
        owned.swap(step);
        text = owned;
    }
    return text;
}

}  // namespace

struct MarkdownParser::Impl {
    Impl(std::string_view source, MarkdownOptions options)
        : text(prepared_text(source, options, owned)),
          inlines(options, references, inline_arena),
          walker(tree, inlines) {
        // NUL bytes are rare: the block phase stops at the first one, and only then is
        // the text copied without them.
        if (!build_block_tree(text, options, references, arena, tree)) {
            owned = replace_nul(text);
            text = owned;
            tree = BlockTree{};
            references = ReferenceMap{};
            arena.clear();
            build_block_tree(text, options, references, arena, tree);
        }
        inlines.set_document_length(text.size());
    }

    std::string owned;  // the text read, when it is not the caller's
    std::string_view text;
    TextArena arena;         // texts of the block phase, for the whole document
    TextArena inline_arena;  // texts of the inline phase, for one leaf
    ReferenceMap references;
    BlockTree tree;
    InlineParser inlines;
    BlockEventWalker walker;
};

MarkdownParser::MarkdownParser(std::string_view text, MarkdownOptions options)
    : impl_(std::make_unique<Impl>(text, options)) {}
MarkdownParser::~MarkdownParser() = default;
MarkdownParser::MarkdownParser(MarkdownParser&&) noexcept = default;
MarkdownParser& MarkdownParser::operator=(MarkdownParser&&) noexcept = default;

bool MarkdownParser::next(MdEvent& event) {
    return impl_->walker.next(event);
}

MarkdownParser parse_markdown(std::string_view text, MarkdownOptions options) {
    return MarkdownParser(text, options);
}

}  // namespace skelda
