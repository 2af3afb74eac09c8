#include "notejdr/post.hpp"

#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "markdown/parser.hpp"
#include "notejdr/note_embeds.hpp"
#include "site/linked_attachments.hpp"
#include "template/html_names.hpp"
#include "template/template.hpp"
#include "types/fatal.hpp"
#include "types/file.hpp"
#include "types/path.hpp"

namespace skelda {
namespace {

// Obsidian holds a note's tags as a set: a tag of the front matter that the text repeats, or
// a tag written twice, is one tag of the note, in the place it first has.
void keep_first_of_each(std::vector<std::string>& tags) {
    std::unordered_set<std::string> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!seen.insert(tags[i]).second)
            continue;
        if (kept != i)
            std::swap(tags[kept], tags[i]);
        ++kept;
    }
    tags.resize(kept);
}

}  // namespace

std::string page_file_name(std::string_view note_path) {
    auto name = last_path_component(note_path);
    if (!name)
        fatal("page_file_name: the note path has no file name");
    return with_html_extension(*name);
}

std::string page_title(const Note& note) {
    std::string_view name = note.file_name;
    std::string title;
    title.reserve(name.size());
    std::size_t at = 0;
    for (std::size_t found; (found = name.find(".md", at)) != std::string_view::npos;
         at = found + 3)
        title.append(name, at, found - at);
    title.append(name, at);
    return title;
}

RenderedNote render_note(const BuildContext& context, const Note& note) {
    RenderedNote rendered;
    std::ostringstream console;
    const TagMatcher tag_matcher(context.tag_pattern);
    TagScan scan(tag_matcher, rendered.tags);
    ScannedParser events(parse_markdown(note.content, markdown_options(context.style())), scan);
    std::vector<TocEntry> headings;
    std::string body;
    // The HTML of a note is about a fifth longer than its Markdown: reserved at once, it is
    // not copied again and again as it grows.
    body.reserve(note.content.size() + note.content.size() / 4 + 256);
    write_body(context, tag_matcher, EmbedChain{nullptr, note.path, 0}, events, headings, console,
               body);
    if (scan.saw_game_master_tag()) {
        rendered.console = std::move(console).str();
        return rendered;
    }
    if (context.style() == NotesStyle::Obsidian) {
        rendered.attachments = linked_attachments(body);
        keep_first_of_each(rendered.tags);
    }
    std::string tags;
    for (const std::string& tag : rendered.tags)
        tags += render(Tag{tag}, console);
    std::string title = name_text(page_title(note));
    std::string toc = render(Toc{std::move(headings)}, console);
    rendered.page =
        render_post_page(Post{std::move(body), std::move(tags), std::move(title), std::move(toc)});
    rendered.console = std::move(console).str();
    return rendered;
}

Result<void> write_page(std::string_view output_dir, std::string_view note_path,
                        std::string_view page) {
    auto name = last_path_component(note_path);
    if (!name)
        fatal("build_post output_path");
    return write_named_page(output_dir, with_html_extension(*name), page);
}

Result<void> write_named_page(std::string_view output_dir, std::string_view page_name,
                              std::string_view page) {
    return write_file_atomically(path_in_dir(output_dir, page_name), page);
}

}  // namespace skelda
