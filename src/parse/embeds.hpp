// What `![[target]]` shows in a note kept in Obsidian: a picture, a link to another file,
// or another note's text.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

enum class EmbedKind {
    Picture,  // a picture file: shown
    File,     // any other file with an extension (a PDF, a sound): linked
    Note,     // no extension, or ".md": the note's text, embedded
};

// The kind of the embed of `target` (what stands between "![[" and "|" or "]]"), from the
// extension of its last path component, without regard to case; a "#" part is not read.
// A name whose extension is no picture's and not "md" names a file, so a note embedded by
// a name with a dot in it ("Acte 1.2") must be written with its ".md".
EmbedKind embed_kind(std::string_view target);

// The picture `![[target|display]]`: the pictures are copied flat into the folder of the
// pages, so the source is the target's file name. A display text "300" gives the width,
// "300x200" width and height; any other display text is the alt text (the file name when
// there is none).
std::string picture_embed_html(std::string_view target, std::string_view display);

// The opening tag of a link to the copied file `target` (its file name, with the "#" part
// kept).
std::string file_link_opening(std::string_view target);

// A link to the copied file `target` (its file name, with the "#" part kept): the display
// text, or the file name, as its text.
std::string file_embed_html(std::string_view target, std::string_view display);

}  // namespace skelda
