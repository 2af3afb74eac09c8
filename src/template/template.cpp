#include "template/template.hpp"

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "markdown/html_writer.hpp"
#include "markdown/parser.hpp"
#include "site/page_names.hpp"
#include "template/html_names.hpp"
#include "template/tag_hue.hpp"
#include "types/console_text.hpp"
#include "types/fatal.hpp"
#include "types/path.hpp"
#include "types/utf8.hpp"

namespace skelda {

namespace {

// Replaces every occurrence of `placeholder` in `text`, left to right, without scanning the
// inserted values again.
void fill(std::string& text, std::string_view placeholder, std::string_view value) {
    std::size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        return;
    }
    std::string result;
    result.reserve(text.size() + value.size());  // enough for one occurrence, the usual case
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(placeholder, from)) {
        result.append(text, from, at - from);
        result.append(value);
        from = at + placeholder.size();
    }
    result.append(text, from);
    text = std::move(result);
}

// Whether `text` holds "{" or "}".
bool has_brace(std::string_view text) {
    return !text.empty() && (std::memchr(text.data(), '{', text.size()) != nullptr ||
                             std::memchr(text.data(), '}', text.size()) != nullptr);
}

// Whether every brace of `text` belongs to a placeholder: "{{ ", a name of lower-case ASCII
// letters and "-", " }}".
bool braces_only_in_placeholders(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '{' && text[at] != '}') {
            continue;
        }
        const std::size_t name = at + 3;
        if (text.substr(at, 3) != "{{ ") {
            return false;
        }
        std::size_t end = name;
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-')) {
            ++end;
        }
        if (end == name || text.substr(end, 3) != " }}") {
            return false;
        }
        at = end + 2;  // on the placeholder's last brace; the loop steps past it
    }
    return true;
}

struct Filling {
    std::string_view placeholder;
    std::string_view value;
};

// Appends `text` with each placeholder replaced by its value, filled one placeholder after
// another like `fill`: a placeholder that an earlier value brings in is filled by a later one.
// When no value holds a brace and every brace of the template belongs to a placeholder, a
// value can neither hold a placeholder nor form one with the text around it (a placeholder
// needs braces at both ends, and one that starts at a placeholder of the template is that
// placeholder), so a single pass over the template gives the same text without copying the
// values again for every placeholder.
// `text_is_plain` is what braces_only_in_placeholders says of `text`.
void append_filled(std::string_view text, bool text_is_plain,
                   std::initializer_list<Filling> fillings, std::string& out) {
    bool plain = text_is_plain;
    std::size_t size = text.size();
    for (const Filling& filling : fillings) {
        plain = plain && !has_brace(filling.value);
        size += filling.value.size();
    }
    if (!plain) {
        std::string filled(text);
        for (const Filling& filling : fillings) {
            fill(filled, filling.placeholder, filling.value);
        }
        out += filled;
        return;
    }
    out.reserve(out.size() + size);
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("{{ ", from)) != std::string_view::npos;) {
        const std::size_t end = text.find(" }}", at) + 3;
        const std::string_view placeholder = text.substr(at, end - at);
        out.append(text, from, at - from);
        std::string_view value = placeholder;
        for (const Filling& filling : fillings) {
            if (filling.placeholder == placeholder) {
                value = filling.value;
                break;
            }
        }
        out.append(value);
        from = end;
    }
    out.append(text, from);
}

// The post block of `post` appended to `out`.
void append_post(const Post& post, std::string& out) {
    // The template never changes: it is looked at once.
    static const bool post_template_is_plain = braces_only_in_placeholders(POST_TEMPLATE);
    append_filled(POST_TEMPLATE, post_template_is_plain,
                  {{"{{ content }}", post.content},
                   {"{{ tags }}", post.tags},
                   {"{{ title }}", post.title},
                   {"{{ toc }}", post.toc}},
                  out);
}

// The heading level of a table-of-contents entry: "h" and a decimal number up to 255.
unsigned toc_level(const std::string& level_tag) {
    if (level_tag.size() < 2 || level_tag[0] != 'h') {
        fatal("invalid heading level in the table of contents: " + level_tag);
    }
    unsigned level = 0;
    for (std::size_t i = 1; i < level_tag.size(); ++i) {
        const char c = level_tag[i];
        level = level * 10 + static_cast<unsigned>(c - '0');
        if (c < '0' || c > '9' || level > 255) {
            fatal("invalid heading level in the table of contents: " + level_tag);
        }
    }
    return level;
}

// The link to a note's page: its page file name (the path's last component with its
// extension, after the last "." unless that dot starts the name, replaced by "html"), as
// UTF-8 text; the campaign page is linked as "index.html", the name the build gives it.
// The address of the page file `page_name` (invalid UTF-8 as U+FFFD).
std::string page_name_href(std::string_view page_name) {
    std::string name = is_valid_utf8(page_name) ? std::string(page_name) : to_utf8_lossy(page_name);
    if (const std::string_view href = page_href(name); href != name) {
        return std::string(href);  // the campaign page, under its final name
    }
    return name;
}

std::string index_href(std::string_view note_path) {
    std::string name = with_html_extension(note_path.substr(note_path.rfind('/') + 1));
    return page_name_href(name);
}

// heading_id of `text`, appended to `out`.
void append_heading_id(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out += text;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == ' ') {
            out[i] = '-';
        }
    }
}

// One note's line on the tag index page: the address of its page and its title, both
// names, written so that they stay what they are (see append_name_href).
void append_index_entry(std::string_view href, std::string_view text, std::string& out) {
    out += "<li><a href=\"";
    append_name_href(out, href);
    out += "\">";
    append_name_text(out, text);
    out += "</a></li>";
}

struct Renderer {
    std::ostream& console;

    std::string operator()(const Page& page) const {
        std::string out(PAGE_TEMPLATE);
        fill(out, "{{ content }}", page.content);
        return out;
    }

    std::string operator()(const Heading& heading) const {
        std::string out;
        out.reserve(2 * heading.tag.size() + 2 * heading.text.size() + 12);
        out += '<';
        out += heading.tag;
        out += " id='";
        append_heading_id(heading.text, out);
        out += "'>";
        out += heading.text;
        out += "</";
        out += heading.tag;
        out += '>';
        return out;
    }

    std::string operator()(const Tag& tag) const {
        if (tag.name == "#Page") {
            return {};
        }
        static const bool tag_template_is_plain = braces_only_in_placeholders(TAG_TEMPLATE);
        const std::string hue = std::to_string(tag_hue(tag.name));
        std::string out;
        append_filled(TAG_TEMPLATE, tag_template_is_plain,
                      {{"{{ tag }}", tag.name}, {"{{ tag-hue }}", hue}}, out);
        return out;
    }

    std::string operator()(const Figure& figure) const {
        std::string out(FIGURE_TEMPLATE);
        fill(out, "{{ url }}", figure.url);
        fill(out, "{{ title }}", render_markdown(figure.title));
        fill(out, "{{ alt }}", figure.alt);
        fill(out, "{{ size }}", figure.size);
        return out;
    }

    std::string operator()(const Toc& toc) const {
        std::string out;
        unsigned previous = 0;
        for (const TocEntry& entry : toc.entries) {
            const unsigned level = toc_level(entry.level);
            if (level < previous) {
                out += "</ul>";
            }
            if (level > previous) {
                out += "<ul>";
            }
            out += "<li><a href='#";
            append_heading_id(entry.text, out);
            out += "'>";
            out += entry.text;
            out += "</a></li>";
            previous = level;
        }
        return out;
    }

    std::string operator()(const TagIndexEntry& entry) const {
        std::string out;
        append_index_entry(entry.href, entry.text, out);
        return out;
    }

    std::string operator()(const Sidenote& note) const {
        console << console_text(note.definition) << '\n';
        std::string out(SIDENOTE_TEMPLATE);
        fill(out, "{{ id }}", note.id);
        fill(out, "{{ definition }}", note.definition);
        return out;
    }
};

// About what a tag's heading takes on the tag index page, beside its lines.
constexpr std::size_t INDEX_BYTES_PER_TAG = 512;

// The lines of the tag index by entry: a note stands under each of its tags with the same
// line, which is written once.
class IndexLines {
  public:
    std::string_view line(const IndexEntry& entry) {
        auto [at, added] = lines_.try_emplace(Key{entry.title, entry.path, entry.page_name});
        if (added)
            at->second = tag_index_line(entry);
        return at->second;
    }

  private:
    struct Key {
        std::string_view title, path, page_name;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            const std::hash<std::string_view> hash;
            return hash(key.path) ^ (hash(key.page_name) * 31) ^ (hash(key.title) * 961);
        }
    };
    std::unordered_map<Key, std::string, KeyHash> lines_;
};

}  // namespace

std::string render(const Template& value, std::ostream& console) {
    return std::visit(Renderer{console}, value);
}

std::string tag_index_line(const IndexEntry& entry) {
    std::string line;
    append_index_entry(
        entry.page_name.empty() ? index_href(entry.path) : page_name_href(entry.page_name),
        entry.title, line);
    return line;
}

std::string render_tag_index(const TagMap& tags) {
    IndexLines lines;
    TagLines tag_lines;
    for (const auto& [tag, entries] : tags) {
        std::string& under_tag = tag_lines[tag];
        for (const IndexEntry& entry : entries)
            under_tag += lines.line(entry);
    }
    return render_tag_lines(tag_lines);
}

std::string render_tag_lines(const TagLines& tag_lines) {
    std::ostringstream unused_console;  // only side notes print
    const Renderer renderer{unused_console};
    std::string body = "<div id=tagpage>";
    // Room for the whole page at once: a growing page of megabytes would be copied many times.
    std::size_t bytes = 0;
    for (const auto& [tag, lines] : tag_lines)
        bytes += INDEX_BYTES_PER_TAG + lines.size();
    body.reserve(bytes);
    for (const auto& [tag, lines] : tag_lines) {
        body += renderer(Tag{tag});
        body += "<ul>";
        body += lines;
        body += "</ul>";
    }
    body += "</div>";
    return renderer(Page{std::move(body)});
}

std::string heading_id(std::string_view text) {
    std::string id;
    append_heading_id(text, id);
    return id;
}

std::string render_post_page(const Post& post) {
    constexpr std::string_view PLACEHOLDER = "{{ content }}";
    std::string page;
    page.reserve(PAGE_TEMPLATE.size() + POST_TEMPLATE.size() + post.content.size() +
                 post.tags.size() + post.title.size() + post.toc.size());
    std::size_t from = 0;
    for (std::size_t at; (at = PAGE_TEMPLATE.find(PLACEHOLDER, from)) != std::string_view::npos;
         from = at + PLACEHOLDER.size()) {
        page.append(PAGE_TEMPLATE, from, at - from);
        append_post(post, page);
    }
    page.append(PAGE_TEMPLATE, from);
    return page;
}

std::string render_markdown(std::string_view text) {
    MarkdownParser events = parse_markdown(text, MARKDOWN_OPTIONS);
    std::string out;
    write_html(events, out);
    return out;
}

}  // namespace skelda
