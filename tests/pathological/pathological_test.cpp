// The adversarial inputs (adversarial_inputs.hpp), each parsed and written in full at the
// size its case gives and the HTML checked; that the engine is also linear in them is
// shown by bench/pathological_scaling.
//
// One test per case and dialect: --gtest_filter='*/nested_block_quotes_site'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "adversarial_inputs.hpp"
#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"
#include "support/first_difference.hpp"
#include "support/markdown_html.hpp"
#include "support/occurrences.hpp"

namespace skelda {
namespace {

using adversarial::Case;
using adversarial::Dialect;
using adversarial::Expected;

std::string render(const std::string& markdown, Dialect dialect) {
    return testing::html_of(markdown,
                            dialect == Dialect::Site ? MARKDOWN_OPTIONS : COMMONMARK_OPTIONS);
}

void check(const std::string& actual, const Expected& expected) {
    if (expected.is_exact) {
        EXPECT_TRUE(actual == expected.exact) << testing::first_difference(expected.exact, actual);
        return;
    }
    EXPECT_TRUE(actual.starts_with(expected.prefix))
        << "starts with: " << actual.substr(0, 200) << "\nexpected: " << expected.prefix;
    EXPECT_TRUE(actual.ends_with(expected.suffix))
        << "ends with: " << actual.substr(actual.size() < 200 ? 0 : actual.size() - 200)
        << "\nexpected: " << expected.suffix;
    if (!expected.counted.empty()) {
        EXPECT_EQ(testing::count_of(actual, expected.counted), expected.count)
            << "occurrences of " << expected.counted;
    }
}

class Pathological : public ::testing::TestWithParam<Case> {};

TEST_P(Pathological, Output) {
    const Case& c = GetParam();
    check(render(c.input(c.n), c.dialect), c.expected(c.n));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pathological,
                         ::testing::ValuesIn(adversarial::adversarial_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace

namespace adversarial {
// Found by the test framework next to Case, where it looks.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}
}  // namespace adversarial

}  // namespace skelda
