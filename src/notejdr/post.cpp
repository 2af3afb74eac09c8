#include "notejdr/post.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "markdown/html_writer.hpp"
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
    const WrittenPages no_pages;
    return build_post(note, output_dir, console, RewriteContext{tag_matcher, no_pages});
}

Result<void> build_post(const Note& note, std::string_view output_dir, std::ostream& console,
                        const RewriteContext& context) {
    auto name = last_path_component(note.path);
    if (!name)
        stop("build_post output_path");
    std::string output_path(output_dir);
    if (!output_path.empty() && output_path.back() != '/')
        output_path += '/';
    output_path += with_html_extension(*name);

    std::string body;
    std::vector<TocEntry> headings;
    const std::vector<FootnoteEntry> footnotes;
    {
        EventRewriter rewriter(note.content, headings, footnotes, std::string(output_dir), console,
                               &context);
        write_html(rewriter, body);
    }

    std::string tags;
    for (const std::string& tag : note.tags)
        tags += render(Tag{tag}, console);
    std::string title = page_title(note);
    std::string toc = render(Toc{headings}, console);
    std::string post =
        render(Post{std::move(body), std::move(tags), std::move(title), std::move(toc)}, console);
    std::string page = render(Page{std::move(post)}, console);
    return write_file_atomically(output_path, page);
}

}  // namespace skelda
