// How the engine's time grows on adversarial inputs. For every growing case of the
// pathological suite (tests/pathological/adversarial_inputs.hpp) it times parse-and-write at
// sizes n, 2n, 4n and 8n and prints the ratio of each time (CPU time, best of several
// interleaved runs) to the previous one: about 2 means linear growth, about 4 quadratic. A
// ratio above 2.5 (relative to the input's own growth) is marked.
//
//   pathological_scaling [SUBSTRING [DOUBLINGS]]
//
// SUBSTRING keeps only the cases whose name contains it; DOUBLINGS (default 3) sets how
// many times n doubles, to see whether a step in the ratios is a cache size or a trend.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adversarial_inputs.hpp"
#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace {

using skelda::MarkdownOptions;
using skelda::adversarial::Case;

// CPU time of this thread: on a shared machine, wall time mostly measures the neighbours.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds_to_render_once(const std::string& markdown, MarkdownOptions options) {
    const double start = cpu_seconds();
    std::string html;
    skelda::MarkdownParser parser = skelda::parse_markdown(markdown, options);
    skelda::write_html(parser, html);
    return cpu_seconds() - start;
}

// The best time of each text, measured in rounds that take every text once, so that a
// busy moment of the machine falls on all sizes alike rather than on one of them: at
// least seven rounds, and more until a second has passed.
std::vector<double> best_seconds_to_render(const std::vector<std::string>& texts,
                                           MarkdownOptions options) {
    std::vector<double> best(texts.size(), 1e30);
    double total = 0;
    for (int round = 0; round < 7 || (total < 1.0 && round < 200); ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const double elapsed = seconds_to_render_once(texts[i], options);
            best[i] = std::min(best[i], elapsed);
            total += elapsed;
        }
    }
    return best;
}

// The sizes start from the case's own n, halved while the largest text would exceed
// LARGEST_TEXT_BYTES, then doubled while it stays under it if the text grows in step with
// n: small texts live in the processor's caches, and the step out of them would read as a
// change of pace. Cases whose text grows faster than n are only halved.
constexpr std::size_t LARGEST_TEXT_BYTES = std::size_t{8} << 20;

std::size_t scaled_n(const Case& c, int doublings) {
    std::size_t n = c.n;
    while (n > 1 && c.input(n << doublings).size() > LARGEST_TEXT_BYTES)
        n /= 2;
    if (c.input(2 * n).size() > 3 * c.input(n).size())
        return n;
    while (c.input((2 * n) << doublings).size() <= LARGEST_TEXT_BYTES)
        n *= 2;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process: otherwise every run of a large input pays the
    // kernel's page faults afresh, and the step where glibc switches to mmap shows up in
    // the ratios as if the engine had changed pace.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
    const std::string_view filter = argc > 1 ? argv[1] : "";
    const int doublings = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    constexpr double SUSPICIOUS_RATIO = 2.5;
    std::printf("%-48s %8s %10s %10s", "case", "n", "max bytes", "t(n) ms");
    for (int step = 1; step <= doublings; ++step)
        std::printf(
            " %8s",
            (std::to_string(1 << step) + "n/" + std::to_string(1 << (step - 1)) + "n").c_str());
    std::printf("\n");
    int suspicious = 0;
    for (const Case& c : skelda::adversarial::adversarial_cases()) {
        if (c.n == skelda::adversarial::FIXED_INPUT ||
            std::string_view(c.name).find(filter) == std::string_view::npos)
            continue;
        const MarkdownOptions options = c.dialect == skelda::adversarial::Dialect::Site
                                            ? skelda::MARKDOWN_OPTIONS
                                            : skelda::COMMONMARK_OPTIONS;
        const std::size_t n = scaled_n(c, doublings);
        std::vector<std::string> texts;
        std::vector<double> sizes;
        for (int step = 0; step <= doublings; ++step) {
            texts.push_back(c.input(n << step));
            sizes.push_back(static_cast<double>(texts.back().size()));
        }
        const std::vector<double> times = best_seconds_to_render(texts, options);
        const auto largest = static_cast<std::size_t>(sizes.back());
        std::printf("%-48s %8zu %10zu %10.3f", c.name.c_str(), n, largest, times[0] * 1000);
        bool marked = false;
        for (std::size_t step = 1; step < times.size(); ++step) {
            const double ratio = times[step] / std::max(times[step - 1], 1e-9);
            std::printf(" %8.2f", ratio);
            // Judged against the growth of the input; times under a millisecond are too
            // noisy to judge.
            const double input_growth = sizes[step] / sizes[step - 1];
            if (ratio > SUSPICIOUS_RATIO * input_growth / 2 && times[step] > 1e-3) {
                marked = true;
            }
        }
        const std::string note = c.note.empty() ? "" : "  (" + std::string(c.note) + ")";
        std::printf("%s%s\n", marked ? "  <- super-linear?" : "", note.c_str());
        if (marked)
            ++suspicious;
        std::fflush(stdout);
    }
    std::printf("%d case(s) marked\n", suspicious);
    return 0;
}
