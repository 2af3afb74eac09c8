#include "tag_index/tag_index.hpp"

#include <string>

#include "notejdr/post.hpp"
#include "site/page_names.hpp"
#include "types/file.hpp"
#include "types/path.hpp"

namespace skelda {

namespace {

constexpr std::string_view HTML_EXTENSION = ".html";

// The note's title, and when its page was given another name than its own (a note of the same
// file name in another folder took that one), the part of the page name that tells the two
// apart: "Rumeurs (PNJ)".
std::string index_title(const Note& note) {
    std::string title = page_title(note);
    if (note.page_name.empty())
        return title;
    std::string_view page = note.page_name;
    if (page.ends_with(HTML_EXTENSION))
        page.remove_suffix(HTML_EXTENSION.size());
    const std::string own = page_file_name(note.path);
    const std::string_view own_stem =
        std::string_view(own).substr(0, own.size() - HTML_EXTENSION.size());
    if (page.starts_with(own_stem))
        return title.append(page.substr(own_stem.size()));
    return std::string(page);
}

}  // namespace

TagMap build_tag_map(const std::vector<Note>& published_notes) {
    TagMap map;
    for (const Note& note : published_notes) {
        if (note.tags.empty())
            continue;
        const std::string title = index_title(note);
        for (const std::string& tag : note.tags)
            map[tag].push_back(IndexEntry{title, note.path, note.page_name});
    }
    return map;
}

Result<void> write_tags_page(const TagMap& tags, std::string_view output_dir) {
    return write_file_atomically(path_in_dir(output_dir, TAGS_PAGE_NAME), render_tag_index(tags));
}

void TagIndex::add(const Note& note) {
    if (note.tags.empty())
        return;
    const std::string line =
        tag_index_line(IndexEntry{index_title(note), note.path, note.page_name});
    for (const std::string& tag : note.tags)
        lines_[tag] += line;
}

Result<void> TagIndex::write(std::string_view output_dir) const {
    return write_file_atomically(path_in_dir(output_dir, TAGS_PAGE_NAME), render_tag_lines(lines_));
}

}  // namespace skelda
