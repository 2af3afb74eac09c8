// Paths taken apart and put together as text, with "/" between components and no call to
// the file system: the last component, its extension, a note's page name, a file in a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skelda {

// The last component of `path` as the file system reads it ("a/b.md" and "a//b.md/." give
// "b.md"), or nothing when the path ends in "..", is "/" or is empty.
std::optional<std::string_view> last_path_component(std::string_view path);

// Whether the last component of `path` starts with "." (".obsidian", "a/.cache.png"): a
// file or folder that Obsidian and file managers keep out of sight.
bool is_hidden(std::string_view path);

// The part of the last component of `path` after its last ".", or nothing when that
// component has no "." past its first byte (".md" has no extension) or there is none.
std::optional<std::string_view> extension(std::string_view path);

// `name` with its extension replaced by "html" ("Grom.md" gives "Grom.html", "a.b.md"
// "a.b.html"), or with ".html" added when it has none ("Grom", ".md").
std::string with_html_extension(std::string_view name);

// The file `name` in the folder `dir`, with one "/" between them unless `dir` is empty or
// already ends in one.
std::string path_in_dir(std::string_view dir, std::string_view name);

}  // namespace skelda
