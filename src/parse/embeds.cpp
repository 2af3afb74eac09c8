/*
 * Sorts embed targets by extension and builds the HTML for pictures and linked files as strings.
 * Both kinds of output cut the "#" part and the folders from the target to get a file name. A
 * picture drops the "#" part for good, while a link puts it back after the name. No state is kept
 * between calls: the helpers return views into the caller's text, which must outlive them.
 */
#include "parse/embeds.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "site/note_index.hpp"
#include "template/html_names.hpp"
#include "types/blanks.hpp"
#include "types/path.hpp"

namespace skelda {
namespace {

constexpr std::array<std::string_view, 10> PICTURE_EXTENSIONS = {
    "png", "jpg", "jpeg", "gif", "bmp", "svg", "webp", "avif", "apng", "tif"};

// The target without its "#" part.
std::string_view without_fragment(std::string_view target) {
    return target.substr(0, target.find('#'));
}

// The pictures and files are copied flat: a target's folders are not in their address.
std::string_view file_name_of(std::string_view path) {
    return last_path_component(path).value_or(path);
}

// One to six ASCII digits. "1234567" or an empty text is no size, so a display text like that
// stays alt text.
bool is_digits(std::string_view text) {
    if (text.empty() || text.size() > 6)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "300" gives the width, "300x200" the width and the height; false for any other text.
bool read_size(std::string_view text, std::string_view& width, std::string_view& height) {
    if (is_digits(text)) {
        width = text;
        return true;
    }
    // Splits at the first "x": "300x200x100" leaves "200x100" as the height, which is refused. The
    // outputs are set only once both halves pass, so a failed call leaves them as they were.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos || !is_digits(text.substr(0, x)) ||
        !is_digits(text.substr(x + 1)))
        return false;
    width = text.substr(0, x);
    height = text.substr(x + 1);
    return true;
}

}  // namespace

EmbedKind embed_kind(std::string_view target) {
    // The "#" part goes first, or the dot in "Lore#1.2" would give the note an extension.
    const std::optional<std::string_view> found = extension(without_fragment(target));
    if (!found || found->empty())
        return EmbedKind::Note;
    const std::string extension = fold_name(*found);
    if (extension == "md")
        return EmbedKind::Note;
    const bool picture = std::find(PICTURE_EXTENSIONS.begin(), PICTURE_EXTENSIONS.end(),
                                   extension) != PICTURE_EXTENSIONS.end();
    return picture ? EmbedKind::Picture : EmbedKind::File;
}

std::string picture_embed_html(std::string_view target, std::string_view display) {
    const std::string_view name = file_name_of(without_fragment(target));
    std::string_view width;
    std::string_view height;
    std::string_view alt = display;
    if (read_size(display, width, height)) {
        alt = {};
    } else if (const std::size_t bar = display.rfind('|');
               bar != std::string_view::npos &&
               read_size(without_outer_blanks(display.substr(bar + 1), " "), width, height)) {
        // "right|300", as themes read the words before the size.
        alt = without_outer_blanks(display.substr(0, bar), " ");
    }
    const bool sized = !width.empty();
    std::string html = "<img src=\"";
    append_name_href(html, name);
    html += "\" alt=\"";
    append_name_text(html, alt.empty() ? name : alt);
    html += '"';
    if (sized) {
        html += " width=\"";
        // Written as is, since read_size lets only digits through.
        html += width;
        html += '"';
    }
    if (!height.empty()) {
        html += " height=\"";
        html += height;
        html += '"';
    }
    html += '>';
    return html;
}

std::string file_link_opening(std::string_view target) {
    const std::size_t hash = target.find('#');
    std::string html = "<a href=\"";
    // Without a "#", `hash` is npos and substr keeps the whole target.
    append_name_href(html, file_name_of(target.substr(0, hash)));
    if (hash != std::string_view::npos)
        append_written_url(html, target.substr(hash));
    html += "\">";
    return html;
}

std::string file_embed_html(std::string_view target, std::string_view display) {
    const std::string_view name = file_name_of(target.substr(0, target.find('#')));
    std::string html = file_link_opening(target);
    append_name_text(html, display.empty() ? name : display);
    html += "</a>";
    return html;
}

}  // namespace skelda
