// How the program writes a note's name or a link target into the site's HTML: as the
// address of a page or a picture, and as text (a title, a link text, an attribute value).
// A name holds any character a file name may hold, so nothing in it may end the attribute
// or the element it stands in, and an address must reach the file of that very name. A name
// without the characters that matter here comes out byte for byte, and costs one scan.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// How the attribute that receives the value is written: between double quotes, or bare.
enum class AttributeQuotes { Double, None };

// Appends `name` as the relative address of the file so named: "\"", "<", ">", "#", "?",
// "%" and the control characters (U+0000 to U+001F, U+007F, and U+0080 to U+009F as their
// two UTF-8 bytes) percent-encoded, byte by byte; everything else, blanks and letters of any
// script included, as it is. For a bare attribute the blank, "'", "=" and "`" are
// percent-encoded too, since they would end or trouble an unquoted value.
void append_name_href(std::string& out, std::string_view name,
                      AttributeQuotes quotes = AttributeQuotes::Double);

// Appends `text` with "&", "<", ">" and "\"" written as character references. For a bare
// attribute the blank, "'", "=", "`" and the control characters that end an unquoted value
// (tab, line feed, form feed, carriage return) are written as numeric references too.
void append_name_text(std::string& out, std::string_view text,
                      AttributeQuotes quotes = AttributeQuotes::Double);

// `text` as append_name_text writes it, for a double-quoted attribute or element text.
std::string name_text(std::string_view text);

// Appends an address that a note writes itself (an image destination): kept as written,
// its query, fragment and percent escapes included, except "\"", "<", ">" and the control
// characters, percent-encoded, so that it cannot leave its double-quoted attribute.
void append_written_url(std::string& out, std::string_view url);

}  // namespace skelda
