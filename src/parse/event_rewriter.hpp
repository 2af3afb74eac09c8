// The filter between the Markdown parser and the HTML writer for a note body: it turns the
// notes' conventions into the site's HTML, one event out for each event in.
//
// - the text "{HIDE}" hides everything after it;
// - headings become RawHtml through the Heading template and are collected as TocEntry;
// - footnote definitions are blanked, and so is every text that holds a tag; in notes kept
//   in Obsidian (the tag matcher's style) the tags stay in place as tag links instead;
// - wiki links become popover links when the target's page is one of the site's pages
//   (see SitePages), otherwise a red "Fichier non créé : " line goes to the console;
// - wiki images with a numeric display text become sized images (wiki_image_html);
// - inline images with a title become Figures ("alt|size" in the description);
// - footnote references found in the given list become Sidenotes, and print a line;
// - in notes kept in Obsidian, query blocks and inline queries are left out, and embeds
//   `![[target]]` show the picture, link the file or embed the note (see NoteEmbeds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"
#include "parse/tag_matcher.hpp"
#include "site/attachment_names.hpp"
#include "site/note_index.hpp"
#include "site/site_pages.hpp"
#include "template/template.hpp"

namespace skelda {

// A side note offered for footnote references: the label and its definition text.
struct FootnoteEntry {
    std::string label;
    std::string definition;
};

// The HTML of a wiki image with display text: an unquoted image element whose width is the
// display text when that is a decimal integer fitting in 32 signed bits (optional sign,
// leading zeros kept), otherwise the empty text. The target is its source (an address, see
// append_name_href) and its title (text), written so that it cannot end the bare attributes.
std::string wiki_image_html(std::string_view target, std::string_view display_text);

// The notes that `![[Note]]` embeds into a page of the obsidian style, as seen from the note
// being rendered.
class NoteEmbeds {
  public:
    virtual ~NoteEmbeds() = default;
    // The HTML that stands for the embed of `target` (what stands between "![[" and "|" or
    // "]]"); the warnings it gives go to `console`.
    virtual std::string embed_html(std::string_view target, std::ostream& console) const = 0;
    // Whether `target` names a note, whatever its extension says ("Acte 1.2").
    virtual bool names_a_note(std::string_view target) const = 0;
};

// What the rewriter of one page reads besides its events: the tag matcher of that
// rendering, the pages that wiki links can reach (with the output directory that the
// warnings name) and, for notes of the obsidian style, the notes it may embed (none: a note
// embed gives nothing). All must outlive the rewriter.
struct RewriteContext {
    const TagMatcher& tag_matcher;
    const SitePages& pages;
    const NoteEmbeds* note_embeds = nullptr;
    // For notes of the obsidian style, the published notes that wiki links and links to
    // notes resolve against, seen from the note at `note_path` (as the index holds it), on
    // the page of the note at `page_note_path` (another when the note is embedded; empty:
    // the same), where links to that note need only their anchor.
    const NoteIndex* note_index = nullptr;
    std::string_view note_path = {};
    std::string_view page_note_path = {};
    // For notes of the obsidian style, the attachments copied next to the pages, which
    // pictures and links find in any case (none: names stay as written).
    const AttachmentNames* attachments = nullptr;
};

class EventRewriter final : public EventSource {
  public:
    // Over `events` (the parser's, or a recorded sequence in tests), which must outlive the
    // rewriter, as must the context, `headings` (one entry per heading, in document order),
    // `footnotes` and `console`. A wiki link's target t becomes a popover link when the
    // context's pages have t + ".html"; otherwise the warning names output_dir + "/" + t.
    EventRewriter(EventSource& events, const RewriteContext& context,
                  std::vector<TocEntry>& headings, const std::vector<FootnoteEntry>& footnotes,
                  std::ostream& console);

    // The rewriter keeps a reference to the footnote list: it may not be a temporary.
    EventRewriter(EventSource&, const RewriteContext&, std::vector<TocEntry>&,
                  std::vector<FootnoteEntry>&&, std::ostream&) = delete;

    // The parser holds views into the text, so the rewriter stays where it is made.
    EventRewriter(const EventRewriter&) = delete;
    EventRewriter& operator=(const EventRewriter&) = delete;

    // Pulls exactly one event from the source and stores its rewritten form. Texts of the
    // returned event stay valid until the next call.
    bool next(MdEvent& event) override;

  private:
    bool rewrite_next(MdEvent& event);
    void place_paragraph_open(MdEvent& event);
    void place_in_paragraph(MdEvent& event);
    bool take_obsidian_event(MdEvent& event);
    void close_query_gap(MdEvent& event);
    void take_embed_event(MdEvent& event);
    std::string note_embed_html();
    void follow_text_context(const MdEvent& event);
    void rewrite_text(MdEvent& event);
    void rewrite_obsidian_text(MdEvent& event);
    void rewrite_wiki_link(MdEvent& event);
    bool rewrite_indexed_wiki_link(MdEvent& event);
    void rewrite_note_file_link(MdEvent& event);
    void rewrite_bracketed_note_file(MdEvent& event);
    void rewrite_other_local_link(MdEvent& event);
    void give_attachment_its_address(MdEvent& event);
    std::string_view with_copied_name(std::string_view target);
    void show_link_text(MdEvent& event);
    void close_figure(MdEvent& event);
    void give_wiki_image_its_address(MdEvent& event);
    MdEvent& raw_html(MdEvent& event, std::string html);

    EventSource& events_;
    const TagMatcher& tag_matcher_;
    const SitePages& pages_;
    std::vector<TocEntry>& headings_;
    const std::vector<FootnoteEntry>& footnotes_;
    std::ostream& console_;
    const bool obsidian_;  // the notes are kept in Obsidian (the matcher's style)
    const NoteEmbeds* note_embeds_;
    const NoteIndex* note_index_;
    std::string_view note_path_;
    std::string_view page_note_path_;
    const AttachmentNames* attachments_;

    std::string returned_;            // storage of the last returned text that the rewriter built
    std::string page_name_;           // the page file name of the last wiki-link target
    std::string attachment_address_;  // the address of the last link to an attachment
    std::string copied_target_;       // the last target given its copy's name

    bool hidden_ = false;
    bool in_code_block_ = false;
    bool in_metadata_ = false;  // the front matter, never shown
    bool in_query_block_ = false;
    bool blank_before_ = false;  // what was written last ends in a blank or a line
    bool drop_blank_ = false;    // an inline query was left out just after a blank
    // Where the open of the current paragraph stands while note embeds may stand alone in
    // it: not yet written (kept, or to be written again after an embed), or written.
    enum class ParagraphOpen : std::uint8_t { None, Kept, AfterEmbed, Written };
    ParagraphOpen paragraph_open_ = ParagraphOpen::None;
    MdEvent kept_open_;
    std::string kept_block_id_;
    std::optional<MdEvent> replayed_;  // an event held back while the paragraph opens
    bool embed_in_paragraph_ = false;  // the last event is an embedded note's block
    bool line_ended_ = true;           // the last written event ends its line
    bool in_embed_ = false;            // between the open and the close of `![[target]]`
    bool embed_has_display_ = false;
    std::string embed_target_;
    std::string embed_display_;
    int links_open_ = 0;  // links and pictures whose text is being read
    // The open of the link whose text is being read was left out (no page to lead to): its
    // close is too. Only in notes kept in Obsidian (the default style writes the close).
    bool link_open_dropped_ = false;
    bool in_paragraph_ = false;
    int inline_open_ = 0;  // inline elements open (links, emphasis, …)
    // The text a wiki link to a heading or block shows instead of its target, while its
    // texts come through; `link_text_shown_` once it was given.
    std::optional<std::string> link_text_;
    bool link_text_shown_ = false;
    bool in_heading_ = false;
    std::string heading_text_;
    std::string heading_level_;
    bool in_footnote_definition_ = false;
    bool in_wiki_image_ = false;
    std::string wiki_image_target_;
    std::string wiki_image_text_;
    std::string wiki_image_source_;  // the address of a wiki image the writer writes
    bool in_figure_ = false;
    std::string figure_alt_text_;
    std::string figure_url_;
    std::string figure_title_;
    std::string figure_alt_;
    std::string figure_size_;
};

}  // namespace skelda
