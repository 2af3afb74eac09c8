#include "parse/event_rewriter.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <utility>
#include <variant>

#include "parse/embeds.hpp"
#include "parse/inline_tags.hpp"
#include "parse/note_links.hpp"
#include "parse/query_blocks.hpp"
#include "site/page_names.hpp"
#include "template/html_names.hpp"
#include "types/attachment.hpp"
#include "types/console_text.hpp"
#include "types/path.hpp"

namespace skelda {

namespace {

// Stands in for a swallowed event: returning false from next() would end the whole stream, while
// an empty text adds no characters to the page.
MdEvent empty_text() {
    return MdEvent::of(EventKind::Text);
}

// What stands for an event left out whole: an empty piece of HTML, which, unlike an empty
// text, leaves the writer's line state as it was.
MdEvent left_out() {
    return MdEvent::of(EventKind::RawHtml);
}

// "h1" to "h6" for the heading levels the parser produces.
std::string level_tag(int level) {
    // Sixteen characters hold any 32-bit level with its sign. std::to_chars writes no terminating
    // zero, hence the append up to `end`.
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), level).ptr;
    std::string tag = "h";
    tag.append(digits, end);
    return tag;
}

bool is_wiki(LinkKind kind) {
    return kind == LinkKind::WikiLink || kind == LinkKind::WikiLinkWithDisplay;
}

// A link whose target the note writes as an address: inline or by reference.
bool is_written_link(LinkKind kind) {
    return kind == LinkKind::Inline || kind == LinkKind::Reference || kind == LinkKind::Collapsed ||
           kind == LinkKind::Shortcut;
}

// A decimal integer that fits in 32 signed bits: an optional sign, then ASCII digits only.
bool is_int32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so `value` stays below about 2^35 and cannot wrap, however
        // long the text; leading zeros are accepted.
        if (value > limit) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string wiki_image_html(std::string_view target, std::string_view display_text) {
    if (!is_int32(display_text)) {
        return {};
    }
    // The attributes are bare: the target is written so that it cannot end them.
    std::string html = "<img src=";
    append_name_href(html, target, AttributeQuotes::None);
    html += " title=";
    append_name_text(html, target, AttributeQuotes::None);
    html += " width=";
    html += display_text;
    html += ">";
    return html;
}

EventRewriter::EventRewriter(EventSource& events, const RewriteContext& context,
                             std::vector<TocEntry>& headings,
                             const std::vector<FootnoteEntry>& footnotes, std::ostream& console)
    : events_(events),
      tag_matcher_(context.tag_matcher),
      pages_(context.pages),
      headings_(headings),
      footnotes_(footnotes),
      console_(console),
      obsidian_(context.tag_matcher.style() == NotesStyle::Obsidian),
      note_embeds_(context.note_embeds),
      note_index_(context.note_index),
      note_path_(context.note_path),
      page_note_path_(context.page_note_path.empty() ? context.note_path : context.page_note_path),
      attachments_(context.attachments) {}

// The HTML moves into a member before the event is made from it, so an event that merely refers to
// its text stays readable after the return, until the next rewrite replaces `returned_`.
MdEvent& EventRewriter::raw_html(MdEvent& event, std::string html) {
    returned_ = std::move(html);
    event = MdEvent::of(EventKind::RawHtml, returned_);
    return event;
}

bool EventRewriter::next(MdEvent& event) {
    if (replayed_) {
        event = *replayed_;
        replayed_.reset();
        return true;
    }
    if (!rewrite_next(event))
        return false;
    if (obsidian_ && note_embeds_ != nullptr)
        place_paragraph_open(event);
    return true;
}

namespace {

bool is_open(const MdEvent& event, Element element) {
    return event.kind == EventKind::Open && event.element == element;
}

bool is_close(const MdEvent& event, Element element) {
    return event.kind == EventKind::Close && event.element == element;
}

// The elements that lie within a line of text.
bool is_inline(Element element) {
    switch (element) {
        case Element::Link:
        case Element::Image:
        case Element::Emphasis:
        case Element::Strong:
        case Element::Strikethrough:
        case Element::Superscript:
        case Element::Subscript:
        case Element::Highlight:
            return true;
        default:
            return false;
    }
}

bool opens_or_closes_inline(const MdEvent& event) {
    return (event.kind == EventKind::Open || event.kind == EventKind::Close) &&
           is_inline(event.element);
}

// Text that shows nothing between embeds: blanks and line ends.
bool shows_nothing(const MdEvent& event) {
    return event.kind == EventKind::SoftBreak ||
           (event.kind == EventKind::Text &&
            event.text.find_first_not_of(" \t") == std::string_view::npos);
}

}  // namespace

// An embedded note is a block, so no paragraph may hold it: the paragraph's open is kept back
// until something else than embeds and blanks comes, the paragraph written so far is closed
// before an embed and opened again after it only when more text follows. A paragraph that
// holds nothing but embeds is never written.
inline void EventRewriter::place_paragraph_open(MdEvent& event) {
    // Most events come outside paragraphs or once the paragraph is written: they stay as
    // they are, unless they open or close a paragraph or follow an embedded note.
    const bool stays =
        !embed_in_paragraph_ &&
        (paragraph_open_ == ParagraphOpen::None || paragraph_open_ == ParagraphOpen::Written) &&
        !is_open(event, Element::Paragraph) && !is_close(event, Element::Paragraph);
    if (!stays)
        place_in_paragraph(event);
    if (event.kind == EventKind::RawHtml || event.kind == EventKind::Text) {
        if (!event.text.empty())
            line_ended_ = event.text.back() == '\n';
    } else {
        line_ended_ = true;  // the tags of blocks end their lines
    }
}

void EventRewriter::place_in_paragraph(MdEvent& event) {
    if (is_open(event, Element::Paragraph)) {
        kept_open_ = event;
        if (auto* id = std::get_if<BlockIdData>(&kept_open_.data)) {
            kept_block_id_ = id->block_id;
            id->block_id = kept_block_id_;
        }
        paragraph_open_ = ParagraphOpen::Kept;
        event = left_out();
        return;
    }
    if (embed_in_paragraph_) {
        embed_in_paragraph_ = false;
        if (paragraph_open_ == ParagraphOpen::Written) {
            returned_ = std::string("</p>\n").append(returned_);
            paragraph_open_ = ParagraphOpen::AfterEmbed;
        } else if (!line_ended_) {
            returned_ = std::string("\n").append(returned_);  // as a block after a heading
        }
        event.text = returned_;
        return;
    }
    if (paragraph_open_ == ParagraphOpen::None)
        return;
    if (is_close(event, Element::Paragraph)) {
        if (paragraph_open_ != ParagraphOpen::Written)
            event = left_out();
        paragraph_open_ = ParagraphOpen::None;
        return;
    }
    if (paragraph_open_ == ParagraphOpen::Written ||
        (event.kind == EventKind::RawHtml && event.text.empty()))
        return;
    if (shows_nothing(event)) {
        event = left_out();
        return;
    }
    replayed_ = event;
    event = paragraph_open_ == ParagraphOpen::Kept ? kept_open_
                                                   : MdEvent::of(EventKind::RawHtml, "<p>");
    paragraph_open_ = ParagraphOpen::Written;
}

// Pulls one event from the source and rewrites it.
bool EventRewriter::rewrite_next(MdEvent& event) {
    if (!events_.next(event)) {
        return false;
    }
    if (hidden_) {
        event = empty_text();
        return true;
    }
    if (obsidian_ && !in_query_block_ && !in_embed_)
        close_query_gap(event);
    // Only an open, a code span, or an event inside a query block or an embed can be taken.
    if (obsidian_ &&
        (in_query_block_ || in_embed_ || event.kind == EventKind::Open ||
         event.kind == EventKind::CodeSpan) &&
        take_obsidian_event(event))
        return true;
    if (event.kind == EventKind::Open || event.kind == EventKind::Close)
        follow_text_context(event);
    // A heading's text is written by its template, as text: the tags of the links and the
    // emphasis in it would stand empty before the heading. Notes kept in Obsidian often have
    // headings that are links ("## [[Grom]]"); their pages leave those tags out.
    const bool markup_in_heading = obsidian_ && in_heading_ && opens_or_closes_inline(event) &&
                                   event.element != Element::Image;
    if (link_text_) {
        show_link_text(event);
        if (markup_in_heading)
            event = empty_text();
        return true;
    }
    switch (event.kind) {
        case EventKind::Open:
            switch (event.element) {
                case Element::Heading:
                    in_heading_ = true;
                    heading_text_.clear();
                    heading_level_ = level_tag(event.heading().level);
                    event = empty_text();
                    break;
                case Element::FootnoteDefinition:
                    // Notes kept in Obsidian keep their footnotes, which the references lead to.
                    if (!obsidian_) {
                        in_footnote_definition_ = true;
                        event = empty_text();
                    }
                    break;
                case Element::Link:
                    if (is_wiki(event.link().kind)) {
                        rewrite_wiki_link(event);
                    } else if (note_index_ != nullptr && is_written_link(event.link().kind)) {
                        rewrite_note_file_link(event);
                    }
                    break;
                case Element::Image: {
                    if (note_index_ != nullptr && is_written_link(event.link().kind))
                        give_attachment_its_address(event);
                    const LinkData& image = event.link();
                    if (image.kind == LinkKind::WikiLinkWithDisplay) {
                        in_wiki_image_ = true;
                        wiki_image_target_ = image.target;
                        event = empty_text();
                    } else if (image.kind == LinkKind::Inline && !image.title.empty()) {
                        in_figure_ = true;
                        figure_url_.clear();
                        append_written_url(figure_url_, image.target);
                        figure_title_ = image.title;
                        event = empty_text();
                    } else if (image.kind == LinkKind::WikiLink) {
                        give_wiki_image_its_address(event);
                    }
                    break;
                }
                default:
                    break;
            }
            break;
        case EventKind::Close:
            switch (event.element) {
                case Element::Heading:
                    in_heading_ = false;
                    headings_.push_back(TocEntry{heading_level_, heading_text_});
                    raw_html(event, render(Heading{heading_text_, heading_level_}, console_));
                    break;
                case Element::FootnoteDefinition:
                    if (!obsidian_) {
                        in_footnote_definition_ = false;
                        event = empty_text();
                    }
                    break;
                case Element::Link:
                    if (link_open_dropped_) {
                        link_open_dropped_ = false;
                        event = empty_text();
                    }
                    break;
                case Element::Image:
                    if (in_figure_) {
                        close_figure(event);
                    } else {
                        in_wiki_image_ = false;
                        figure_url_.clear();
                        figure_title_.clear();
                        figure_alt_.clear();
                        figure_size_.clear();
                    }
                    break;
                default:
                    break;
            }
            break;
        case EventKind::Text:
            rewrite_text(event);
            break;
        case EventKind::RawInlineHtml:
        case EventKind::RawHtml:
            // "<Port Brume.md>" reads as a tag with an attribute; HTML may name attachments.
            if (note_index_ != nullptr)
                rewrite_bracketed_note_file(event);
            break;
        case EventKind::FootnoteRef:
            console_ << "-------" << console_text(event.text) << "\n";
            for (const FootnoteEntry& entry : footnotes_) {
                if (entry.label == event.text) {
                    raw_html(event, render(Sidenote{entry.label, entry.definition}, console_));
                    break;
                }
            }
            break;
        default:
            break;
    }
    if (markup_in_heading)
        event = empty_text();
    return true;
}

// The forms of notes kept in Obsidian that the rewriter writes itself: query blocks and
// inline queries are left out whole, embeds `![[target]]` are gathered up to their close
// and written there. Returns whether the event was taken.
bool EventRewriter::take_obsidian_event(MdEvent& event) {
    if (in_query_block_) {
        in_query_block_ = !(event.kind == EventKind::Close && event.element == Element::CodeBlock);
        event = left_out();
        return true;
    }
    if (in_embed_) {
        take_embed_event(event);
        return true;
    }
    if (event.kind == EventKind::Open && event.element == Element::CodeBlock &&
        event.code_block().fenced && is_query_block(event.code_block().info)) {
        in_query_block_ = true;
        event = left_out();
        return true;
    }
    if (event.kind == EventKind::CodeSpan && is_inline_query(event.text)) {
        event = left_out();
        return true;
    }
    if (event.kind == EventKind::Open && event.element == Element::Image &&
        is_wiki(event.link().kind)) {
        in_embed_ = true;
        embed_has_display_ = event.link().kind == LinkKind::WikiLinkWithDisplay;
        embed_target_ = event.link().target;
        embed_display_.clear();
        event = empty_text();
        return true;
    }
    return false;
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// After these, a blank at the start of the text that follows shows nothing.
bool starts_a_line(const MdEvent& event) {
    return event.kind == EventKind::Open || event.kind == EventKind::Close ||
           event.kind == EventKind::SoftBreak || event.kind == EventKind::HardBreak;
}

}  // namespace

// An inline query left out of a sentence takes one of the blanks around it with it: the text
// after it loses its first blank when a blank (or the start of a line) comes before it.
inline void EventRewriter::close_query_gap(MdEvent& event) {
    if (event.kind == EventKind::CodeSpan && is_inline_query(event.text)) {
        drop_blank_ = blank_before_;
        return;
    }
    if (event.kind != EventKind::Text) {
        drop_blank_ = false;
        if (!opens_or_closes_inline(event))
            blank_before_ = starts_a_line(event);
        return;
    }
    if (drop_blank_ && !event.text.empty() && is_blank(event.text.front()))
        event.text.remove_prefix(1);
    drop_blank_ = false;
    if (!event.text.empty())
        blank_before_ = is_blank(event.text.back());
}

// Inside an embed: its display text is gathered (the element tags in it stand for nothing),
// and its close writes the embed.
void EventRewriter::take_embed_event(MdEvent& event) {
    if (event.kind == EventKind::Text && event.text == "{HIDE}") {
        hidden_ = true;
        event = empty_text();
        return;
    }
    if (event.kind == EventKind::Text || event.kind == EventKind::CodeSpan) {
        embed_display_ += event.text;
        event = empty_text();
        return;
    }
    if (event.kind != EventKind::Close || event.element != Element::Image) {
        event = empty_text();
        return;
    }
    in_embed_ = false;
    const std::string_view display =
        embed_has_display_ ? std::string_view(embed_display_) : std::string_view();
    switch (embed_kind(embed_target_)) {
        case EmbedKind::Picture:
            raw_html(event, picture_embed_html(with_copied_name(embed_target_), display));
            break;
        case EmbedKind::File:
            if (note_embeds_ != nullptr && note_embeds_->names_a_note(embed_target_))
                raw_html(event, note_embed_html());
            else
                raw_html(event, file_embed_html(with_copied_name(embed_target_), display));
            break;
        case EmbedKind::Note:
            raw_html(event, note_embed_html());
            break;
    }
}

// An embedded note is a block: written straight in a paragraph, it is marked so that the
// paragraph is closed around it (see place_paragraph_open).
std::string EventRewriter::note_embed_html() {
    if (note_embeds_ == nullptr)
        return {};
    std::string html = note_embeds_->embed_html(embed_target_, console_);
    embed_in_paragraph_ = html.starts_with("<blockquote") && in_paragraph_ && inline_open_ == 0;
    return html;
}

void EventRewriter::follow_text_context(const MdEvent& event) {
    const bool open = event.kind == EventKind::Open;
    const int step = open ? 1 : -1;
    switch (event.element) {
        case Element::CodeBlock:
            in_code_block_ = open;
            return;
        case Element::MetadataBlock:
            in_metadata_ = open;
            return;
        case Element::Paragraph:
            in_paragraph_ = open;
            return;
        case Element::Link:
        case Element::Image:
            links_open_ += step;
            break;
        default:
            break;
    }
    if (is_inline(event.element) || event.element == Element::CalloutTitle)
        inline_open_ += step;
}

void EventRewriter::rewrite_text(MdEvent& event) {
    const std::string_view text = event.text;
    if (text == "{HIDE}") {
        hidden_ = true;
        event = empty_text();
    } else if (in_wiki_image_) {
        wiki_image_text_ = text;
        raw_html(event, wiki_image_html(wiki_image_target_, wiki_image_text_));
    } else if (in_figure_) {
        figure_alt_text_ += text;
        event = empty_text();
    } else if (in_footnote_definition_) {
        event = empty_text();
    } else if (obsidian_) {
        rewrite_obsidian_text(event);
    } else if (tag_matcher_.contains_tag(text)) {
        event = empty_text();
    } else if (in_heading_) {
        heading_text_ += text;
        event = empty_text();
    }
}

// Notes kept in Obsidian keep their tags in place: a text of the running prose shows its
// tags as tag links; a heading keeps them as words; code and the texts of links, where
// Obsidian sees no tags, stay as they are, and so does the front matter, which the page never
// shows (a tag link there would be written).
void EventRewriter::rewrite_obsidian_text(MdEvent& event) {
    const std::string_view text = event.text;
    if (in_heading_) {
        heading_text_ += text;
        event = empty_text();
    } else if (!in_code_block_ && !in_metadata_ && links_open_ == 0 &&
               text.find('#') != std::string_view::npos) {
        // One search finds the tags and tells whether there are any; every tag starts with
        // "#", which most texts do not hold.
        const std::vector<std::string_view> tags = tag_matcher_.find_all(text);
        if (!tags.empty())
            raw_html(event, text_with_tag_links(text, tags));
    }
}

void EventRewriter::give_wiki_image_its_address(MdEvent& event) {
    // The writer writes this picture, reading its target as an address as written; the
    // target is a picture's name, whose "#", "?" and "%" are encoded first so that the
    // address names it. Encoding only lengthens, so an unchanged length means no change.
    LinkData& image = std::get<LinkData>(event.data);
    wiki_image_source_.clear();
    append_name_href(wiki_image_source_, image.target);
    if (wiki_image_source_.size() != image.target.size())
        image.target = wiki_image_source_;
}

void EventRewriter::close_figure(MdEvent& event) {
    // "alt|size": the size counts only when there is exactly one bar.
    const std::size_t bar = figure_alt_text_.find('|');
    if (bar == std::string::npos) {
        figure_alt_ = figure_alt_text_;
        figure_size_.clear();
    } else {
        figure_alt_ = figure_alt_text_.substr(0, bar);
        const bool one_bar = figure_alt_text_.find('|', bar + 1) == std::string::npos;
        figure_size_ = one_bar ? figure_alt_text_.substr(bar + 1) : std::string();
    }
    // Both stand in double-quoted attributes of the figure.
    figure_alt_ = name_text(figure_alt_);
    figure_size_ = name_text(figure_size_);
    in_figure_ = false;
    figure_alt_text_.clear();
    raw_html(event,
             render(Figure{figure_url_, figure_title_, figure_alt_, figure_size_}, console_));
}

// Inside a wiki link to a heading or block without display text: the first text shows
// "Note > Heading", the others nothing, up to the link's close.
void EventRewriter::show_link_text(MdEvent& event) {
    if (event.kind == EventKind::Close && event.element == Element::Link) {
        link_text_.reset();
        return;
    }
    if (event.kind != EventKind::Text)
        return;
    if (link_text_shown_) {
        event = empty_text();
        return;
    }
    link_text_shown_ = true;
    if (in_heading_) {
        // A heading's text is written by its template, as the heading's other texts.
        heading_text_ += *link_text_;
        event = empty_text();
        return;
    }
    returned_ = name_text(*link_text_);
    event = MdEvent::of(EventKind::RawHtml, returned_);
}

// A wiki link that the note index resolves: the popover link to the note's page (and the
// heading or block in it). Returns false when the index has no such note.
bool EventRewriter::rewrite_indexed_wiki_link(MdEvent& event) {
    const LinkData& link = event.link();
    const std::optional<LinkedNote> linked = note_index_->resolve(link.target, note_path_);
    if (!linked)
        return false;
    if (link.kind == LinkKind::WikiLink && link.target.find('#') != std::string_view::npos) {
        link_text_ = wiki_link_shown_text(link.target);
        link_text_shown_ = false;
    }
    returned_.clear();
    append_note_link_opening(returned_, *linked, page_note_path_, link.title);
    event = MdEvent::of(EventKind::RawHtml, returned_);
    return true;
}

// An inline HTML tag or a line of an HTML block that is a note file between angle brackets
// ("<Port Brume.md>"): a popover link to the note's page that shows the address (in a
// paragraph of its own for a line of an HTML block), or the address as written, after the
// warning, when no published note is there. Other HTML stays as it is.
void EventRewriter::rewrite_bracketed_note_file(MdEvent& event) {
    const std::optional<std::string_view> address = bracketed_note_file(event.text);
    if (!address) {
        // A picture or link the note writes in HTML, to an attachment by its path.
        if (event.text.find('=') != std::string_view::npos) {
            if (std::optional<std::string> html =
                    html_with_attachment_addresses(event.text, attachments_))
                raw_html(event, std::move(*html));
        }
        return;
    }
    const bool block = event.kind == EventKind::RawHtml;
    const std::string file = *note_file_target(*address);
    std::string html = block ? "<p>" : "";
    if (const std::optional<LinkedNote> linked = note_index_->resolve_relative(file, note_path_)) {
        html += popover_link_opening(note_link_href(*linked, page_note_path_), "");
        append_name_text(html, *address);
        html += "</a>";
    } else {
        console_ << "\x1b[91mFichier non créé : " << console_text(pages_.output_dir() + '/' + file)
                 << "\x1b[0m\n";
        html += "&lt;";
        append_name_text(html, *address);
        html += "&gt;";
    }
    if (block)
        html += "</p>\n";
    raw_html(event, std::move(html));
}

// A Markdown link to a note file ("places/port.md", "Port%20Brume.md#Les%20quais"), resolved
// like a wiki link: the popover link to its page, or the warning when no published note is
// there. Other links stay as they are.
void EventRewriter::rewrite_note_file_link(MdEvent& event) {
    const LinkData& link = event.link();
    const std::optional<std::string> file = note_file_target(link.target);
    if (!file) {
        rewrite_other_local_link(event);
        return;
    }
    if (const std::optional<LinkedNote> linked = note_index_->resolve_relative(*file, note_path_)) {
        raw_html(event, popover_link_opening(note_link_href(*linked, page_note_path_), link.title));
        return;
    }
    console_ << "\x1b[91mFichier non créé : " << console_text(pages_.output_dir() + '/' + *file)
             << "\x1b[0m\n";
    returned_.clear();
    event = MdEvent::of(EventKind::Text, returned_);
    link_open_dropped_ = true;
}

// A Markdown link that names no note file: a note named without ".md", as Obsidian finds it
// ("[la tour](Tour%20Grise)"), or an attachment by its path, which is copied flat. Any
// other link stays as written, without a warning.
void EventRewriter::rewrite_other_local_link(MdEvent& event) {
    const LinkData& link = event.link();
    if (const std::optional<std::string> note = extensionless_note_target(link.target)) {
        if (const std::optional<LinkedNote> linked =
                note_index_->resolve_relative(*note, note_path_))
            raw_html(event,
                     popover_link_opening(note_link_href(*linked, page_note_path_), link.title));
        return;
    }
    give_attachment_its_address(event);
}

// An attachment named by its path ("../Assets/carte.png") is copied next to the pages: its
// address is its file name.
void EventRewriter::give_attachment_its_address(MdEvent& event) {
    LinkData& link = std::get<LinkData>(event.data);
    if (std::optional<std::string> address = attachment_address(link.target, attachments_)) {
        attachment_address_ = std::move(*address);
        link.target = attachment_address_;
    }
}

// The target of a wiki embed or link to a file, with the name of the copy that it names in
// another case ("carte.PNG#x": "Carte.png#x"); the target as written otherwise.
std::string_view EventRewriter::with_copied_name(std::string_view target) {
    if (attachments_ == nullptr)
        return target;
    const std::size_t hash = std::min(target.find('#'), target.size());
    const std::string_view path = target.substr(0, hash);
    const std::string_view name = last_path_component(path).value_or(path);
    const std::optional<std::string_view> found = attachments_->find(name);
    if (!found || *found == name)
        return target;
    copied_target_.assign(*found).append(target.substr(hash));
    return copied_target_;
}

void EventRewriter::rewrite_wiki_link(MdEvent& event) {
    if (note_index_ != nullptr && rewrite_indexed_wiki_link(event))
        return;
    const LinkData& link = event.link();
    const std::string_view target = link.target;
    // "[[regles.pdf|les règles]]" links the copied file, as its embed does.
    if (note_index_ != nullptr && embed_kind(target) != EmbedKind::Note &&
        is_attachment(target.substr(0, target.find('#')))) {
        raw_html(event, file_link_opening(with_copied_name(target)));
        return;
    }
    page_name_.assign(target).append(".html");
    if (pages_.has(page_name_)) {
        // The campaign page is renamed "index.html" at the end of the build: link it there.
        std::string href;
        append_name_href(href, page_href(page_name_));
        raw_html(event, popover_link_opening(href, link.title));
    } else {
        console_ << "\x1b[91mFichier non créé : "
                 << console_text(pages_.output_dir() + '/' + std::string(target)) << "\x1b[0m\n";
        returned_ = link.title;
        event = MdEvent::of(EventKind::Text, returned_);
        // In notes kept in Obsidian the link's close goes with its open.
        link_open_dropped_ = obsidian_;
    }
}

}  // namespace skelda
