/*
 * Reads the few settings the site needs from a note's front matter without a full YAML parser.
 * read_front_matter narrows the text with front_matter_part, lets the Markdown parser decide where
 * the block lies, joins its text events and hands them to parse_front_matter. There a
 * FrontMatterReader walks the lines with one cursor, at_, shared by the key loop and the list
 * reader, so a list below a key is used up before the loop goes on. Unknown keys and lines without
 * a colon are passed over, and no error is reported.
 */
#include "notejdr/front_matter.hpp"

#include <algorithm>
#include <optional>

#include "markdown/parser.hpp"
#include "notejdr/note.hpp"
#include "types/blanks.hpp"

namespace skelda {
namespace {

enum class Key { Tags, Aliases, Publish, Draft, Other };

// The match is exact: "Tags" or a key in quotes is Other, and its value is ignored.
Key key_named(std::string_view key) {
    if (key == "tags" || key == "tag")
        return Key::Tags;
    if (key == "aliases" || key == "alias")
        return Key::Aliases;
    if (key == "publish")
        return Key::Publish;
    if (key == "draft")
        return Key::Draft;
    return Key::Other;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A front matter's blanks are those of is_blank.
std::string_view trimmed(std::string_view text) {
    return without_outer_blanks(text, " \t\r");
}

// `value` without the quotes it stands between, if any, and their escapes read: "''" in
// single quotes, a backslash before a character in double quotes.
std::string unquoted(std::string_view value) {
    value = trimmed(value);
    // The size test comes first: front() needs a character, and a lone quote would otherwise count
    // as both ends. A value with unequal ends keeps its quote.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front())
        return std::string(value);
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Skipping the first character of the pair and copying the second undoes both escapes:
        // d''Or gives d'Or. Other escapes give just the character after the backslash, so \n
        // becomes n. A backslash in last place is kept.
        if (i + 1 < value.size() && ((quote == '\'' && value[i] == '\'' && value[i + 1] == '\'') ||
                                     (quote == '"' && value[i] == '\\')))
            ++i;
        text += value[i];
    }
    return text;
}

// The items of an inline list "[a, b]" (its brackets already removed), split at the commas
// that stand outside quotes.
std::vector<std::string> inline_items(std::string_view list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    char quote = 0;
    // The extra step at list.size() pushes the last item, which no comma ends. An empty list thus
    // gives one empty item, which add_tag and take drop.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || (quote == 0 && list[i] == ',')) {
            items.push_back(unquoted(list.substr(start, i - start)));
            start = i + 1;
        } else if (quote == '"' && list[i] == '\\') {
            // Passing over the escaped character keeps \" from ending the quoted part. A doubled
            // single quote needs no such step: the first closes, the second reopens, and no comma
            // lies between them.
            ++i;
        } else if (quote != 0 && list[i] == quote) {
            quote = 0;
        } else if (quote == 0 && (list[i] == '"' || list[i] == '\'')) {
            quote = list[i];
        }
    }
    return items;
}

// A boolean as YAML writes it (the words of both its versions), or nothing.
std::optional<bool> boolean(std::string_view value) {
    value = trimmed(value.substr(0, value.find(" #")));
    std::string word = unquoted(value);
    // Bit 0x20 lowers ASCII letters, so "NO" matches "no"; a byte that is not a letter cannot
    // become one this way.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(c | 0x20); });
    if (word == "true" || word == "yes" || word == "on")
        return true;
    if (word == "false" || word == "no" || word == "off")
        return false;
    return std::nullopt;
}

// Good for one read(), which moves the result out. It holds a view of the YAML and a reference to
// the matcher, so both must outlive it.
class FrontMatterReader {
  public:
    FrontMatterReader(std::string_view yaml, const TagMatcher& tag_matcher)
        : yaml_(yaml), tag_matcher_(tag_matcher) {}

    FrontMatter read() {
        while (std::optional<std::string_view> line = next_line()) {
            // Indented lines belong to a nested value and "-" lines to a list whose key is not
            // read here, so neither may be taken for a key.
            if (line->empty() || is_blank(line->front()) || line->front() == '#' ||
                line->front() == '-')
                continue;
            const std::size_t colon = line->find(':');
            if (colon == std::string_view::npos)
                continue;
            take(key_named(trimmed(line->substr(0, colon))), trimmed(line->substr(colon + 1)));
        }
        return std::move(front_matter_);
    }

  private:
    std::optional<std::string_view> next_line() {
        if (at_ >= yaml_.size())
            return std::nullopt;
        const std::size_t end = std::min(yaml_.find('\n', at_), yaml_.size());
        std::string_view line = yaml_.substr(at_, end - at_);
        // This may land one past the end, which is why the test above is >= and not ==.
        at_ = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // The items of a list written one per line below its key: "- item", indented or not.
    std::vector<std::string> block_items() {
        std::vector<std::string> items;
        while (at_ < yaml_.size()) {
            const std::size_t start = at_;
            std::string_view line = trimmed(*next_line());
            if (line.empty())
                continue;
            if (line.front() != '-' || (line.size() > 1 && !is_blank(line[1]))) {
                // The line is not an item, so the cursor goes back for read() to see it: in
                // "tags:\n- lieu\nauthor: x", "author" would otherwise be lost.
                at_ = start;
                break;
            }
            items.push_back(unquoted(line.substr(1)));
        }
        return items;
    }

    std::vector<std::string> items(std::string_view value, bool split_blanks) {
        if (value.empty())
            return block_items();
        if (value.front() == '[') {
            // The last bracket counts, so whatever follows it is ignored; without one the list
            // runs to the end of the line. For "[a, b]" close is 5, and the four characters "a, b"
            // are passed on.
            const std::size_t close = value.rfind(']');
            return inline_items(value.substr(1, close == std::string_view::npos || close == 0
                                                    ? std::string_view::npos
                                                    : close - 1));
        }
        const std::string text = unquoted(value);
        if (!split_blanks)
            return {text};
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find_first_of(", \t", at);
            const std::string word = text.substr(at, end - at);
            if (!word.empty())
                words.push_back(word);
            // Without this break, npos + 1 would wrap to 0 and the loop would start again. A comma
            // followed by a blank gives an empty word, dropped above.
            if (end == std::string_view::npos)
                break;
            at = end + 1;
        }
        return words;
    }

    void add_tag(std::string_view item) {
        item = trimmed(item);
        // All leading "#" go and one is put back, so "lieu" and "#lieu" give the same tag.
        while (!item.empty() && item.front() == '#')
            item.remove_prefix(1);
        if (item.empty())
            return;
        std::string tag = "#";
        tag += item;
        const std::vector<std::string_view> found = tag_matcher_.find_all(tag);
        // One match must cover the whole text: "#a b" may match as "#a", but 2 characters are not
        // 4, so it is dropped.
        if (found.size() == 1 && found.front().size() == tag.size())
            front_matter_.tags.push_back(std::move(tag));
    }

    void take(Key key, std::string_view value) {
        switch (key) {
            case Key::Tags:
                for (const std::string& item : items(value, true))
                    add_tag(item);
                break;
            case Key::Aliases:
                for (const std::string& item : items(value, false)) {
                    if (const std::string_view alias = trimmed(item); !alias.empty())
                        front_matter_.aliases.emplace_back(alias);
                }
                break;
            case Key::Publish:
                // An empty optional equals neither false nor true, so a word that is no boolean
                // changes nothing. The flag is only ever set: "publish: true" does not undo
                // "draft: true".
                front_matter_.unpublished = front_matter_.unpublished || boolean(value) == false;
                break;
            case Key::Draft:
                front_matter_.unpublished = front_matter_.unpublished || boolean(value) == true;
                break;
            case Key::Other:
                break;
        }
    }

    std::string_view yaml_;
    const TagMatcher& tag_matcher_;
    std::size_t at_ = 0;
    FrontMatter front_matter_;
};

// Whether `line` (without its line end) closes a metadata block: "---" or "...", then blanks.
bool closes_metadata(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.substr(0, 3) != "---" && line.substr(0, 3) != "...")
        return false;
    return line.find_first_not_of(' ', 3) == std::string_view::npos;
}

// The start of `markdown` that the parser needs to find its front matter: up to the end of
// the first line after the second that could close it. The parser splits lines at "\r"
// too, so its closing line is this one or an earlier one, and nothing after it changes how
// it reads the block, unless that start holds a comment marker, a fence or a NUL byte: then,
// or when no line closes it, the whole text.
std::string_view front_matter_part(std::string_view markdown) {
    const std::size_t first_end = markdown.find('\n');
    const std::size_t second_end =
        first_end == std::string_view::npos ? first_end : markdown.find('\n', first_end + 1);
    if (second_end == std::string_view::npos)
        return markdown;
    for (std::size_t at = second_end + 1; at < markdown.size();) {
        const std::size_t end = markdown.find('\n', at);
        // For "---\ntags: lieu\n---  \n" the search starts at 15, after the second line end at 14;
        // the line ends at 20, so the part is 21 bytes. A line "----" fails, as its fourth
        // character is no blank. With no further line end the count is huge, and substr cuts it to
        // what is left.
        if (closes_metadata(markdown.substr(at, end - at))) {
            const std::string_view part =
                markdown.substr(0, end == std::string_view::npos ? markdown.size() : end + 1);
            const bool plain = part.find("%%") == std::string_view::npos &&
                               part.find("```") == std::string_view::npos &&
                               part.find("~~~") == std::string_view::npos &&
                               part.find('\0') == std::string_view::npos;
            return plain ? part : markdown;
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return markdown;
}

}  // namespace

bool FrontMatter::keeps_note_private() const {
    // Tags are compared whole and with case, so "#MJ2" and "#mj" do not keep a note private.
    return unpublished || std::find(tags.begin(), tags.end(), GAME_MASTER_TAG) != tags.end();
}

FrontMatter parse_front_matter(std::string_view yaml, const TagMatcher& tag_matcher) {
    return FrontMatterReader(yaml, tag_matcher).read();
}

FrontMatter read_front_matter(std::string_view markdown, const TagMatcher& tag_matcher) {
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    std::string_view start = markdown;
    // The mark is dropped only for this quick test; the parser gets the text with it.
    if (start.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        start.remove_prefix(BYTE_ORDER_MARK.size());
    if (start.substr(0, 3) != "---")
        return {};
    MarkdownParser events =
        parse_markdown(front_matter_part(markdown), markdown_options(tag_matcher.style()));
    MdEvent event;
    // Only the very first event may open the block, so one further down the note is not read.
    if (!events.next(event) || event.kind != EventKind::Open ||
        event.element != Element::MetadataBlock)
        return {};
    std::string yaml;
    // The text can come in several events, as when a comment is cut out of "li%%x%%eu"; joining
    // them before reading gives "lieu" back.
    while (events.next(event) && event.kind == EventKind::Text)
        yaml += event.text;
    return parse_front_matter(yaml, tag_matcher);
}

}  // namespace skelda
