/*
 * Compares the exact text that ErrorReport streams for errors with zero, one, two and eleven
 * causes, and checks that streaming one leaves the caller's manipulators in force. Whole strings
 * are compared, so one changed blank or newline fails a case.
 */
#include "main/error_report.hpp"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace skelda {
namespace {

std::string report(const Error& error) {
    std::ostringstream out;
    out << ErrorReport{error};
    return out.str();
}

TEST(ErrorReport, LayoutByNumberOfCauses) {
    struct Case {
        Error error;
        std::string expected;
    };
    // Only the control character or invalid byte itself is replaced: ESC becomes U+FFFD while the
    // "[2J" after it stays. Eleven causes are the fewest that reach index 10, where three blanks
    // are inserted instead of four.
    const std::vector<Case> cases = {
        {os_error(2), "Error: No such file or directory (os error 2)\n"},
        {Error{"IO error for operation on /notes/images/: No such file or directory (os error 2)",
               {"No such file or directory (os error 2)"}},
         "Error: IO error for operation on /notes/images/: No such file or directory (os error "
         "2)\n"
         "\n"
         "Caused by:\n"
         "    No such file or directory (os error 2)\n"},
        // Paths in messages reach the terminal without their control characters.
        {Error{"cannot read /tmp/a\x1b[2J\xff/: Permission denied (os error 13)", {"b\u009b\x07"}},
         "Error: cannot read /tmp/a\uFFFD[2J\uFFFD/: Permission denied (os error 13)\n\nCaused "
         "by:\n    b\uFFFD\uFFFD\n"},
        {Error{"outer", {"middle", "inner"}},
         "Error: outer\n\nCaused by:\n    0: middle\n    1: inner\n"},
        // The index stays right-aligned in five columns past one digit.
        {Error{"m", {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}},
         "Error: m\n\nCaused by:\n"
         "    0: c0\n    1: c1\n    2: c2\n    3: c3\n    4: c4\n    5: c5\n    6: c6\n"
         "    7: c7\n    8: c8\n    9: c9\n   10: c10\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report(c.error), c.expected);
}

// The alignment must not leak into what the stream prints next.
TEST(ErrorReport, LeavesTheStreamFormattingAlone) {
    std::ostringstream out;
    // std::left persists on the stream, while setw lasts for one output. If the report switched to
    // std::right to align its indexes, the 7 would print as "  7|". The temporary Error lives
    // until the whole expression ends, so the reference in ErrorReport stays valid.
    out << std::left << ErrorReport{Error{"m", {"a", "b"}}} << std::setw(3) << 7 << '|';
    EXPECT_EQ(out.str(), "Error: m\n\nCaused by:\n    0: a\n    1: b\n7  |");
}

}  // namespace
}  // namespace skelda
