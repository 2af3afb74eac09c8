/*
 * Writes tags as links to their section of the tags page. Both public paths build each link in one
 * helper; a text is copied from left to right, the stretches between tags escaped and each tag
 * replaced by its link.
 */
#include "parse/inline_tags.hpp"

#include <charconv>

#include "markdown/html_writer.hpp"
#include "template/tag_hue.hpp"

namespace skelda {
namespace {

void append_inline_tag_link(std::string& html, std::string_view tag) {
    // The tag patterns admit no character that needs escaping in an attribute or a text.
    html += "<a href=\"tags.html#";
    html += tag;
    html += "\" class=\"tag\" style=\"--tag-hue: ";
    char hue[16];
    // to_chars writes no terminating null, so the end pointer it returns bounds the digits.
    html.append(hue, std::to_chars(hue, hue + sizeof hue, tag_hue(tag)).ptr);
    html += "\">";
    html += tag;
    html += "</a>";
}

}  // namespace

std::string inline_tag_link(std::string_view tag) {
    std::string html;
    append_inline_tag_link(html, tag);
    return html;
}

std::string text_with_tag_links(std::string_view text, const TagMatcher& tag_matcher) {
    return text_with_tag_links(text, tag_matcher.find_all(text));
}

std::string text_with_tag_links(std::string_view text, const std::vector<std::string_view>& tags) {
    std::string html;
    html.reserve(text.size() + tags.size() * 64);
    const char* written = text.data();
    for (const std::string_view tag : tags) {
        // Each tag must be a view into `text`, in order and without overlap, because pointer
        // differences give the gaps: "Bob #pnj & co" yields "Bob ", the link, then " & co"
        // escaped.
        escape_text(std::string_view(written, static_cast<std::size_t>(tag.data() - written)),
                    html);
        append_inline_tag_link(html, tag);
        written = tag.data() + tag.size();
    }
    escape_text(
        std::string_view(written, static_cast<std::size_t>(text.data() + text.size() - written)),
        html);
    return html;
}

}  // namespace skelda
