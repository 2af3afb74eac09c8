#include "notejdr/note_embeds.hpp"

#include <optional>
#include <sstream>

#include "markdown/html_writer.hpp"
#include "notejdr/note_section.hpp"
#include "site/page_names.hpp"
#include "template/html_names.hpp"
#include "types/console_text.hpp"
#include "types/path.hpp"

namespace skelda {
namespace {

// What stands for a missing page, as for a wiki link to it.
void warn_missing(const BuildContext& context, std::string_view name, std::ostream& console) {
    console << "\x1b[91mFichier non créé : "
            << console_text(context.pages.output_dir() + '/' + std::string(name)) << "\x1b[0m\n";
}

// The name shown for the embedded note: the last component of the target's name.
std::string_view shown_name(std::string_view name) {
    return last_path_component(name).value_or(name);
}

// The preview link to the embedded note's page (and heading), the name as its text.
std::string link_html(std::string_view page_name, std::string_view heading, std::string_view name) {
    std::string html = "<a href=\"";
    append_name_href(html, page_href(page_name));
    if (!heading.empty()) {
        html += '#';
        append_name_href(html, heading_id(heading));
    }
    html += "\" class=\"popover-trigger\" title=\"\">";
    append_name_text(html, shown_name(name));
    html += "</a>";
    return html;
}

// Which part of a note an embed shows: the whole note, a heading's section or one block.
struct EmbeddedPart {
    SectionBounds section;      // the whole note when its first heading is 0
    std::string_view block_id;  // or this block alone ("^id")
};

// The body of the embedded note `note`, or of its part, or nothing when it turns out to be
// the game master's.
std::optional<std::string> embedded_body(const BuildContext& context, const EmbedChain& chain,
                                         const Note& note, const EmbeddedPart& part) {
    const TagMatcher tag_matcher(context.tag_pattern);
    std::vector<std::string> tags;
    TagScan scan(tag_matcher, tags);
    ScannedParser parsed(parse_markdown(note.content, markdown_options(context.style())), scan);
    SectionEvents section(parsed, part.section);
    BlockEvents block(parsed, part.block_id);
    EventSource& events = part.block_id.empty() ? static_cast<EventSource&>(section) : block;
    std::vector<TocEntry> headings;
    std::ostringstream ignored_console;
    std::string body;
    write_body(context, tag_matcher, EmbedChain{&chain, note.path, chain.depth + 1}, events,
               headings, ignored_console, body);
    if (scan.saw_game_master_tag())
        return std::nullopt;
    return body;
}

std::string embed_block(std::string_view link, std::string_view body) {
    std::string html = "<blockquote class=\"embed\">\n<p class=\"embed-source\">";
    html += link;
    html += "</p>\n";
    html += body;
    if (html.back() != '\n')
        html += '\n';
    html += "</blockquote>\n";
    return html;
}

}  // namespace

bool EmbedChain::holds(std::string_view path) const {
    for (const EmbedChain* link = this; link != nullptr; link = link->outer) {
        if (link->note_path == path)
            return true;
    }
    return false;
}

void write_body(const BuildContext& context, const TagMatcher& tag_matcher, const EmbedChain& chain,
                EventSource& events, std::vector<TocEntry>& headings, std::ostream& console,
                std::string& body) {
    const std::vector<FootnoteEntry> footnotes;
    std::optional<NoteEmbedder> embedder;
    if (context.style() == NotesStyle::Obsidian && context.embed_finder != nullptr)
        embedder.emplace(context, chain);
    const EmbedChain* page = &chain;
    while (page->outer != nullptr)
        page = page->outer;
    EventRewriter rewriter(
        events,
        RewriteContext{tag_matcher, context.pages, embedder ? &*embedder : nullptr,
                       context.note_index, chain.note_path, page->note_path, context.attachments},
        headings, footnotes, console);
    write_html(rewriter, body);
}

bool NoteEmbedder::names_a_note(std::string_view target) const {
    return context_.embed_finder->find(target.substr(0, target.find('#')), chain_.note_path)
        .has_value();
}

std::string NoteEmbedder::embed_html(std::string_view target, std::ostream& console) const {
    const std::size_t hash = target.find('#');
    const std::string_view name = target.substr(0, hash);
    const std::string_view heading =
        hash == std::string_view::npos ? std::string_view() : target.substr(hash + 1);
    if (name.empty())  // a section of this very note: it is on the page already
        return link_html({}, heading, heading);
    const std::optional<EmbeddableNote> found = context_.embed_finder->find(name, chain_.note_path);
    if (!found) {
        warn_missing(context_, name, console);
        return {};
    }
    if (chain_.depth + 1 > MAX_EMBED_DEPTH || chain_.holds(found->path))
        return link_html(found->page_name, heading, name);
    auto note = read_note(found->path);
    if (!note || is_for_game_master(note->content, context_.tag_pattern)) {
        warn_missing(context_, name, console);
        return {};
    }
    // The whole note, the section of its heading or its block (which must be there to be
    // shown).
    const MarkdownOptions options = markdown_options(context_.style());
    EmbeddedPart part;
    if (heading.starts_with('^')) {
        if (!has_block(note->content, options, heading))
            return link_html(found->page_name, heading, name);
        part.block_id = heading;
    } else if (!heading.empty()) {
        std::optional<SectionBounds> section = find_section(note->content, options, heading);
        if (!section)
            return link_html(found->page_name, heading, name);
        part.section = std::move(*section);
    }
    const std::optional<std::string> body = embedded_body(context_, chain_, *note, part);
    if (!body) {
        warn_missing(context_, name, console);
        return {};
    }
    const std::string link = link_html(
        found->page_name, part.block_id.empty() ? part.section.heading_text : heading, name);
    return body->empty() ? link : embed_block(link, *body);
}

}  // namespace skelda
