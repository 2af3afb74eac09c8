/*
 * Resolves escapes in one left-to-right pass that copies into a temporary string, so output is
 * never scanned again: `\&amp;` gives the literal text `&amp;`. The arena is touched only when
 * something was resolved.
 */
#include "markdown/detail/unescape.hpp"

#include <string>

#include "markdown/detail/byte_search.hpp"
#include "markdown/detail/inline_char_reference.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

std::string_view unescape(std::string_view raw, TextArena& arena) {
    const char* end = raw.data() + raw.size();
    const char* special = find_byte_of<'\\', '&'>(raw.data(), end);
    if (special == end)
        return raw;
    // Bytes before the first backslash or ampersand cannot change, so they are copied in one go.
    auto first = static_cast<std::size_t>(special - raw.data());
    std::string built(raw.substr(0, first));
    bool changed = false;
    std::size_t i = first;
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size() &&
            is_ascii_punctuation(static_cast<unsigned char>(raw[i + 1]))) {
            built.push_back(raw[i + 1]);
            i += 2;
            changed = true;
            continue;
        }
        if (c == '&') {
            CharReference reference = scan_char_reference(raw, i);
            if (reference.length > 0) {
                append_char_reference(reference, built);
                i += reference.length;
                changed = true;
                continue;
            }
        }
        // A backslash before anything but ASCII punctuation, or an ampersand that starts no
        // reference, stays as text.
        built.push_back(c);
        ++i;
    }
    // Text such as `a\q` gets here unchanged; returning `raw` spends no arena room on it.
    return changed ? arena.store(built) : raw;
}

}  // namespace skelda
