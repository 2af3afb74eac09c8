#include "tag_index/tag_index.hpp"

#include <sstream>
#include <string>

#include "notejdr/post.hpp"
#include "types/file.hpp"

namespace skelda {

TagMap build_tag_map(const std::vector<Note>& published_notes) {
    TagMap map;
    for (const Note& note : published_notes) {
        for (const std::string& tag : note.tags)
            map[tag].push_back(IndexEntry{page_title(note), note.path});
    }
    return map;
}

Result<void> write_tags_page(const TagMap& tags, std::string_view output_dir) {
    std::string path(output_dir);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "tags.html";
    std::ostringstream unused_console;  // only side notes print, and the index has none
    return write_file_atomically(path, render(TagIndex{tags}, unused_console));
}

}  // namespace skelda
