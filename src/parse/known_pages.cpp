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

std::optional<bool> KnownPages::find(std::string_view page_name) const {
    if (const auto found = pages_.find(page_name); found != pages_.end())
        return found->second;
    return std::nullopt;
}

}  // namespace skelda
