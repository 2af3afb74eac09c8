// Tags in text: a number sign followed by one or more Unicode letters, Unicode numbers,
// hyphens or low lines. The page rendering collects a note's tags with it and blanks the
// text events that hold one.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "parse/notes_style.hpp"

namespace skelda {

// Letters are general category L, numbers category N; matching is case-sensitive, on the
// Unicode scalar values of UTF-8 text.
inline constexpr std::string_view TAG_PATTERN = "#[\\p{L}\\p{N}\\-_]+";

// Tags as notes kept in Obsidian write them: a number sign at the start of a text or after a
// blank, then letters, numbers, low lines, hyphens and slashes, not numbers only. So
// "page#c15" and "#123" are no tags, "#lieu/ville" is one.
inline constexpr std::string_view OBSIDIAN_TAG_PATTERN =
    "(?<!\\S)#(?!\\p{N}+(?![\\p{L}\\p{N}_/\\-]))[\\p{L}\\p{N}_/\\-]+";

// The tag pattern of the notes of `style`.
constexpr std::string_view tag_pattern_of(NotesStyle style) {
    return style == NotesStyle::Obsidian ? OBSIDIAN_TAG_PATTERN : TAG_PATTERN;
}

// The tag pattern of one notes style (TAG_PATTERN by default) compiled once (PCRE2, Unicode mode,
// JIT when the library has it). It never changes after construction, so one pattern serves a whole
// build, on any number of threads at once; each search goes through a TagMatcher.
class TagPattern {
  public:
    // A pattern that does not compile is a defect: stops with a message.
    explicit TagPattern(NotesStyle style = NotesStyle::Skelda);
    ~TagPattern();
    TagPattern(TagPattern&& other) noexcept;
    TagPattern& operator=(TagPattern&& other) noexcept;
    TagPattern(const TagPattern&) = delete;
    TagPattern& operator=(const TagPattern&) = delete;

    // The style whose tags the pattern finds.
    NotesStyle style() const { return style_; }

  private:
    friend class TagMatcher;
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    NotesStyle style_;
};

// The searches of one user (one page rendering, one scan) over a shared pattern, which must
// outlive the matcher. The matcher keeps its match buffer between calls, so it belongs to
// one thread at a time. Invalid UTF-8 never matches and never fails: the valid parts of
// such a text are still searched. A moved-from matcher may only be assigned to or destroyed.
class TagMatcher {
  public:
    explicit TagMatcher(const TagPattern& pattern);
    ~TagMatcher();
    TagMatcher(TagMatcher&& other) noexcept;
    TagMatcher& operator=(TagMatcher&& other) noexcept;
    TagMatcher(const TagMatcher&) = delete;
    TagMatcher& operator=(const TagMatcher&) = delete;

    // The style of the pattern.
    NotesStyle style() const { return style_; }

    // Whether `text` holds at least one tag.
    bool contains_tag(std::string_view text) const;

    // The leftmost non-overlapping matches in `text`, from left to right, as views into
    // `text` ("#" included).
    std::vector<std::string_view> find_all(std::string_view text) const;

  private:
    struct MatchData;
    bool find(std::string_view text, std::size_t from, std::size_t& start, std::size_t& end) const;

    const TagPattern::Compiled* pattern_;
    std::unique_ptr<MatchData> match_data_;
    NotesStyle style_;
};

}  // namespace skelda
