#include "parse/tag_matcher.hpp"

namespace skelda {

struct TagMatcher::Compiled {};

TagMatcher::TagMatcher() = default;
TagMatcher::~TagMatcher() = default;
TagMatcher::TagMatcher(TagMatcher&& other) noexcept : compiled_(other.compiled_) {
    other.compiled_ = nullptr;
}
TagMatcher& TagMatcher::operator=(TagMatcher&& other) noexcept {
    std::swap(compiled_, other.compiled_);
    return *this;
}
bool TagMatcher::contains_tag(std::string_view) const {
    return false;
}
std::vector<std::string_view> TagMatcher::find_all(std::string_view) const {
    return {};
}

}  // namespace skelda
