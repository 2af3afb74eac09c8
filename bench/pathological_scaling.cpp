// How the engine's time grows on adversarial inputs. For every case of the pathological
// suite (tests/pathological) it times parse-and-write at sizes n, 2n, 4n and 8n and prints
// the ratio of each time (CPU time, best of several interleaved runs) to the previous one:
// about 2 means linear growth, about 4 quadratic. A ratio above 2.5 (relative to the
// input's own growth) is marked.
//
//   pathological_scaling [SUBSTRING [DOUBLINGS]]
//
// SUBSTRING keeps only the cases whose name contains it; DOUBLINGS (default 3) sets how
// many times n doubles, to see whether a step in the ratios is a cache size or a trend.
// g++ 12 at -O2 and above reports a false -Wrestrict overlap inside std::string for
// `"literal" + std::string` (GCC bug 105329); the inputs here are built that way throughout.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace {

using skelda::MarkdownOptions;

std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(text);
    return out;
}

struct Case {
    const char* name;
    bool site;      // the site's dialect, else plain CommonMark
    std::size_t n;  // the smallest size
    std::function<std::string(std::size_t)> build;
    const char* note = "";  // why a ratio other than 2 is expected there
};

std::vector<Case> cases() {
    auto pattern = [](std::string_view text) {
        return [text](std::size_t n) { return repeat(text, n); };
    };
    return {
        {"nested_strong_emph", false, 4000,
         [](std::size_t n) { return repeat("*a **a ", n) + "b" + repeat(" a** a*", n); }},
        {"emph_closers_without_openers", false, 20000, pattern("a_ ")},
        {"emph_openers_without_closers", false, 20000, pattern("_a ")},
        {"link_closers_without_openers", false, 20000, pattern("a]")},
        {"link_openers_without_closers", false, 20000, pattern("[a")},
        {"mismatched_openers_and_closers", false, 20000, pattern("*a_ ")},
        {"cmark_issue_389", false, 10000,
         [](std::size_t n) { return repeat("*a ", n) + repeat("_a*_ ", n); }},
        {"openers_and_closers_multiple_of_3", false, 20000,
         [](std::size_t n) { return "a**b" + repeat("c* ", n); }},
        {"link_openers_and_emph_closers", false, 20000, pattern("[ a_")},
        {"broken_link_titles", false, 20000, pattern("[ (](")},
        {"image_openers_and_empty_links", false, 20000, pattern("![[]()")},
        {"image_openers_and_empty_links", true, 20000, pattern("![[]()")},
        {"nested_brackets", false, 20000,
         [](std::size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
        {"nested_brackets", true, 20000,
         [](std::size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
        {"nested_block_quotes", false, 10000, [](std::size_t n) { return repeat("> ", n) + "a"; }},
        {"deeply_nested_lists", false, 250,
         [](std::size_t n) {
             std::string text;
             for (std::size_t k = 0; k < n; ++k)
                 text += repeat("  ", k) + "* a\n";
             return text;
         },
         "input grows as n^2"},
        {"nul_bytes", false, 20000, pattern(std::string_view("abc\0de\0", 7))},
        {"backtick_runs_of_every_length", false, 200000,
         [](std::size_t bytes) {  // runs of 1, 2, 3... backticks up to `bytes` bytes
             std::string text;
             for (std::size_t k = 1; text.size() < bytes; ++k)
                 text += "e" + std::string(k, '`');
             return text;
         }},
        {"unclosed_links_angle", false, 10000, pattern("[a](<b")},
        {"unclosed_links", false, 10000, pattern("[a](b")},
        {"unclosed_comments", false, 50000, [](std::size_t n) { return "</" + repeat("<!--", n); }},
        {"empty_lines_in_nested_lists", false, 5000,
         [](std::size_t n) { return repeat("- ", n) + "x" + repeat("\n", n); }},
        {"empty_lines_in_nested_lists_in_quote", false, 5000,
         [](std::size_t n) { return "> " + repeat("- ", n) + "x\n" + repeat(">\n", n); }},
        {"emph_in_deep_quote", false, 20000,
         [](std::size_t n) { return repeat(">", n) + repeat("a*", n); }},
        {"many_reference_definitions_and_misses", false, 5000,
         [](std::size_t n) {
             std::string text;
             for (std::size_t i = 0; i < n; ++i) {
                 text += "[x" + std::to_string(i) + "]: /url\n\n[y]\n\n";
             }
             return text;
         }},
        {"many_references_to_an_undefined_label", false, 10000,
         [](std::size_t n) {
             std::string text;
             for (std::size_t i = 1; i <= n; ++i)
                 text += "[" + std::to_string(i) + "]: u\n";
             return text + repeat("[0] ", n / 16);
         }},
        {"nested_inlines", false, 10000,
         [](std::size_t n) { return repeat("*", n) + "a" + repeat("*", n); }},
        {"triple_emph_openers", false, 20000, pattern("a***")},
        {"many_links", false, 10000, pattern("[t](/u) ")},
        {"html_openers_and_closers", false, 20000, pattern("<>")},
        {"processing_instruction_openers", false, 20000,
         [](std::size_t n) { return "x" + repeat("<?", n); }},
        {"cdata_openers", false, 10000, [](std::size_t n) { return "x" + repeat("<![CDATA[", n); }},
        {"backticks_and_escapes", false, 20000, pattern("\\``")},
        {"broken_thematic_break", false, 10000,
         [](std::size_t n) { return repeat("* ", n) + "a"; }},
        {"nested_invalid_link_references", false, 20000,
         [](std::size_t n) { return repeat("[", n) + repeat("]", n) + "\n\n[a]: /b"; }},
        {"nested_invalid_link_references", true, 20000,
         [](std::size_t n) { return repeat("[", n) + repeat("]", n) + "\n\n[a]: /b"; }},
        {"many_broken_links", false, 10000, pattern("]([\n")},
        {"many_reference_instantiations", false, 1000,
         [](std::size_t n) { return "[x]: " + repeat("x", n) + repeat("\n[x]", n); }},
        {"commonmark_js_issue_172", false, 10000, pattern("*_* _ ")},
        {"bracket_then_backslashes", false, 50000,
         [](std::size_t n) { return "[" + repeat("\\", n) + "\n"; }},
        {"backslashes_in_unclosed_link_title", false, 50000,
         [](std::size_t n) { return "[test](\\url \"" + repeat("\\", n) + "\n"; }},
        {"strong_underscore_emph_pattern", false, 10000, pattern("**_* ")},
        {"backticks_and_backslash", false, 10000, pattern("``\\")},
        {"autolink_openers", false, 50000, [](std::size_t n) { return repeat("<", n) + ">"; }},
        {"hard_break_whitespace", false, 50000,
         [](std::size_t n) { return "x" + repeat(" ", n) + "x  \nx"; }},
        {"trailing_asterisks_after_address", false, 20000,
         [](std::size_t n) { return "https://test.com?" + repeat("*", n) + "a"; }},
        {"many_double_quotes", true, 20000, pattern("\"")},
        {"table_lines_with_cr_and_vertical_tab", true, 5000, pattern("aaa\rbbb\n-\v\n")},
        {"huge_table", true, 200,
         [](std::size_t n) {
             return repeat("th|", n) + "\n" + repeat("-|", n) + "\n" + repeat("td\n", n);
         },
         "n^2 cells until the padding cap"},
        {"delimiter_rows_under_a_bracket", true, 5000,
         [](std::size_t n) { return "[x\n" + repeat("a|b\n-|-\n", n); }},
        {"delimiter_rows_under_an_open_title", true, 5000,
         [](std::size_t n) { return "[a]: /u \"t\n" + repeat("x|y\n-|-\n", n); }},
        {"missing_table_cells", true, 200,
         [](std::size_t n) {
             return repeat("|x", n) + "\n" + repeat("|-", n) + "\n" + repeat("|x\n", n);
         },
         "n^2 cells until the padding cap"},
        {"broken_permissive_autolinks", true, 10000,
         [](std::size_t n) { return repeat("www._", n) + "x"; }},
        {"code_span_runs", false, 100,
         [](std::size_t length) {  // runs of length, 2 length, ... 9 length backticks
             std::string text;
             for (std::size_t i = 1; i <= 9; ++i)
                 text += std::string(length * i, '`') + " ";
             return text;
         }},
        {"code_spans_and_emphasis", false, 20000,
         [](std::size_t bytes) {
             std::string text;
             for (std::size_t i = 1; text.size() < bytes; ++i) {
                 text += std::string(i, '`') + " " + repeat("*a* ", 8 * i);
             }
             return text;
         }},
        {"wiki_openers", true, 20000, pattern("[[")},
        {"wiki_openers_with_text", true, 20000, pattern("[[a")},
        {"wiki_openers_with_bar", true, 20000, pattern("[[a|")},
        {"wiki_image_openers", true, 20000, pattern("![[")},
        {"many_wiki_links", true, 20000, pattern("[[a]]")},
        {"dollars", true, 20000, pattern("$")},
        {"dollar_letter", true, 20000, pattern("$a")},
        {"double_dollars", true, 20000, pattern("$$")},
        {"many_inline_math", true, 20000, pattern("$a$ ")},
        {"carets", true, 20000, pattern("^a")},
        {"tildes_before_letters", true, 20000, pattern("~a")},
        {"tildes_after_letters", true, 20000, pattern("a~")},
        {"double_and_triple_tilde_runs", true, 20000, pattern("~~a~")},
        {"single_and_double_tilde_openers", true, 20000, pattern("~a ~~b ")},
        {"unclosed_footnote_references", true, 20000, pattern("[^a")},
        {"many_footnote_references", true, 10000,
         [](std::size_t n) {
             std::string text;
             for (std::size_t i = 1; i <= n; ++i)
                 text += "[^" + std::to_string(i) + "]";
             return text;
         }},
        {"many_footnote_references_and_definitions", true, 5000,
         [](std::size_t n) {
             std::string references;
             std::string definitions;
             for (std::size_t i = 1; i <= n; ++i) {
                 references += "[^" + std::to_string(i) + "]";
                 definitions += "[^" + std::to_string(i) + "]: d\n";
             }
             return references + "\n\n" + definitions;
         }},
        {"footnote_definition_in_deep_quote", true, 10000,
         [](std::size_t n) { return repeat("> ", n) + "[^1]: a"; }},
        {"heading_attribute_ids", true, 20000,
         [](std::size_t n) { return "# a {" + repeat("#x ", n) + "}"; }},
        {"heading_open_braces", true, 20000, [](std::size_t n) { return "# a " + repeat("{", n); }},
        {"definitions_of_one_term", true, 5000, pattern("a\n: b\n")},
        {"alert_in_deep_quote", true, 10000,
         [](std::size_t n) { return repeat("> ", n) + "[!NOTE]"; }},
        {"unterminated_metadata_block", true, 10000,
         [](std::size_t n) { return "---\n" + repeat("a: b\n", n); }},
        {"single_quotes", true, 20000, pattern("'")},
        {"hyphens", true, 20000, [](std::size_t n) { return "a" + repeat("-", n); }},
        {"full_stops", true, 20000, pattern(".")},
    };
}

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

// The case's n, doubled while its largest text stays under LARGEST_TEXT_BYTES and the text
// grows in step with n: small texts live in the processor's caches, and the step out of
// them would read as a change of pace. Cases whose text grows faster than n keep their n.
constexpr std::size_t LARGEST_TEXT_BYTES = std::size_t{8} << 20;

std::size_t scaled_n(const Case& c, int doublings) {
    std::size_t n = c.n;
    const std::size_t first = c.build(n).size();
    if (c.build(2 * n).size() > 3 * first)
        return n;
    while (c.build((2 * n) << doublings).size() <= LARGEST_TEXT_BYTES)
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
    std::printf("%-42s %-10s %8s %10s %10s", "case", "dialect", "n", "max bytes", "t(n) ms");
    for (int step = 1; step <= doublings; ++step)
        std::printf(
            " %8s",
            (std::to_string(1 << step) + "n/" + std::to_string(1 << (step - 1)) + "n").c_str());
    std::printf("\n");
    int suspicious = 0;
    for (const Case& c : cases()) {
        if (std::string_view(c.name).find(filter) == std::string_view::npos)
            continue;
        const MarkdownOptions options =
            c.site ? skelda::MARKDOWN_OPTIONS : skelda::COMMONMARK_OPTIONS;
        const std::size_t n = scaled_n(c, doublings);
        std::vector<std::string> texts;
        std::vector<double> sizes;
        for (int step = 0; step <= doublings; ++step) {
            texts.push_back(c.build(n << step));
            sizes.push_back(static_cast<double>(texts.back().size()));
        }
        const std::vector<double> times = best_seconds_to_render(texts, options);
        const auto largest = static_cast<std::size_t>(sizes.back());
        std::printf("%-42s %-10s %8zu %10zu %10.3f", c.name, c.site ? "site" : "commonmark", n,
                    largest, times[0] * 1000);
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
        const bool has_note = *c.note != '\0';
        std::printf("%s%s%s%s\n", marked ? "  <- super-linear?" : "", has_note ? "  (" : "", c.note,
                    has_note ? ")" : "");
        if (marked)
            ++suspicious;
        std::fflush(stdout);
    }
    std::printf("%d case(s) marked\n", suspicious);
    return 0;
}
