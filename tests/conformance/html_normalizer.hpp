// Canonical form of an HTML text, for comparing the engine's output with the expected
// output of a published example. The sources escape and space their HTML in different but
// equivalent ways (a double quote in text as "&quot;" or as itself, "<br>" or "<br />",
// attributes in another order, line breaks between block tags or none); after
// normalize_html such pairs are equal, while any difference in structure or text stays.
#pragma once

#include <string>
#include <string_view>

namespace skelda::conformance {

// - Tags: names and attribute names in lower case, attributes sorted by name, every value
//   double-quoted with character references decoded and "&", "<", ">", "\"" escaped; an
//   attribute without value gets an empty one; the "/" of a self-closing tag is dropped.
//   In href and src, percent escapes are decoded and the URL re-encoded one fixed way.
// - Text: character references decoded (a "&" that starts none counts as "&amp;"), then
//   "&", "<", ">" escaped; outside <pre>, runs of whitespace become one space, and
//   whitespace next to a block-level tag is dropped, as is a line break after <br>.
// - Comments, processing instructions, declarations and CDATA are kept as they are; a "<"
//   that starts no tag is text.
std::string normalize_html(std::string_view html);

}  // namespace skelda::conformance
