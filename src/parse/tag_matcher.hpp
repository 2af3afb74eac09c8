// Tags in text: a number sign followed by one or more Unicode letters, Unicode numbers,
// hyphens or low lines. The note loader collects a note's tags with it; the event rewriter
// blanks the text events that hold one.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace skelda {

// Letters are general category L, numbers category N; matching is case-sensitive, on the
// Unicode scalar values of UTF-8 text.
inline constexpr std::string_view TAG_PATTERN = "#[\\p{L}\\p{N}\\-_]+";

// TAG_PATTERN compiled once (PCRE2, Unicode mode, JIT when the library has it). Owners
// compile one per scan or per page and reuse it for every text. Not for sharing between
// threads: the matcher keeps its match buffer between calls. Invalid UTF-8 never matches
// and never fails: the valid parts of such a text are still searched. A moved-from matcher
// may only be assigned to or destroyed.
class TagMatcher {
  public:
    TagMatcher();  // a pattern that does not compile is a defect: stops with a message
    ~TagMatcher();
    TagMatcher(TagMatcher&& other) noexcept;
    TagMatcher& operator=(TagMatcher&& other) noexcept;
    TagMatcher(const TagMatcher&) = delete;
    TagMatcher& operator=(const TagMatcher&) = delete;

    // Whether `text` holds at least one tag.
    bool contains_tag(std::string_view text) const;

    // The leftmost non-overlapping matches in `text`, from left to right, as views into
    // `text` ("#" included).
    std::vector<std::string_view> find_all(std::string_view text) const;

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace skelda
