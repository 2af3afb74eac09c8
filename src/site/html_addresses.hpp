// The addresses a piece of HTML holds: the values of the src and href attributes of its
// tags, and whether an address leads out of the site's folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace skelda {

// One src or href attribute value of a tag, at [begin, end) of the HTML it was read in;
// `quote` is the quote around it, or 0 for an unquoted value.
struct AddressValue {
    std::size_t begin;
    std::size_t end;
    char quote;
};

// Calls `visit` with the value of every src and href attribute (its name after a blank,
// inside a tag: not the page's text, where "<" and ">" are escaped), in the order they
// stand. A value cut short by the end of `html` ends there.
void for_each_address(std::string_view html, const std::function<void(const AddressValue&)>& visit);

// Whether `address` starts with a scheme ("https:", "mailto:") or "//": an address that
// leaves the site's folder.
bool is_absolute_address(std::string_view address);

}  // namespace skelda
