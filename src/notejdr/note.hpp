// A note of the campaign once loaded: its path, tags, Markdown text and file name, and
// the test that keeps a note for the game master.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/event.hpp"
#include "parse/tag_matcher.hpp"
#include "types/error.hpp"

namespace skelda {

struct Note {
    std::string path;               // exactly as the walk produced it; raw bytes
    std::vector<std::string> tags;  // document order, leading "#" kept, duplicates kept
    std::string content;            // the whole file, byte for byte; valid UTF-8
    std::string file_name;          // last component of `path`, invalid UTF-8 as U+FFFD
};

// Reads the file at `path` whole. Errors: the operating system's (missing file, a
// directory, no permission) unchanged, or "stream did not contain valid UTF-8".
// REQUIRES: `path` ends in a file name (a walk of regular files yields no other); the
// program stops otherwise.
Result<Note> load_note(std::string path);

// As load_note, but the tags are left empty: for a caller that collects them itself while
// it pulls the note's events for another purpose (see TagScan).
Result<Note> read_note(std::string path);

// The tags of a Markdown text in document order: every match of the tag pattern in the
// text events of the site's dialect, except inside code blocks. Code spans, raw HTML and
// math are not text events, so they carry no tags either.
std::vector<std::string> collect_tags(std::string_view markdown);

// The tag that keeps a note with the game master.
constexpr std::string_view GAME_MASTER_TAG = "#MJ";

// The scan of collect_tags fed one event at a time, in document order, so that a caller
// already pulling a note's events (the page rendering) gets the same tags without a
// second parse. `tags` and `tag_matcher` must outlive the scan.
class TagScan {
  public:
    TagScan(const TagMatcher& tag_matcher, std::vector<std::string>& tags)
        : tag_matcher_(tag_matcher), tags_(tags) {}
    // Called for every event of a note: the test is kept inline, and only a text outside
    // code blocks goes to the matcher.
    void see(const MdEvent& event) {
        if (event.kind == EventKind::Open && event.element == Element::CodeBlock)
            in_code_block_ = true;
        else if (event.kind == EventKind::Close && event.element == Element::CodeBlock)
            in_code_block_ = false;
        else if (event.kind == EventKind::Text && !in_code_block_)
            collect(event.text);
    }
    // Whether a tag seen so far is the game master's.
    bool saw_game_master_tag() const { return saw_game_master_tag_; }

  private:
    void collect(std::string_view text);

    const TagMatcher& tag_matcher_;
    std::vector<std::string>& tags_;
    bool in_code_block_ = false;
    bool saw_game_master_tag_ = false;
};

// True when one of the note's tags is exactly "#MJ": the note stays with the game master.
bool is_mj_only(const Note& note);

// The last component of `path` as the file system reads it ("a/b.md" and "a//b.md/." give
// "b.md"), or nothing when the path ends in "..", is "/" or is empty.
std::optional<std::string_view> last_path_component(std::string_view path);

}  // namespace skelda
