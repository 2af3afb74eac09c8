// The filter between the Markdown parser and the HTML writer for a note body: it turns the
// notes' conventions into the site's HTML, one event out for each event in.
//
// - the text "{HIDE}" hides everything after it;
// - headings become RawHtml through the Heading template and are collected as TocEntry;
// - footnote definitions and every text that holds a tag are blanked;
// - wiki links become popover links when the target's page exists in the output
//   directory, otherwise a red "Fichier non créé : " line goes to the console;
// - wiki images with a numeric display text become sized images (wiki_image_html);
// - inline images with a title become Figures ("alt|size" in the description);
// - footnote references found in the given list become Sidenotes, and print a line.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"
#include "markdown/parser.hpp"
#include "parse/known_pages.hpp"
#include "parse/tag_matcher.hpp"
#include "template/template.hpp"

namespace skelda {

// A side note offered for footnote references: the label and its definition text.
struct FootnoteEntry {
    std::string label;
    std::string definition;
};

// The HTML of a wiki image with display text: an unquoted image element whose width is the
// display text when that is a decimal integer fitting in 32 signed bits (optional sign,
// leading zeros kept), otherwise the empty text.
std::string wiki_image_html(std::string_view target, std::string_view display_text);

// What the rewriters of one build share instead of making their own: the tag pattern,
// compiled once for the whole build, and what the build knows of the pages in its output
// directory, which the rewriters complete with what the directory answers. Both must
// outlive the rewriters.
struct RewriteContext {
    const TagMatcher& tag_matcher;
    KnownPages& known_pages;
};

class EventRewriter final : public EventSource {
  public:
    // Over parse_markdown(markdown); the text must outlive the rewriter, since the events
    // are views into it. `headings` receives one entry per heading, in document order, and
    // must outlive the rewriter, as must `footnotes`, `console` and the context.
    // `output_dir` is where the pages of wiki-link targets are looked for: a target's page
    // exists when output_dir + "/" + target + ".html" opens for reading; the context's known
    // pages answer first, and the directory's answers join them, so each page is looked for
    // once. Pages lie directly in that directory, so a target holding "/" (or a NUL byte)
    // never has one. Without a context the rewriter compiles its own tag pattern and keeps
    // its own known pages.
    EventRewriter(std::string_view markdown, std::vector<TocEntry>& headings,
                  const std::vector<FootnoteEntry>& footnotes, std::string output_dir,
                  std::ostream& console, const RewriteContext* context = nullptr);

    // Over any event source (a recorded sequence in tests); `events` must outlive the
    // rewriter.
    EventRewriter(EventSource& events, std::vector<TocEntry>& headings,
                  const std::vector<FootnoteEntry>& footnotes, std::string output_dir,
                  std::ostream& console, const RewriteContext* context = nullptr);

    // The rewriter keeps views into the text and a reference to the footnote list: neither
    // may be a temporary.
    EventRewriter(std::string&&, std::vector<TocEntry>&, const std::vector<FootnoteEntry>&,
                  std::string, std::ostream&, const RewriteContext* = nullptr) = delete;
    EventRewriter(std::string_view, std::vector<TocEntry>&, std::vector<FootnoteEntry>&&,
                  std::string, std::ostream&, const RewriteContext* = nullptr) = delete;
    EventRewriter(EventSource&, std::vector<TocEntry>&, std::vector<FootnoteEntry>&&, std::string,
                  std::ostream&, const RewriteContext* = nullptr) = delete;

    // The parser holds views into the text, so the rewriter stays where it is made.
    EventRewriter(const EventRewriter&) = delete;
    EventRewriter& operator=(const EventRewriter&) = delete;

    // Pulls exactly one event from the source and stores its rewritten form. Texts of the
    // returned event stay valid until the next call.
    bool next(MdEvent& event) override;

  private:
    void rewrite_text(MdEvent& event);
    void rewrite_wiki_link(MdEvent& event);
    bool page_exists(std::string_view target);
    void close_figure(MdEvent& event);
    MdEvent& raw_html(MdEvent& event, std::string html);

    std::optional<MarkdownParser> parser_;
    EventSource* events_;
    std::optional<TagMatcher> own_tag_matcher_;  // only without a context
    const TagMatcher* tag_matcher_;
    std::optional<KnownPages> own_known_pages_;  // only without a context
    KnownPages* known_pages_;
    std::vector<TocEntry>& headings_;
    const std::vector<FootnoteEntry>& footnotes_;
    std::string output_dir_;
    std::ostream& console_;

    std::string returned_;   // storage of the last returned text that the rewriter built
    std::string page_path_;  // the last page looked for in the output directory

    bool hidden_ = false;
    bool in_heading_ = false;
    std::string heading_text_;
    std::string heading_level_;
    bool in_footnote_definition_ = false;
    bool in_wiki_image_ = false;
    std::string wiki_image_target_;
    std::string wiki_image_text_;
    bool in_figure_ = false;
    std::string figure_alt_text_;
    std::string figure_url_;
    std::string figure_title_;
    std::string figure_alt_;
    std::string figure_size_;
};

}  // namespace skelda
