/*
 * Rewrites HTML into one fixed spelling, so that two texts can be compared as plain strings.
 * Normalizer::run makes a single pass and cuts the input into text, tags and verbatim pieces,
 * handing each on in source order. The order matters because text() and write_tag() share state:
 * what was written last, under which tag name, and whether a pre element is open. Whitespace is
 * dropped from both sides: text() trims what follows a block tag, and write_tag() trims the output
 * already written before one. Values are decoded while reading and escaped while writing, so
 * different spellings of one character meet in the middle.
 */
#include "html_normalizer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "markdown/detail/entities.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda::conformance {

namespace {

// ASCII whitespace only. The bytes of a no-break space do not match, so it survives the collapsing
// in text() as a visible character.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Needs a character that is_hex accepts; others give a meaningless number. For example 'B' becomes
// 'b', and 'b' - 'a' + 10 is 11.
int hex_value(char c) {
    if (is_digit(c))
        return c - '0';
    return lower(c) - 'a' + 10;
}

// Block-level tags: whitespace around them does not show, so it is dropped.
bool is_block_tag(std::string_view name) {
    // Names must be compared in lower case, which read_tag guarantees. "br" is not in the list:
    // text() treats it separately and drops only line breaks after it.
    static constexpr std::string_view BLOCK_TAGS[] = {
        "address", "article",  "aside",    "blockquote", "body",    "caption", "center",
        "col",     "colgroup", "dd",       "details",    "dialog",  "dir",     "div",
        "dl",      "dt",       "fieldset", "figcaption", "figure",  "footer",  "form",
        "frame",   "frameset", "h1",       "h2",         "h3",      "h4",      "h5",
        "h6",      "head",     "header",   "hr",         "html",    "iframe",  "legend",
        "li",      "link",     "main",     "menu",       "nav",     "ol",      "optgroup",
        "option",  "p",        "param",    "pre",        "section", "summary", "table",
        "tbody",   "td",       "tfoot",    "th",         "thead",   "title",   "tr",
        "ul"};
    return std::find(std::begin(BLOCK_TAGS), std::end(BLOCK_TAGS), name) != std::end(BLOCK_TAGS);
}

// Character references decoded; whatever is no reference is kept as written.
std::string decode_references(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t semicolon = text.find(';', i + 1);
        // At most 39 characters may stand between "&" and ";". With a semicolon further off, the
        // "&" is ordinary text.
        if (semicolon != std::string_view::npos && semicolon - i <= 40) {
            const std::string_view body = text.substr(i + 1, semicolon - i - 1);
            if (body.size() >= 2 && body[0] == '#') {
                const bool hex = body[1] == 'x' || body[1] == 'X';
                const std::string_view digits = body.substr(hex ? 2 : 1);
                // "&#x;" has no digits and is refused here. Eight digits at most, hexadecimal or
                // decimal, keep the sum below within 32 bits.
                const bool valid = !digits.empty() && digits.size() <= 8 &&
                                   std::all_of(digits.begin(), digits.end(), [&](char c) {
                                       return hex ? is_hex(c) : is_digit(c);
                                   });
                if (valid) {
                    char32_t code = 0;
                    // For "&#x41;" the steps are 0 * 16 + 4 = 4, then 4 * 16 + 1 = 65, the letter
                    // A.
                    for (char c : digits)
                        code = code * (hex ? 16 : 10) + static_cast<char32_t>(hex_value(c));
                    // A reference to U+0000 stands for U+FFFD, as in a browser.
                    append_utf8(code == 0 ? U'\uFFFD' : code, out);
                    i = semicolon + 1;
                    continue;
                }
            } else if (!body.empty()) {
                // The name is passed without "&" and ";". An empty answer counts as an unknown
                // name, and the reference then stays as written.
                const std::string_view decoded = lookup_entity(body);
                if (!decoded.empty()) {
                    out.append(decoded);
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // Only the "&" itself is copied, not everything up to the semicolon, so a reference that
        // starts inside the refused part is still found: in "&x&amp;" the second one is decoded.
        out.push_back(text[i++]);
    }
    return out;
}

// Appends to `out`. `quotes` is set for attribute values, which are written between double quotes
// and would otherwise end early; in text a double quote stays itself.
void escape(std::string_view text, bool quotes, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                if (quotes) {
                    out.append("&quot;");
                    break;
                }
                [[fallthrough]];
            default:
                out.push_back(c);
        }
    }
}

// Percent escapes decoded, then every byte outside a fixed safe set encoded.
std::string normalize_url(std::string_view url) {
    std::string bytes;
    for (std::size_t i = 0; i < url.size(); ++i) {
        // A "%" without two hex digits behind it is taken as a plain byte. As "%" is not in SAFE,
        // it comes out encoded: "%zz" becomes "%25zz".
        if (url[i] == '%' && i + 2 < url.size() && is_hex(url[i + 1]) && is_hex(url[i + 2])) {
            bytes.push_back(static_cast<char>(hex_value(url[i + 1]) * 16 + hex_value(url[i + 2])));
            i += 2;
        } else {
            bytes.push_back(url[i]);
        }
    }
    // Decoding first makes the result independent of how the source escaped: "%c3%a9" and the raw
    // bytes of "é" both give "%C3%A9", and "%41" gives "A".
    static constexpr std::string_view SAFE = "-._~!$&'()*+,;=:@/?#";
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Bytes from 0x80 up may be negative as char, and the shift below would then give a
        // negative index into HEX. Unsigned, 0xE9 splits into 14 and 9, written as "E9".
        const auto byte = static_cast<unsigned char>(c);
        if (is_alpha(c) || is_digit(c) || SAFE.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0xF]);
        }
    }
    return out;
}

// The name is in lower case and the value has its character references decoded, so it must be
// escaped again when written. The value is empty when the source gave none.
struct Attribute {
    std::string name;
    std::string value;
};

// Filled by read_tag, which appends to the name and attributes and sets `closing` only to true, so
// each attempt needs a fresh Tag. After a failed attempt the contents are partial and `end` is not
// set.
struct Tag {
    std::string name;
    bool closing = false;
    std::vector<Attribute> attributes;
    std::size_t end = 0;  // offset just past the ">"
};

bool is_name_char(char c) {
    return is_alpha(c) || is_digit(c) || c == '-';
}

// The offset of the first byte from `pos` on that is no white space.
std::size_t skip_spaces(std::string_view html, std::size_t pos) {
    while (pos < html.size() && is_space(html[pos]))
        ++pos;
    return pos;
}

// Reads a start or end tag at `start` (a "<"); false when it is none.
bool read_tag(std::string_view html, std::size_t start, Tag& tag) {
    std::size_t i = start + 1;
    if (i < html.size() && html[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // A letter must follow "<" or "</" directly, so "a < b" and "<3" remain text.
    if (i >= html.size() || !is_alpha(html[i]))
        return false;
    while (i < html.size() && is_name_char(html[i]))
        tag.name.push_back(lower(html[i++]));
    for (;;) {
        const std::size_t before_blanks = i;
        i = skip_spaces(html, i);
        if (i >= html.size())
            return false;
        if (html[i] == '>')
            break;
        // Steps onto the ">", so that both ways out of the loop leave `i` there and `end` is
        // computed alike. The slash is not recorded, which is why "<br />" and "<br>" come out
        // equal.
        if (!tag.closing && html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>') {
            ++i;
            break;
        }
        // An end tag may have blanks before its ">" but no attributes: "</p >" is a tag, "</p x>"
        // is not. Without a blank, as in <a b="1"c>, a start tag is refused too.
        if (tag.closing || i == before_blanks)
            return false;  // attributes need a blank first
        Attribute attribute;
        while (i < html.size() && !is_space(html[i]) && html[i] != '"' && html[i] != '\'' &&
               html[i] != '>' && html[i] != '/' && html[i] != '=' && html[i] != '<') {
            attribute.name.push_back(lower(html[i++]));
        }
        // Happens when the next character cannot begin a name, such as "=" or a slash that is not
        // followed by ">".
        if (attribute.name.empty())
            return false;
        // Looks ahead with `j` and leaves `i` at the end of the name. If no "=" follows, the
        // blanks are still unread, and the next round needs them as the separator: in "<input
        // disabled checked>" the second attribute would otherwise be refused.
        std::size_t j = skip_spaces(html, i);
        if (j < html.size() && html[j] == '=') {
            j = skip_spaces(html, j + 1);
            if (j >= html.size())
                return false;
            if (html[j] == '"' || html[j] == '\'') {
                // Only the same kind of quote ends the value, so a ">" or the other quote inside
                // it does not end the tag.
                const std::size_t close = html.find(html[j], j + 1);
                if (close == std::string_view::npos)
                    return false;
                attribute.value = decode_references(html.substr(j + 1, close - j - 1));
                i = close + 1;
            } else {
                const std::size_t value_start = j;
                // A slash does not end an unquoted value: "<a href=x/>" has the value "x/".
                while (j < html.size() && !is_space(html[j]) && html[j] != '"' && html[j] != '\'' &&
                       html[j] != '=' && html[j] != '<' && html[j] != '>' && html[j] != '`') {
                    ++j;
                }
                if (j == value_start)
                    return false;
                attribute.value = decode_references(html.substr(value_start, j - value_start));
                i = j;
            }
        }
        tag.attributes.push_back(std::move(attribute));
    }
    tag.end = i + 1;
    return true;
}

// Holds the state of one pass. Nothing resets it and run() moves the output away, so an object
// serves for one text only.
class Normalizer {
  public:
    std::string run(std::string_view html) {
        std::size_t i = 0;
        std::size_t text_start = 0;
        // Everything from text_start up to `i` is text not yet written. It is written when a tag
        // or verbatim piece is recognised, before that piece, so that the output keeps the source
        // order.
        while (i < html.size()) {
            if (html[i] != '<') {
                ++i;
                continue;
            }
            const std::size_t verbatim_end = verbatim_at(html, i);
            if (verbatim_end != 0) {
                text(html.substr(text_start, i - text_start));
                out_.append(html.substr(i, verbatim_end - i));
                // Marks that the latest output is no tag, so text() does not trim after it,
                // although last_tag_ still holds the name of an earlier tag.
                last_ = Last::Other;
                i = text_start = verbatim_end;
                continue;
            }
            Tag tag;
            if (read_tag(html, i, tag)) {
                text(html.substr(text_start, i - text_start));
                write_tag(tag);
                i = text_start = tag.end;
                continue;
            }
            // The "<" begins nothing. text_start stays where it is, so the character joins the
            // pending text and is later written as "&lt;".
            ++i;
        }
        text(html.substr(text_start));
        return std::move(out_);
    }

  private:
    // The kind of piece written last. Start is also the initial value; this does no harm because
    // last_tag_ is empty then and matches neither "br" nor a block tag.
    enum class Last { Start, End, Text, Other };

    // The end of a comment, processing instruction, CDATA section or declaration at `i`,
    // or 0 when none starts there.
    static std::size_t verbatim_at(std::string_view html, std::size_t i) {
        const std::string_view rest = html.substr(i);
        std::string_view closer;
        // Where the search for the closer begins: after the opener, whose own characters must not
        // count towards it. "<?>" therefore does not close itself.
        std::size_t from = 0;
        if (rest.starts_with("<!--")) {
            closer = "-->";
            from = 4;
        } else if (rest.starts_with("<?")) {
            closer = "?>";
            from = 2;
        } else if (rest.starts_with("<![CDATA[")) {
            closer = "]]>";
            from = 9;
        } else if (rest.size() > 2 && rest[1] == '!' && is_alpha(rest[2])) {
            closer = ">";
            from = 2;
        } else {
            return 0;
        }
        // Without a closer the result is 0, and run() goes on to treat the "<" as text. A real end
        // is always greater than 0, so the two cannot be confused.
        const std::size_t found = rest.find(closer, from);
        return found == std::string_view::npos ? 0 : i + found + closer.size();
    }

    void text(std::string_view raw) {
        if (raw.empty())
            return;
        // Decoding comes before the whitespace rules, so "&#10;" is collapsed or dropped like a
        // line break typed directly.
        std::string data = decode_references(raw);
        // Only line breaks go here, not spaces, and this applies inside pre as well.
        if ((last_ == Last::Start || last_ == Last::End) && last_tag_ == "br") {
            const std::size_t first = data.find_first_not_of('\n');
            data.erase(0, first == std::string::npos ? data.size() : first);
        }
        if (!in_pre_) {
            // Collapsing looks at this piece alone: "a \n\t b" becomes "a b", but a space on each
            // side of an inline tag is kept.
            std::string collapsed;
            for (char c : data) {
                if (is_space(c)) {
                    if (collapsed.empty() || collapsed.back() != ' ')
                        collapsed.push_back(' ');
                } else {
                    collapsed.push_back(c);
                }
            }
            data = std::move(collapsed);
            if ((last_ == Last::Start || last_ == Last::End) && is_block_tag(last_tag_)) {
                const std::size_t first = data.find_first_not_of(' ');
                data.erase(0, first == std::string::npos ? data.size() : first);
                // After a block end tag the trailing space goes too. After a start tag it stays
                // for now, and write_tag() removes it if a block tag comes next.
                if (last_ == Last::End) {
                    while (!data.empty() && data.back() == ' ')
                        data.pop_back();
                }
            }
        }
        escape(data, false, out_);
        last_ = Last::Text;
    }

    void strip_trailing_space() {
        while (!out_.empty() && is_space(out_.back()))
            out_.pop_back();
    }

    void write_tag(Tag& tag) {
        if (tag.closing) {
            // "pre" is itself a block tag, so it has to be tested first: stripping here would eat
            // the final line break of preformatted text.
            if (tag.name == "pre") {
                in_pre_ = false;
            } else if (is_block_tag(tag.name)) {
                strip_trailing_space();
            }
            out_.append("</").append(tag.name).push_back('>');
            last_ = Last::End;
            last_tag_ = tag.name;
            return;
        }
        if (tag.name == "pre")
            in_pre_ = true;
        if (is_block_tag(tag.name))
            strip_trailing_space();
        out_.push_back('<');
        out_.append(tag.name);
        // The sort is stable so that repeated names keep their source order; duplicates are all
        // written, and their order remains part of the comparison.
        std::stable_sort(tag.attributes.begin(), tag.attributes.end(),
                         [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
        for (const Attribute& attribute : tag.attributes) {
            out_.push_back(' ');
            out_.append(attribute.name);
            out_.append("=\"");
            // The three layers are undone and redone in order: read_tag has decoded the
            // references, then the URL is normalised, then escaped. "a b&amp;c" ends as
            // "a%20b&amp;c".
            if (attribute.name == "href" || attribute.name == "src") {
                escape(normalize_url(attribute.value), true, out_);
            } else {
                escape(attribute.value, true, out_);
            }
            out_.push_back('"');
        }
        out_.push_back('>');
        last_ = Last::Start;
        last_tag_ = tag.name;
    }

    std::string out_;
    Last last_ = Last::Start;
    std::string last_tag_;
    bool in_pre_ = false;
};

}  // namespace

std::string normalize_html(std::string_view html) {
    return Normalizer().run(html);
}

}  // namespace skelda::conformance
