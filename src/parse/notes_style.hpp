// How the campaign's notes are written, fixed when the program is built: the site's own
// conventions, or those of notes kept in Obsidian. The style chooses the Markdown
// extensions the notes are read with and the rules of the page rendering.
#pragma once

#include <cstdint>

#include "markdown/options.hpp"

namespace skelda {

enum class NotesStyle : std::uint8_t {
    Skelda,    // the site's own dialect and conventions
    Obsidian,  // callouts, comments, highlights, inline tags, embeds, query blocks
};

// The extensions the notes of `style` are read with, everywhere a note is parsed.
constexpr MarkdownOptions markdown_options(NotesStyle style) {
    return style == NotesStyle::Obsidian ? OBSIDIAN_OPTIONS : MARKDOWN_OPTIONS;
}

}  // namespace skelda
