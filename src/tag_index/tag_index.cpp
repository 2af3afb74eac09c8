#include "tag_index/tag_index.hpp"

#include <string>

#include "notejdr/post.hpp"
#include "types/file.hpp"
#include "types/path.hpp"

namespace skelda {

TagMap build_tag_map(const std::vector<Note>& published_notes) {
    TagMap map;
    for (const Note& note : published_notes) {
        if (note.tags.empty())
            continue;
        const std::string title = page_title(note);
        for (const std::string& tag : note.tags)
            map[tag].push_back(IndexEntry{title, note.path, note.page_name});
    }
    return map;
}

Result<void> write_tags_page(const TagMap& tags, std::string_view output_dir) {
    return write_file_atomically(path_in_dir(output_dir, "tags.html"), render_tag_index(tags));
}

}  // namespace skelda
