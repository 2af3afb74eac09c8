// Links between notes kept in Obsidian, once the note index has found the note a link names:
// the address of the page (and of the heading or block in it), the text a wiki link without
// display text shows, and which Markdown link targets name a note file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "markdown/options.hpp"
#include "site/attachment_names.hpp"
#include "site/note_index.hpp"

namespace skelda {

// The address of `linked` for a link on the page of the note at `page_note_path`: the page
// (the campaign page under its final name), then "#" and the anchor of its fragment when
// there is one; on that note's own page, the anchor alone. The anchor is the id the page gives the
// heading whose text is the fragment's last part after a "#" ("Lieux#Les quais": "Les-quais"), or
// "^id" for a block. Written for a double-quoted attribute.
std::string note_link_href(const LinkedNote& linked, std::string_view page_note_path);

// The opening tag of the popover link to `href` (already written for the attribute) with the
// title `title`, as wiki links are written.
std::string popover_link_opening(std::string_view href, std::string_view title);

// Appends popover_link_opening(note_link_href(linked, page_note_path), title) to `html`.
void append_note_link_opening(std::string& html, const LinkedNote& linked,
                              std::string_view page_note_path, std::string_view title);

// The text of the heading a link names by `heading` ("L'élève": "L’élève"), as a note read
// with `options` gives it: the heading's Markdown read as a heading's (smart punctuation,
// emphasis), its texts only. Links write a heading as Obsidian does, by its plain text,
// and the page gives it an id from that text.
std::string heading_text_of(std::string_view heading, MarkdownOptions options);

// What a wiki link to `target` without display text shows: the target with each "#" of a
// heading or block path written " > " ("Note#Heading": "Note > Heading"), a block's id
// without its "^" ("Note#^id": "Note > id"), and a link within the note ("#Heading")
// without its leading "#".
std::string wiki_link_shown_text(std::string_view target);

// The note file a Markdown link's target names, decoded ("%20" as a blank), with its
// fragment ("Port%20Brume.md#Les%20quais": "Port Brume.md#Les quais"): a relative address
// (no scheme, not "//") whose path ends in ".md". Nothing for any other target.
std::optional<std::string> note_file_target(std::string_view target);

// The note a Markdown link without extension names, as Obsidian reads it ("Tour%20Grise":
// "Tour Grise", with its fragment decoded as note_file_target does): a relative address,
// not only a fragment or a query, whose last path component holds no ".". Nothing for any
// other target. The caller adds ".md" (see NoteIndex::resolve_relative).
std::optional<std::string> extensionless_note_target(std::string_view target);

// The address of the copy of the attachment a Markdown link or picture names by a relative
// path ("../Assets/carte%20x.png#x": "carte%20x.png#x"): attachments are copied flat next
// to the pages, so only the file name and what follows it remain. With `copied`, a name
// that only a copy of another case has is given that copy's name ("carte.PNG" for
// "Carte.png", folder or not). Nothing for an address with a scheme, of a file that is no
// attachment (see is_attachment), or that stays as written.
std::optional<std::string> attachment_address(std::string_view target,
                                              const AttachmentNames* copied = nullptr);

// `html`, a piece of HTML a note writes, with the quoted values of its `src` and `href`
// attributes that name an attachment by a path replaced by attachment_address's
// (`<img src="Assets/carte.png" width="200">`: `src="carte.png"`). Nothing when no value
// changes.
std::optional<std::string> html_with_attachment_addresses(std::string_view html,
                                                          const AttachmentNames* copied = nullptr);

// The address of a note file written between angle brackets, which the parser reads as HTML
// when the name holds a blank: `html` is "<" address ">" (and a line end, for a line of an
// HTML block), the address without blank at its ends, angle brackets, quotes or "=", and
// note_file_target takes it ("<Port Brume.md>": "Port Brume.md"). Nothing otherwise.
std::optional<std::string_view> bracketed_note_file(std::string_view html);

}  // namespace skelda
