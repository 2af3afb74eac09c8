// Adversarial inputs that make Markdown engines slow (quadratic rescans) or crash (deep
// nesting), collected from the published test suites of several engines, plus cases for
// this dialect's own extensions. One table serves the pathological tests, which check the
// HTML of each input at one size, and bench/pathological_scaling, which times each input
// at growing sizes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::adversarial {

enum class Dialect { CommonMark, Site };

// What the output must be: all of it, or where it is too large to spell out, its two ends
// and how often a piece occurs in it.
struct Expected {
    std::string exact;
    bool is_exact = true;
    std::string prefix;
    std::string suffix;
    std::string counted;
    std::size_t count = 0;
};

// The size of a case whose input does not grow: it is checked, never timed.
inline constexpr std::size_t FIXED_INPUT = 0;

struct Case {
    std::string name;  // ends in _commonmark or _site, after its dialect
    Dialect dialect;
    // The size the tests check the output at (the number of repetitions, or of bytes, as
    // the case says). Inputs are built only when asked for: some run to megabytes.
    std::size_t n;
    std::function<std::string(std::size_t n)> input;
    std::function<Expected(std::size_t n)> expected;
    // Why the time may grow faster than the input (empty for none).
    std::string_view note = {};
};

std::vector<Case> adversarial_cases();

}  // namespace skelda::adversarial
