// A note's body and the notes it embeds: `![[Note]]`, `![[Note#Heading]]` and
// `![[Note#^id]]` in a note of the obsidian style show the other note's published body, or
// that heading's section, or that block, rendered by the same road as a page, inside the
// page that embeds it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/parser.hpp"
#include "notejdr/post.hpp"
#include "parse/event_rewriter.hpp"

namespace skelda {

// How deep embeds nest: a note embedded into a note embedded into … four times at most.
inline constexpr int MAX_EMBED_DEPTH = 4;

// The notes being embedded into one another, from the page's own note (depth 0) inward.
// Each link lives on the stack of the rendering that embeds the next note.
struct EmbedChain {
    const EmbedChain* outer;
    std::string_view note_path;
    int depth;

    // Whether the note at `path` is one of the chain's.
    bool holds(std::string_view path) const;
};

// The parser's events, each shown to a tag scan on its way through, up to the game
// master's tag: a note that has it gives no page, so the rest is not rendered.
class ScannedParser final : public EventSource {
  public:
    ScannedParser(MarkdownParser parser, TagScan& scan) : parser_(std::move(parser)), scan_(scan) {}
    bool next(MdEvent& event) override {
        if (scan_.saw_game_master_tag() || !parser_.next(event))
            return false;
        scan_.see(event);
        return true;
    }

  private:
    MarkdownParser parser_;
    TagScan& scan_;
};

// Appends to `body` the HTML of `events` through the event rewriting, the note embeds seen
// from `chain` (in the obsidian style, when the context can find notes to embed).
void write_body(const BuildContext& context, const TagMatcher& tag_matcher, const EmbedChain& chain,
                EventSource& events, std::vector<TocEntry>& headings, std::ostream& console,
                std::string& body);

// The embeds of the note at the inner end of a chain. A target that names no published note,
// or a note that turns out to be the game master's, gives nothing but the red line of a
// missing page; a loop, an embed deeper than MAX_EMBED_DEPTH, and a heading or a block id
// ("#^id") the note does not have (or has only after its hide marker) give the link only.
// Otherwise: the note read again from its file and rendered as its page would be (its
// console lines left out: its own page prints them), inside <blockquote class="embed">,
// after a link to it. Renders one embedded note at a time per depth.
class NoteEmbedder final : public NoteEmbeds {
  public:
    // `context` and `chain` must outlive the embedder.
    NoteEmbedder(const BuildContext& context, const EmbedChain& chain)
        : context_(context), chain_(chain) {}
    std::string embed_html(std::string_view target, std::ostream& console) const override;
    bool names_a_note(std::string_view target) const override;

  private:
    const BuildContext& context_;
    const EmbedChain& chain_;
};

}  // namespace skelda
