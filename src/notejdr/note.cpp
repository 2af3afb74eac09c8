/*
 * Loads notes and decides which ones belong to the game master. That decision goes from cheap to
 * costly: the front matter, then a byte search for what could form the tag, and only then a parse
 * whose events feed a TagScan until the tag turns up. The scan's larger steps are here too: it
 * gathers the front matter's text between its Open and Close events and reads it at the Close.
 */
#include "notejdr/note.hpp"

#include <algorithm>
#include <cstdint>

#include "markdown/parser.hpp"
#include "notejdr/front_matter.hpp"
#include "types/fatal.hpp"
#include "types/file.hpp"
#include "types/hex_digit.hpp"
#include "types/path.hpp"
#include "types/utf8.hpp"

namespace skelda {
namespace {

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// The code point of the numeric character reference "&#...;" that starts at `at`, whatever
// its number of digits (the parser takes fewer, so this never misses one), or nothing.
std::optional<std::uint32_t> numeric_reference_at(std::string_view text, std::size_t at) {
    std::size_t i = at + 2;  // after "&#"
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    constexpr std::uint32_t BEYOND_UNICODE = 0x110000;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? hex_digit_value(text[i]) : (is_decimal_digit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        // Capping at each digit keeps a long reference from overflowing and wrapping round to the
        // code of a letter; once at the cap, the value stays there.
        value =
            std::min(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), BEYOND_UNICODE);
    }
    if (i == digits || i == text.size() || text[i] != ';')
        return std::nullopt;
    return value;
}

}  // namespace

Result<Note> read_note(std::string path) {
    auto content = read_file(path);
    if (!content)
        return std::unexpected(content.error());
    if (!is_valid_utf8(*content))
        return std::unexpected(Error{"stream did not contain valid UTF-8", {}});
    auto name = last_path_component(path);
    if (!name)
        fatal("read_note: the note path has no file name");
    Note note;
    // Done before `path` is moved away, because `name` was taken from that string and may point
    // into it.
    note.file_name = to_utf8_lossy(*name);
    note.path = std::move(path);
    note.content = std::move(*content);
    return note;
}

void TagScan::see_front_matter(const MdEvent& event) {
    if (event.kind == EventKind::Open) {
        // A block of another kind leaves the flag false, so its text is not gathered and its Close
        // is ignored.
        in_front_matter_ = event.metadata().kind == MetadataKind::Yaml;
        return;
    }
    if (!in_front_matter_)
        return;
    in_front_matter_ = false;
    FrontMatter front_matter = parse_front_matter(front_matter_text_, tag_matcher_);
    // Swapping with an empty string gives the buffer back at once, where clear() may keep it for
    // the rest of the scan.
    std::string().swap(front_matter_text_);
    saw_game_master_tag_ = saw_game_master_tag_ || front_matter.keeps_note_private();
    tags_.insert(tags_.begin(), std::make_move_iterator(front_matter.tags.begin()),
                 std::make_move_iterator(front_matter.tags.end()));
}

void TagScan::collect(std::string_view text) {
    for (std::string_view tag : tag_matcher_.find_all(text)) {
        // Tested before hidden_, so the tag counts after the hide marker although it is not
        // listed.
        saw_game_master_tag_ = saw_game_master_tag_ || tag == GAME_MASTER_TAG;
        if (!hidden_)
            tags_.emplace_back(tag);
    }
}

bool may_hold_game_master_tag(std::string_view markdown) {
    if (markdown.find("MJ") != std::string_view::npos)
        return true;
    for (std::size_t at = markdown.find("&#"); at != std::string_view::npos;
         at = markdown.find("&#", at + 2)) {
        const std::optional<std::uint32_t> code = numeric_reference_at(markdown, at);
        // One such letter is enough, whatever stands beside it: "&#77;J" has no "MJ" in its bytes
        // but reads as one. A false alarm costs only a parse.
        if (code == 'M' || code == 'J')
            return true;
    }
    return false;
}

bool is_for_game_master(std::string_view markdown, const TagPattern& tag_pattern) {
    if (tag_pattern.style() == NotesStyle::Obsidian)
        return is_for_game_master(markdown, read_front_matter(markdown, TagMatcher(tag_pattern)),
                                  tag_pattern);
    return is_for_game_master(markdown, FrontMatter{}, tag_pattern);
}

bool is_for_game_master(std::string_view markdown, const FrontMatter& front_matter,
                        const TagPattern& tag_pattern) {
    if (front_matter.keeps_note_private())
        return true;
    const MarkdownOptions options = markdown_options(tag_pattern.style());
    // Comments are taken out before the text is read, which may join "M" and "J" across
    // one: the cheap test holds only for a text without comment markers.
    const bool comments_may_join =
        options.has(EXT_COMMENTS) && markdown.find("%%") != std::string_view::npos;
    if (!comments_may_join && !may_hold_game_master_tag(markdown))
        return false;
    const TagMatcher tag_matcher(tag_pattern);
    std::vector<std::string> tags;
    TagScan scan(tag_matcher, tags);
    auto events = parse_markdown(markdown, options);
    MdEvent event;
    // The flag is tested first, so no further event is drawn once the tag is found. `tags` is
    // there only because the scan needs a place to write.
    while (!scan.saw_game_master_tag() && events.next(event))
        scan.see(event);
    return scan.saw_game_master_tag();
}

}  // namespace skelda
