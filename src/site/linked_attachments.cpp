#include "site/linked_attachments.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "site/html_addresses.hpp"
#include "types/attachment.hpp"
#include "types/hex_digit.hpp"
#include "types/percent_escapes.hpp"

namespace skelda {
namespace {

// The character written by the reference at the start of `text` ("&amp;", "&#39;"), and the
// length of the reference; nothing for any other "&". The writers of the pages write the
// characters of an attribute that must be escaped with these references, all ASCII.
std::optional<std::pair<char, std::size_t>> character_reference(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> NAMED = {
        {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}}};
    for (const auto& [name, character] : NAMED) {
        if (text.starts_with(name))
            return std::pair{character, name.size()};
    }
    if (!text.starts_with("&#"))
        return std::nullopt;
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    unsigned value = 0;
    std::size_t i = hex ? 3 : 2;
    const std::size_t digits_start = i;
    for (; i < text.size() && i < digits_start + 4; ++i) {
        const int digit = hex ? hex_digit_value(text[i])
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    }
    if (i == digits_start || i >= text.size() || text[i] != ';' || value == 0 || value > 0x7F)
        return std::nullopt;
    return std::pair{static_cast<char>(value), i + 1};
}

// `value` with its character references decoded.
std::string without_references(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '&') {
            if (const auto reference = character_reference(value.substr(i))) {
                text += reference->first;
                i += reference->second;
                continue;
            }
        }
        text += value[i++];
    }
    return text;
}

// Whether the address leaves the site's folder, or stays on the page.
bool leads_elsewhere(std::string_view address) {
    return address.empty() || address.front() == '/' || address.front() == '#' ||
           address.front() == '?' || is_absolute_address(address);
}

}  // namespace

std::vector<std::string> linked_attachments(std::string_view html) {
    std::vector<std::string> names;
    for_each_address(html, [&](const AddressValue& at) {
        const std::string_view value = html.substr(at.begin, at.end - at.begin);
        // Most addresses of a page are other pages.
        if (value.substr(0, value.find_first_of("?#")).ends_with(".html"))
            return;
        const std::string address = without_references(value);
        if (leads_elsewhere(address))
            return;
        const std::string_view path =
            std::string_view(address).substr(0, address.find_first_of("?#"));
        const std::size_t slash = path.rfind('/');
        std::string name =
            percent_decoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
        if (is_attachment(name) && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    });
    return names;
}

}  // namespace skelda
