// Math: $inline$ and $$display$$. From the first "$" of a leaf on, braces form groups and a
// "$" pairs only with a "$" of its own group, so that "$\text{a $b$}$" is one formula. All
// dollars are indexed once per leaf, which makes every pairing question a table lookup.
#include "markdown/detail/byte_search.hpp"
#include "markdown/detail/inline_impl.hpp"
#include "markdown/detail/unicode.hpp"

namespace skelda {

namespace {

// Braces deeper than this only count: a "$" nested deeper belongs to the group at this
// depth. It bounds the group stack and matches how deeply nested braces have always been
// read (a formula can close inside 30 levels of unbalanced braces).
constexpr std::size_t MAX_BRACE_GROUP_DEPTH = 25;

bool is_ascii_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void InlineParser::Impl::index_dollars() {
    dollars_indexed = true;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        i = static_cast<std::size_t>(
            find_byte_of<'\\', '$'>(text.data() + i, text.data() + text.size()) - text.data());
        if (i >= text.size())
            break;
        if (text[i] == '\\' && i + 1 < text.size() &&
            is_ascii_punctuation(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            continue;
        }
        if (text[i] == '$') {
            start = i;
            break;
        }
    }
    if (start == std::string_view::npos)
        return;

    std::vector<std::int32_t> group_stack;
    std::int32_t group = 0;
    std::int32_t next_group = 1;
    std::size_t depth = 0;
    std::vector<std::int32_t> groups;  // group of each dollar
    const char* data = text.data();
    const char* end = data + text.size();
    for (std::size_t i = start; i < text.size(); ++i) {
        // Only backslashes, braces and dollars matter: the bytes between are skipped.
        i = static_cast<std::size_t>(find_byte_of<'\\', '{', '}', '$'>(data + i, end) - data);
        if (i >= text.size())
            break;
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() &&
            is_ascii_punctuation(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
            if (depth <= MAX_BRACE_GROUP_DEPTH) {
                group_stack.push_back(group);
                group = next_group++;
            }
        } else if (c == '}') {
            if (depth == 0) {
                // An unmatched "}" separates: no "$" before it pairs with one after it.
                group = next_group++;
            } else {
                if (depth <= MAX_BRACE_GROUP_DEPTH) {
                    group = group_stack.back();
                    group_stack.pop_back();
                }
                --depth;
            }
        } else if (c == '$') {
            DollarSign dollar;
            dollar.pos = static_cast<std::uint32_t>(i);
            dollars.push_back(dollar);
            groups.push_back(group);
        }
    }
    std::vector<std::int32_t> last_of_group(static_cast<std::size_t>(next_group), NONE);
    for (std::size_t k = dollars.size(); k-- > 0;) {
        auto g = static_cast<std::size_t>(groups[k]);
        dollars[k].next_same_group = last_of_group[g];
        last_of_group[g] = static_cast<std::int32_t>(k);
    }
}

void InlineParser::Impl::handle_dollar(std::size_t at) {
    if (!dollars_indexed)
        index_dollars();
    while (dollar_cursor < dollars.size() && dollars[dollar_cursor].pos < at)
        ++dollar_cursor;
    if (dollar_cursor >= dollars.size() || dollars[dollar_cursor].pos != at) {
        own_text(at, at + 1);
        return;
    }
    const std::size_t index = dollar_cursor;
    const std::size_t n = text.size();

    if (at + 1 < n && text[at + 1] == '$' && index + 1 < dollars.size() &&
        dollars[index + 1].pos == at + 1) {
        // "$$" opens display math, closed by the next "$$" of its group; a single "$" of
        // the group in between spoils it. When it fails, the first "$" is text and the
        // second is tried on its own.
        std::int32_t close = dollars[index + 1].next_same_group;
        if (close != NONE) {
            auto c = static_cast<std::size_t>(close);
            if (c + 1 < dollars.size() && dollars[c + 1].pos == dollars[c].pos + 1) {
                std::size_t content_begin = at + 2;
                std::size_t content_end = dollars[c].pos;
                flush_text(at);
                pos = at;
                push_with_text(ItemKind::MathDisplay,
                               without_nul(stable(content_begin, content_end)));
                pos = content_end + 2;
                text_start = pos;
                return;
            }
        }
        own_text(at, at + 1);
        return;
    }

    // Inline: opens before a character that is not whitespace, and is closed by the next
    // "$" of its group when that one follows a character that is not whitespace.
    if (at + 1 < n && !is_ascii_whitespace(text[at + 1])) {
        std::int32_t close = dollars[index].next_same_group;
        if (close != NONE) {
            std::size_t closer = dollars[static_cast<std::size_t>(close)].pos;
            if (!is_ascii_whitespace(text[closer - 1])) {
                flush_text(at);
                pos = at;
                push_with_text(ItemKind::MathInline, without_nul(stable(at + 1, closer)));
                pos = closer + 1;
                text_start = pos;
                return;
            }
        }
    }
    own_text(at, at + 1);
}

}  // namespace skelda
