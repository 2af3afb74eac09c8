#include "notejdr/post.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "template/template.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// `name` with its extension replaced by "html".
std::string with_html_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    std::string_view stem =
        (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
    std::string page(stem);
    page += ".html";
    return page;
}

// The path of the page file of the note at `note_path` in `output_dir`.
std::string page_path(std::string_view note_path, std::string_view output_dir) {
    auto name = last_path_component(note_path);
    if (!name)
        stop("build_post output_path");
    std::string output_path(output_dir);
    if (!output_path.empty() && output_path.back() != '/')
        output_path += '/';
    output_path += with_html_extension(*name);
    return output_path;
}

// The page of `note` whose Markdown comes from `source` (its text, or events over it): the
// rewritten body with the tag links, the title, the table of contents, the post block and
// the page around it.
template <typename Source>
std::string render_page(const Note& note, Source& source, std::string_view output_dir,
                        std::ostream& console, const RewriteContext& context) {
    std::vector<TocEntry> headings;
    const std::vector<FootnoteEntry> footnotes;
    std::string body;
    // The HTML of a note is about a fifth longer than its Markdown: reserved at once, it is
    // not copied again and again as it grows.
    body.reserve(note.content.size() + note.content.size() / 4 + 256);
    {
        EventRewriter rewriter(source, headings, footnotes, std::string(output_dir), console,
                               &context);
        write_html(rewriter, body);
    }
    std::string tags;
    for (const std::string& tag : note.tags)
        tags += render(Tag{tag}, console);
    std::string title = page_title(note);
    std::string toc = render(Toc{std::move(headings)}, console);
    return render_post_page(
        Post{std::move(body), std::move(tags), std::move(title), std::move(toc)});
}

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

}  // namespace

std::string page_file_name(std::string_view note_path) {
    auto name = last_path_component(note_path);
    if (!name)
        stop("page_file_name: the note path has no file name");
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

Result<void> build_post(const Note& note, std::string_view output_dir, std::ostream& console) {
    const TagMatcher tag_matcher;
    KnownPages no_pages;
    return build_post(note, output_dir, console, RewriteContext{tag_matcher, no_pages});
}

Result<void> build_post(const Note& note, std::string_view output_dir, std::ostream& console,
                        const RewriteContext& context) {
    const std::string output_path = page_path(note.path, output_dir);
    std::string_view text = note.content;
    return write_file_atomically(output_path,
                                 render_page(note, text, output_dir, console, context));
}

std::optional<std::string> render_post_collecting_tags(Note& note, std::string_view output_dir,
                                                       std::ostream& console,
                                                       const RewriteContext& context) {
    note.tags.clear();
    TagScan scan(context.tag_matcher, note.tags);
    ScannedParser events(parse_markdown(note.content, MARKDOWN_OPTIONS), scan);
    std::string page = render_page(note, events, output_dir, console, context);
    if (scan.saw_game_master_tag())
        return std::nullopt;
    return page;
}

Result<void> write_post(std::string_view note_path, std::string_view output_dir,
                        std::string_view page) {
    return write_file_atomically(page_path(note_path, output_dir), page);
}

}  // namespace skelda
