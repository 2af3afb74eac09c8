#include "parse/inline_tags.hpp"

#include "markdown/html_writer.hpp"
#include "template/tag_hue.hpp"

namespace skelda {

std::string inline_tag_link(std::string_view tag) {
    // The tag patterns admit no character that needs escaping in an attribute or a text.
    std::string html = "<a href=\"tags.html#";
    html += tag;
    html += "\" class=\"tag\" style=\"--tag-hue: ";
    html += std::to_string(tag_hue(tag));
    html += "\">";
    html += tag;
    html += "</a>";
    return html;
}

std::string text_with_tag_links(std::string_view text, const TagMatcher& tag_matcher) {
    std::string html;
    const char* written = text.data();
    for (const std::string_view tag : tag_matcher.find_all(text)) {
        escape_text(std::string_view(written, static_cast<std::size_t>(tag.data() - written)),
                    html);
        html += inline_tag_link(tag);
        written = tag.data() + tag.size();
    }
    escape_text(
        std::string_view(written, static_cast<std::size_t>(text.data() + text.size() - written)),
        html);
    return html;
}

}  // namespace skelda
