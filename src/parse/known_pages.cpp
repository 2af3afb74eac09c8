/*
 * Keeps one state per page name and, once a listing is set, a second table of listed names that
 * find consults only when the first has no answer.
 */
#include "parse/known_pages.hpp"

namespace skelda {

void KnownPages::add_written(std::string_view page_name) {
    remember(page_name, true);
}

void KnownPages::forget(std::string_view page_name) {
    pages_.insert(page_name, State::unknown) = State::unknown;
}

void KnownPages::remember(std::string_view page_name, bool exists) {
    pages_.insert(page_name, State::unknown) = exists ? State::present : State::absent;
}

void KnownPages::limit_to(const std::vector<std::string>& listed_names) {
    // Calling emplace drops an earlier listing, so a second call replaces it. An empty list still
    // sets listed_, which makes every page without a recorded answer absent.
    listed_.emplace();
    for (const std::string& name : listed_names)
        listed_->insert(name, true);
}

std::optional<bool> KnownPages::find(std::string_view page_name) const {
    if (const State* state = pages_.find(page_name); state && *state != State::unknown)
        return *state == State::present;
    if (listed_ && listed_->find(page_name) == nullptr)
        return false;
    return std::nullopt;
}

}  // namespace skelda
