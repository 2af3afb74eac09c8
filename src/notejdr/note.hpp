// A note of the campaign once read: its path, Markdown text and file name; its tags, found
// while its page is rendered; and the tests that keep a note for the game master.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"
#include "notejdr/front_matter.hpp"
#include "parse/tag_matcher.hpp"
#include "types/error.hpp"

namespace skelda {

struct Note {
    std::string path;               // exactly as the walk produced it; raw bytes
    std::vector<std::string> tags;  // document order, leading "#" kept, duplicates kept
    std::string content;            // the whole file, byte for byte; valid UTF-8
    std::string file_name;          // last component of `path`, invalid UTF-8 as U+FFFD
    std::string page_name = {};     // the page it is published under, when the build chose
                                    // one; empty: page_file_name of `path`
};

// Reads the file at `path` whole; the tags are left empty (the page rendering finds them).
// Errors: the operating system's (missing file, a directory, no permission) unchanged, or
// "stream did not contain valid UTF-8".
// REQUIRES: `path` ends in a file name (a walk of regular files yields no other); the
// program stops otherwise.
Result<Note> read_note(std::string path);

// The tag that keeps a note with the game master.
constexpr std::string_view GAME_MASTER_TAG = "#MJ";

// The tags of a note, gathered from its events one at a time, in document order: every
// match of the tag pattern in the text events of the notes' dialect, except inside code
// blocks (code spans, raw HTML and math are not text events, so they carry no tags either)
// and, in the obsidian style, inside the texts of links and pictures (a link's target such
// as "#Heading" is no tag there) and after the hide marker (where only "#MJ" still counts,
// for the note's publication). In the obsidian style the front matter's tags come first
// (see front_matter.hpp), and a front matter that keeps the note private counts as the game
// master's tag. `tags` and `tag_matcher` must outlive the scan.
class TagScan {
  public:
    TagScan(const TagMatcher& tag_matcher, std::vector<std::string>& tags)
        : tag_matcher_(tag_matcher),
          tags_(tags),
          link_texts_hold_tags_(tag_matcher.style() == NotesStyle::Skelda),
          reads_front_matter_(tag_matcher.style() == NotesStyle::Obsidian),
          hides_tail_tags_(tag_matcher.style() == NotesStyle::Obsidian) {}
    // Called for every event of a note: the test is kept inline, and only a text outside
    // code blocks goes to the matcher.
    void see(const MdEvent& event) {
        if (event.kind == EventKind::Text) {
            if (in_front_matter_)
                front_matter_text_ += event.text;
            else if (hides_tail_tags_ && event.text == "{HIDE}")
                hidden_ = true;
            else if (!in_code_block_ && links_open_ == 0)
                collect(event.text);
        } else if (event.kind == EventKind::Open || event.kind == EventKind::Close) {
            see_element(event);
        }
    }
    // Whether a tag seen so far is the game master's.
    bool saw_game_master_tag() const { return saw_game_master_tag_; }

  private:
    void see_element(const MdEvent& event) {
        const bool open = event.kind == EventKind::Open;
        if (event.element == Element::CodeBlock)
            in_code_block_ = open;
        else if (!link_texts_hold_tags_ &&
                 (event.element == Element::Link || event.element == Element::Image))
            links_open_ += open ? 1 : -1;
        else if (reads_front_matter_ && event.element == Element::MetadataBlock)
            see_front_matter(event);
    }
    void see_front_matter(const MdEvent& event);
    void collect(std::string_view text);

    const TagMatcher& tag_matcher_;
    std::vector<std::string>& tags_;
    const bool link_texts_hold_tags_;
    const bool reads_front_matter_;
    const bool hides_tail_tags_;
    bool in_front_matter_ = false;
    std::string front_matter_text_;
    bool in_code_block_ = false;
    int links_open_ = 0;
    // In the obsidian style, after the hide marker: its tags are as private as its text, so
    // only the game master's still counts.
    bool hidden_ = false;
    bool saw_game_master_tag_ = false;
};

// False only when the note at `markdown` cannot carry the game master's tag, whatever the
// parser makes of it: every "M" and "J" of a text event is either that byte of the note or
// a numeric character reference ("&#77;", "&#x4A;"; no named reference stands for an ASCII
// letter), and the parser never joins two texts across removed bytes, so a note holding
// neither "MJ" nor such a reference has no text "#MJ". Reads each byte about once.
bool may_hold_game_master_tag(std::string_view markdown);

// Whether the note whose text is `markdown` carries the tag "#MJ" where the page rendering
// finds tags (see TagScan; read in the pattern's notes style), and so gives no page. Only a note
// that may hold it (may_hold_game_master_tag) is parsed, and only up to its tag.
// In the obsidian style, a note whose front matter keeps it private is the game master's too.
bool is_for_game_master(std::string_view markdown, const TagPattern& tag_pattern);

// The same for a note whose front matter (read_front_matter, or none in the site's own
// style) is already known.
bool is_for_game_master(std::string_view markdown, const FrontMatter& front_matter,
                        const TagPattern& tag_pattern);

}  // namespace skelda
