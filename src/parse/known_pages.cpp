#include "parse/known_pages.hpp"

namespace skelda {

void KnownPages::add_written(std::string_view page_name) {
    remember(page_name, true);
}

void KnownPages::forget(std::string_view page_name) {
    if (const auto found = pages_.find(page_name); found != pages_.end())
        pages_.erase(found);
}

void KnownPages::remember(std::string_view page_name, bool exists) {
    if (const auto found = pages_.find(page_name); found != pages_.end())
        found->second = exists;
    else
        pages_.emplace(page_name, exists);
}

void KnownPages::limit_to(const std::vector<std::string>& listed_names) {
    listed_.emplace(listed_names.begin(), listed_names.end());
}

std::optional<bool> KnownPages::find(std::string_view page_name) const {
    if (const auto found = pages_.find(page_name); found != pages_.end())
        return found->second;
    if (listed_ && !listed_->contains(page_name))
        return false;
    return std::nullopt;
}

}  // namespace skelda
