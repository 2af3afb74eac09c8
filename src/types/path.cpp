/*
 * Splits paths by scanning their text once from left to right, and builds new ones by appending.
 * The hidden-file test and the extension lookup both start from last_path_component(), whose
 * result is a view into the caller's text and is valid only as long as that text.
 */
#include "types/path.hpp"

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
        // When the last piece runs to the end, this lands one past the size, which ends the loop.
        at = end + 1;
    }
    // Only a final ".." matters: "a/../b" still gives "b".
    if (last == "..")
        return std::nullopt;
    return last;
}

namespace {

// The position of the "." that starts the extension of `name`, or npos.
std::size_t extension_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A "." at position 0 marks a hidden name, not an extension.
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

bool is_hidden(std::string_view path) {
    const std::optional<std::string_view> name = last_path_component(path);
    return name && name->starts_with('.');
}

std::optional<std::string_view> extension(std::string_view path) {
    const std::optional<std::string_view> name = last_path_component(path);
    if (!name)
        return std::nullopt;
    const std::size_t dot = extension_dot(*name);
    if (dot == std::string_view::npos)
        return std::nullopt;
    return name->substr(dot + 1);
}

std::string with_html_extension(std::string_view name) {
    // With npos as the length, substr() keeps the whole name.
    std::string page(name.substr(0, extension_dot(name)));
    page += ".html";
    return page;
}

std::string path_in_dir(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

}  // namespace skelda
