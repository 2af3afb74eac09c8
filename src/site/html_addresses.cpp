#include "site/html_addresses.hpp"

#include <array>

namespace skelda {
namespace {

constexpr std::array<std::string_view, 2> ADDRESS_ATTRIBUTES = {"src", "href"};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether the text at `at` lies inside a tag ("<img src=…").
bool inside_tag(std::string_view html, std::size_t at) {
    const std::size_t open = html.rfind('<', at);
    const std::size_t close = html.rfind('>', at);
    return open != std::string_view::npos && (close == std::string_view::npos || close < open);
}

// Whether the "=" at `equals` ends the name of a src or href attribute of a tag.
bool names_an_address(std::string_view html, std::size_t equals) {
    const std::string_view before = html.substr(0, equals);
    for (const std::string_view name : ADDRESS_ATTRIBUTES) {
        if (before.ends_with(name) && before.size() > name.size() &&
            is_blank(before[before.size() - name.size() - 1]))
            return inside_tag(html, equals);
    }
    return false;
}

// The value that starts at `at`, just after its "=": up to its closing quote, or, unquoted,
// up to the blank or ">" that ends it.
AddressValue address_value(std::string_view html, std::size_t at) {
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        const std::size_t close = html.find(html[at], at + 1);
        return {at + 1, close == std::string_view::npos ? html.size() : close, html[at]};
    }
    std::size_t end = at;
    while (end < html.size() && !is_blank(html[end]) && html[end] != '>')
        ++end;
    return {at, end, 0};
}

}  // namespace

void for_each_address(std::string_view html,
                      const std::function<void(const AddressValue&)>& visit) {
    // An attribute's "=" is rare in a page's text, where blanks are everywhere.
    for (std::size_t equals = html.find('='); equals != std::string_view::npos;
         equals = html.find('=', equals + 1)) {
        if (!names_an_address(html, equals))
            continue;
        const AddressValue value = address_value(html, equals + 1);
        visit(value);
        if (value.quote != 0)
            equals = value.end;
    }
}

bool is_absolute_address(std::string_view address) {
    if (address.substr(0, 2) == "//")
        return true;
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!is_letter(address[0]))
        return false;
    for (const char c : address.substr(1, colon - 1)) {
        const bool digit = c >= '0' && c <= '9';
        if (!is_letter(c) && !digit && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

}  // namespace skelda
