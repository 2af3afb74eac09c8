#include "notejdr/note.hpp"

#include <cstdio>
#include <cstdlib>

#include "markdown/parser.hpp"
#include "parse/tag_matcher.hpp"
#include "types/file.hpp"
#include "types/utf8.hpp"

namespace skelda {

std::optional<std::string_view> last_path_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view piece = path.substr(at, end - at);
        if (!piece.empty() && piece != ".")
            last = piece;
        at = end + 1;
    }
    if (last == "..")
        return std::nullopt;
    return last;
}

Result<Note> load_note(std::string path) {
    auto note = read_note(std::move(path));
    if (note)
        note->tags = collect_tags(note->content);
    return note;
}

Result<Note> read_note(std::string path) {
    auto content = read_file(path);
    if (!content)
        return std::unexpected(content.error());
    if (!is_valid_utf8(*content))
        return std::unexpected(Error{"stream did not contain valid UTF-8", {}});
    auto name = last_path_component(path);
    if (!name) {
        std::fprintf(stderr, "load_note: the note path has no file name\n");
        std::abort();
    }
    Note note;
    note.file_name = to_utf8_lossy(*name);
    note.path = std::move(path);
    note.content = std::move(*content);
    return note;
}

std::vector<std::string> collect_tags(std::string_view markdown) {
    const TagMatcher tag_matcher;
    std::vector<std::string> tags;
    TagScan scan(tag_matcher, tags);
    auto events = parse_markdown(markdown, MARKDOWN_OPTIONS);
    MdEvent event;
    while (events.next(event))
        scan.see(event);
    return tags;
}

void TagScan::collect(std::string_view text) {
    for (std::string_view tag : tag_matcher_.find_all(text)) {
        saw_game_master_tag_ = saw_game_master_tag_ || tag == GAME_MASTER_TAG;
        tags_.emplace_back(tag);
    }
}

bool is_mj_only(const Note& note) {
    for (const std::string& tag : note.tags) {
        if (tag == GAME_MASTER_TAG)
            return true;
    }
    return false;
}

}  // namespace skelda
