#include "parse/tag_matcher.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <string>

#include "types/fatal.hpp"

namespace skelda {

struct TagPattern::Compiled {
    pcre2_code* code = nullptr;

    explicit Compiled(std::string_view pattern) {
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        // UCP makes \p classes and the whole match work on Unicode properties;
        // MATCH_INVALID_UTF lets texts with invalid UTF-8 be searched in their valid parts
        // instead of failing.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code,
                             &error_offset, nullptr);
        if (code == nullptr) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error_code, message, sizeof message);
            fatal("the tag pattern does not compile at offset " + std::to_string(error_offset) +
                  ": " + reinterpret_cast<const char*>(message));
        }
        // Without JIT support the interpreter gives the same matches, only slower.
        (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }

    ~Compiled() { pcre2_code_free(code); }

    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
};

TagPattern::TagPattern(NotesStyle style)
    : compiled_(std::make_unique<Compiled>(tag_pattern_of(style))), style_(style) {}
TagPattern::~TagPattern() = default;
TagPattern::TagPattern(TagPattern&& other) noexcept = default;
TagPattern& TagPattern::operator=(TagPattern&& other) noexcept = default;

struct TagMatcher::MatchData {
    pcre2_match_data* data = nullptr;

    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (data == nullptr)
            fatal("out of memory for the tag pattern's match data");
    }
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

TagMatcher::TagMatcher(const TagPattern& pattern)
    : pattern_(pattern.compiled_.get()),
      match_data_(std::make_unique<MatchData>(pattern_->code)),
      style_(pattern.style()) {}
TagMatcher::~TagMatcher() = default;
TagMatcher::TagMatcher(TagMatcher&& other) noexcept = default;
TagMatcher& TagMatcher::operator=(TagMatcher&& other) noexcept = default;

// The first match in `text` at or after `from`, as [start, end), or false when none.
bool TagMatcher::find(std::string_view text, std::size_t from, std::size_t& start,
                      std::size_t& end) const {
    // Every match starts with "#": a text without one is not handed to the engine, and the
    // search starts at the first one. Most texts of a note hold none.
    if (from >= text.size()) {
        return false;
    }
    const void* hash = std::memchr(text.data() + from, '#', text.size() - from);
    if (hash == nullptr) {
        return false;
    }
    from = static_cast<std::size_t>(static_cast<const char*>(hash) - text.data());
    const int rc = pcre2_match(pattern_->code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), from, 0, match_data_->data, nullptr);
    if (rc < 0) {
        // PCRE2_ERROR_NOMATCH, or a resource limit that the pattern cannot reach.
        return false;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data_->data);
    start = ovector[0];
    end = ovector[1];
    return true;
}

bool TagMatcher::contains_tag(std::string_view text) const {
    std::size_t start = 0;
    std::size_t end = 0;
    return find(text, 0, start, end);
}

std::vector<std::string_view> TagMatcher::find_all(std::string_view text) const {
    std::vector<std::string_view> tags;
    std::size_t start = 0;
    std::size_t end = 0;
    // Every match is at least two characters long, so the search always moves on.
    for (std::size_t from = 0; from < text.size() && find(text, from, start, end); from = end) {
        tags.push_back(text.substr(start, end - start));
    }
    return tags;
}

}  // namespace skelda
