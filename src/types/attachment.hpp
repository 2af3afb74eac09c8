// The files that notes kept in Obsidian show or link besides other notes: pictures, PDF and
// other documents, sounds, videos and archives, wherever they lie in the notes folder.
#pragma once

#include <string_view>

namespace skelda {

// Whether the file at `path` is an attachment, from the extension of its last component,
// without regard to case ("Cartes/Port.PNG", "regles.pdf"). Notes, and files that may hold
// text of their own (a canvas, a drawing, a web page), are not attachments.
bool is_attachment(std::string_view path);

}  // namespace skelda
