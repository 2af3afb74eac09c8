/*
 * Describes where two unequal texts part, either by bytes, with a window around the mismatch, or
 * by lines, with their neighbours; equal texts give an empty string.
 */
#include "support/first_difference.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/lines.hpp"

namespace skelda::testing {

std::string first_difference(std::string_view expected, std::string_view actual) {
    if (expected == actual)
        return {};
    // Stops at the end of the shorter text, so when one text begins the other, the offset is the
    // shorter one's size.
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - expected.begin());
    // A difference at byte 200 shows bytes 140 to 259 of each text, as far as they exist.
    const std::size_t from = at < 60 ? 0 : at - 60;
    auto around = [&](std::string_view text) {
        return std::string(from < text.size() ? text.substr(from, 120) : std::string_view());
    };
    std::ostringstream out;
    out << "sizes " << expected.size() << " (expected) and " << actual.size()
        << " (actual); first difference at byte " << at << "\n  expected: ..." << around(expected)
        << "\n  actual:   ..." << around(actual);
    return out.str();
}

std::string first_line_difference(std::string_view expected, std::string_view actual) {
    if (expected == actual)
        return {};
    const std::vector<std::string> want = split_lines(expected), got = split_lines(actual);
    std::size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    std::ostringstream out;
    out << "first difference at line " << line + 1 << "\n";
    auto show = [&](const char* label, const std::vector<std::string>& lines) {
        out << label << ":\n";
        // `line` counts from 0: at 5, reported as 6, the lines numbered 3 to 9 are shown.
        const std::size_t from = line >= 3 ? line - 3 : 0;
        for (std::size_t i = from; i < std::min(lines.size(), line + 4); ++i)
            out << (i == line ? ">" : " ") << " " << i + 1 << " | " << lines[i] << "\n";
        // No line to mark here: this text ran out first, or both did, their lines being equal
        // though the texts are not.
        if (line >= lines.size())
            out << "> (end of text; " << (expected.ends_with('\n') ? "" : "no ")
                << "final line break in the expected text)\n";
    };
    show("expected", want);
    show("actual", got);
    return out.str();
}

}  // namespace skelda::testing
