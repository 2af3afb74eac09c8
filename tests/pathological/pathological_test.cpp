// Adversarial inputs that make Markdown engines slow (quadratic rescans) or crash (deep
// nesting), collected from the published test suites of several engines, plus cases for
// this dialect's own extensions. Each input is parsed and written in full and the HTML is
// checked; that the engine is also linear in them is shown by bench/pathological_scaling.
//
// One test per case and dialect: --gtest_filter='*/nested_block_quotes_site'.
#include <gtest/gtest.h>

// g++ 12 at -O2 and above reports a false -Wrestrict overlap inside std::string for
// `"literal" + std::string` (GCC bug 105329); the inputs here are built that way throughout.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace skelda {
namespace {

std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(text);
    return out;
}

std::string para(std::string_view content) {
    return "<p>" + std::string(content) + "</p>\n";
}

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

Expected exactly(std::string html) {
    return {std::move(html), true, {}, {}, {}, 0};
}

Expected shaped(std::string prefix, std::string suffix, std::string counted = {},
                std::size_t count = 0) {
    return {{}, false, std::move(prefix), std::move(suffix), std::move(counted), count};
}

struct Built {
    std::string markdown;
    Expected expected;
};

enum class Dialect { CommonMark, Site };

struct Case {
    std::string name;
    Dialect dialect;
    std::function<Built()> build;  // inputs are built only when their test runs
};

std::string render(const std::string& markdown, Dialect dialect) {
    MarkdownParser parser =
        parse_markdown(markdown, dialect == Dialect::Site ? MARKDOWN_OPTIONS : COMMONMARK_OPTIONS);
    std::string html;
    write_html(parser, html);
    return html;
}

// The outputs run to megabytes: a mismatch shows where it starts, not both texts.
std::string first_difference(const std::string& actual, const std::string& expected) {
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - actual.begin());
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "sizes " + std::to_string(actual.size()) + " (actual) and " +
           std::to_string(expected.size()) + " (expected); first difference at byte " +
           std::to_string(at) + "\n  actual:   ..." + actual.substr(from, 120) +
           "\n  expected: ..." + expected.substr(from, 120);
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

void check(const std::string& actual, const Expected& expected) {
    if (expected.is_exact) {
        EXPECT_TRUE(actual == expected.exact) << first_difference(actual, expected.exact);
        return;
    }
    EXPECT_TRUE(actual.starts_with(expected.prefix))
        << "starts with: " << actual.substr(0, 200) << "\nexpected: " << expected.prefix;
    EXPECT_TRUE(actual.ends_with(expected.suffix))
        << "ends with: " << actual.substr(actual.size() < 200 ? 0 : actual.size() - 200)
        << "\nexpected: " << expected.suffix;
    if (!expected.counted.empty()) {
        EXPECT_EQ(occurrences(actual, expected.counted), expected.count)
            << "occurrences of " << expected.counted;
    }
}

// --- the cases --------------------------------------------------------------------------

std::vector<Case> cases() {
    std::vector<Case> all;
    // `both` adds a case under CommonMark and under the site's dialect, with one expectation.
    auto both = [&all](const std::string& name, std::function<Built()> build) {
        all.push_back({name + "_commonmark", Dialect::CommonMark, build});
        all.push_back({name + "_site", Dialect::Site, build});
    };
    auto commonmark = [&all](const std::string& name, std::function<Built()> build) {
        all.push_back({name + "_commonmark", Dialect::CommonMark, std::move(build)});
    };
    auto site = [&all](const std::string& name, std::function<Built()> build) {
        all.push_back({name + "_site", Dialect::Site, std::move(build)});
    };

    // 1. Core cases shared by most engines' suites.
    both("nested_strong_emph", [] {
        const std::size_t n = 32500;
        return Built{
            repeat("*a **a ", n) + "b" + repeat(" a** a*", n),
            exactly(para(repeat("<em>a <strong>a ", n) + "b" + repeat(" a</strong> a</em>", n)))};
    });
    both("emph_closers_without_openers", [] {
        const std::size_t n = 32500;
        return Built{repeat("a_ ", n), exactly(para(repeat("a_ ", n - 1) + "a_"))};
    });
    both("emph_openers_without_closers", [] {
        const std::size_t n = 32500;
        return Built{repeat("_a ", n), exactly(para(repeat("_a ", n - 1) + "_a"))};
    });
    both("link_closers_without_openers", [] {
        const std::size_t n = 32500;
        return Built{repeat("a]", n), exactly(para(repeat("a]", n)))};
    });
    both("link_openers_without_closers", [] {
        const std::size_t n = 32500;
        return Built{repeat("[a", n), exactly(para(repeat("[a", n)))};
    });
    both("mismatched_openers_and_closers", [] {
        const std::size_t n = 25000;
        return Built{repeat("*a_ ", n), exactly(para(repeat("*a_ ", n - 1) + "*a_"))};
    });
    both("cmark_issue_389", [] {
        const std::size_t n = 20000;
        return Built{repeat("*a ", n) + repeat("_a*_ ", n),
                     exactly(para(repeat("<em>a ", n) + repeat("_a</em>_ ", n - 1) + "_a</em>_"))};
    });
    both("openers_and_closers_multiple_of_3", [] {
        const std::size_t n = 25000;
        return Built{"a**b" + repeat("c* ", n),
                     exactly(para("a**b" + repeat("c* ", n - 1) + "c*"))};
    });
    both("link_openers_and_emph_closers", [] {
        const std::size_t n = 25000;
        return Built{repeat("[ a_", n), exactly(para(repeat("[ a_", n)))};
    });
    both("broken_link_titles", [] {
        const std::size_t n = 40000;
        return Built{repeat("[ (](", n), exactly(para(repeat("[ (](", n)))};
    });
    // The site's wiki links do not change this one: no "]]" ever closes the "[[".
    both("image_openers_and_empty_links", [] {
        const std::size_t n = 160000;
        return Built{repeat("![[]()", n), exactly(para(repeat("![<a href=\"\"></a>", n)))};
    });
    both("hard_link_emph_case", [] {
        return Built{"**x [a*b**c*](d)", exactly(para("**x <a href=\"d\">a<em>b**c</em></a>"))};
    });
    commonmark("nested_brackets", [] {
        const std::size_t n = 25000;
        return Built{repeat("[", n) + "a" + repeat("]", n),
                     exactly(para(repeat("[", n) + "a" + repeat("]", n)))};
    });
    // The innermost pair of double brackets is a wiki link; the others stay text.
    site("nested_brackets", [] {
        const std::size_t n = 25000;
        return Built{
            repeat("[", n) + "a" + repeat("]", n),
            exactly(para(repeat("[", n - 2) + "<a href=\"a\">a</a>" + repeat("]", n - 2)))};
    });
    both("nested_block_quotes", [] {
        const std::size_t n = 50000;
        return Built{repeat("> ", n) + "a", exactly(repeat("<blockquote>\n", n) + "<p>a</p>\n" +
                                                    repeat("</blockquote>\n", n))};
    });
    both("deeply_nested_lists", [] {
        const std::size_t n = 1000;
        std::string markdown;
        for (std::size_t k = 0; k < n; ++k)
            markdown += repeat("  ", k) + "* a\n";
        return Built{markdown, exactly("<ul>\n" + repeat("<li>a\n<ul>\n", n - 1) +
                                       "<li>a</li>\n</ul>\n" + repeat("</li>\n</ul>\n", n - 1))};
    });
    both("nul_bytes", [] {
        return Built{std::string("abc\0xyz\0\n", 9), exactly(para("abc\uFFFDxyz\uFFFD"))};
    });
    both("many_nul_bytes", [] {
        const std::size_t n = 100000;
        return Built{repeat(std::string_view("abc\0de\0", 7), n),
                     exactly(para(repeat("abc\uFFFDde\uFFFD", n)))};
    });
    both("backtick_runs_of_every_length", [] {
        const std::size_t n = 2500;
        std::string markdown;
        for (std::size_t k = 1; k < n; ++k)
            markdown += "e" + std::string(k, '`');
        return Built{markdown, exactly(para(markdown))};
    });
    both("unclosed_links_angle", [] {
        const std::size_t n = 30000;
        return Built{repeat("[a](<b", n), exactly(para(repeat("[a](&lt;b", n)))};
    });
    both("unclosed_links", [] {
        const std::size_t n = 30000;
        return Built{repeat("[a](b", n), exactly(para(repeat("[a](b", n)))};
    });
    commonmark("unclosed_comments", [] {
        const std::size_t n = 300000;
        return Built{"</" + repeat("<!--", n), exactly(para("&lt;/" + repeat("&lt;!--", n)))};
    });
    site("unclosed_comments", [] {  // smart punctuation makes each "--" an en dash
        const std::size_t n = 300000;
        return Built{"</" + repeat("<!--", n), exactly(para("&lt;/" + repeat("&lt;!\u2013", n)))};
    });
    both("empty_lines_in_nested_lists", [] {
        const std::size_t n = 30000;
        return Built{repeat("- ", n) + "x" + repeat("\n", n),
                     exactly("<ul>\n" + repeat("<li>\n<ul>\n", n - 1) + "<li>x</li>\n</ul>\n" +
                             repeat("</li>\n</ul>\n", n - 1))};
    });
    both("empty_lines_in_nested_lists_in_quote", [] {
        const std::size_t n = 30000;
        return Built{
            "> " + repeat("- ", n) + "x\n" + repeat(">\n", n),
            exactly("<blockquote>\n<ul>\n" + repeat("<li>\n<ul>\n", n - 1) + "<li>x</li>\n</ul>\n" +
                    repeat("</li>\n</ul>\n", n - 1) + "</blockquote>\n")};
    });
    both("emph_in_deep_quote", [] {
        const std::size_t n = 100000;
        return Built{repeat(">", n) + repeat("a*", n),
                     exactly(repeat("<blockquote>\n", n) + para(repeat("a<em>a</em>", n / 2)) +
                             repeat("</blockquote>\n", n))};
    });
    both("many_reference_definitions_and_misses", [] {
        // cmark's labels collided in its own hash; here every lookup misses among many
        // definitions, which any hashing must keep cheap.
        const std::size_t n = 25000;
        std::string markdown;
        for (std::size_t i = 0; i < n; ++i)
            markdown += "[x" + std::to_string(i) + "]: /url\n\n[y]\n\n";
        return Built{markdown, exactly(repeat("<p>[y]</p>\n", n))};
    });
    both("many_references_to_an_undefined_label", [] {
        const std::size_t definitions = 79999;
        const std::size_t uses = 5000;
        std::string markdown;
        for (std::size_t i = 1; i <= definitions; ++i)
            markdown += "[" + std::to_string(i) + "]: u\n";
        markdown += repeat("[0] ", uses);
        return Built{markdown, exactly(para(repeat("[0] ", uses - 1) + "[0]"))};
    });
    both("nested_inlines", [] {
        const std::size_t n = 20000;
        return Built{repeat("*", n) + "a" + repeat("*", n),
                     exactly(para(repeat("<strong>", n / 2) + "a" + repeat("</strong>", n / 2)))};
    });

    // 2. More core cases from md4c.
    both("byte_order_mark", [] {
        return Built{
            "\xEF\xBB\xBF"
            "foo",
            exactly(para("foo"))};
    });
    both("triple_emph_openers", [] {
        const std::size_t n = 65000;
        return Built{repeat("a***", n),
                     exactly(para(repeat("a<em><strong>a</strong></em>", n / 2)))};
    });
    both("many_links", [] {
        const std::size_t n = 50000;
        return Built{repeat("[t](/u) ", n), exactly(para(repeat("<a href=\"/u\">t</a> ", n - 1) +
                                                         "<a href=\"/u\">t</a>"))};
    });
    both("html_openers_and_closers", [] {
        const std::size_t n = 50000;
        return Built{repeat("<>", n), exactly(para(repeat("&lt;&gt;", n)))};
    });
    both("processing_instruction_openers", [] {
        const std::size_t n = 50000;
        return Built{"x" + repeat("<?", n), exactly(para("x" + repeat("&lt;?", n)))};
    });
    both("cdata_openers", [] {
        const std::size_t n = 50000;
        return Built{"x" + repeat("<![CDATA[", n), exactly(para("x" + repeat("&lt;![CDATA[", n)))};
    });
    both("backticks_and_escapes", [] {
        // Each backslash escapes the backtick after it; every run left is a lone one.
        const std::size_t n = 50000;
        return Built{repeat("\\``", n), exactly(para(repeat("``", n)))};
    });
    both("broken_thematic_break", [] {
        const std::size_t n = 50000;
        return Built{repeat("* ", n) + "a",
                     exactly("<ul>\n" + repeat("<li>\n<ul>\n", n - 1) + "<li>a</li>\n</ul>\n" +
                             repeat("</li>\n</ul>\n", n - 1))};
    });
    commonmark("nested_invalid_link_references", [] {
        const std::size_t n = 50000;
        return Built{repeat("[", n) + repeat("]", n) + "\n\n[a]: /b",
                     exactly(para(repeat("[", n) + repeat("]", n)))};
    });
    // Under wiki links the innermost "[[]]" is no link (empty target); what the other
    // brackets become is not fixed here, only that they stay one paragraph of brackets.
    site("nested_invalid_link_references", [] {
        const std::size_t n = 50000;
        return Built{repeat("[", n) + repeat("]", n) + "\n\n[a]: /b",
                     shaped("<p>[[[[", "]]]]</p>\n", "<p>", 1)};
    });
    both("many_broken_links", [] {
        const std::size_t n = 50000;
        return Built{repeat("]([\n", n), exactly(para(repeat("]([\n", n - 1) + "](["))};
    });
    both("many_reference_instantiations", [] {
        // A faithful output repeats the long destination at every use; an engine may cap
        // the expansion, so only the first use and the shape are fixed.
        const std::size_t n = 5000;
        const std::string destination = repeat("x", n);
        return Built{"[x]: " + destination + repeat("\n[x]", n),
                     shaped("<p><a href=\"" + destination + "\">x</a>\n", "</p>\n", "\n", n)};
    });

    // 3. More core cases from commonmark.js.
    both("alternate_line_endings", [] {
        return Built{"- a\n- b\r- c\r\n- d",
                     exactly("<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n<li>d</li>\n</ul>\n")};
    });
    both("commonmark_js_issue_172", [] {
        const std::size_t n = 10000;
        return Built{repeat("*_* _ ", n),
                     exactly(para(repeat("<em>_</em> _ ", n - 1) + "<em>_</em> _"))};
    });
    both("bracket_then_backslashes", [] {
        const std::size_t n = 10000;
        return Built{"[" + repeat("\\", n) + "\n", exactly(para("[" + repeat("\\", n / 2)))};
    });
    commonmark("backslashes_in_unclosed_link_title", [] {
        const std::size_t n = 1000;
        return Built{"[test](\\url \"" + repeat("\\", n) + "\n",
                     exactly(para("[test](\\url \"" + repeat("\\", n / 2)))};
    });
    site("backslashes_in_unclosed_link_title", [] {
        const std::size_t n = 1000;
        return Built{"[test](\\url \"" + repeat("\\", n) + "\n",
                     exactly(para("[test](\\url \u201C" + repeat("\\", n / 2)))};
    });

    // 4. markdown-it's own cases.
    both("strong_underscore_emph_pattern", [] {
        // Each "*" closes one star of the "**" before it; the other star stays text.
        const std::size_t n = 50000;
        return Built{repeat("**_* ", n),
                     exactly(para(repeat("*<em>_</em> ", n - 1) + "*<em>_</em>"))};
    });
    both("backticks_and_backslash", [] {
        // The first two runs make a code span around a backslash; then every backslash
        // escapes a backtick and every remaining run is a lone backtick.
        const std::size_t n = 50000;
        return Built{repeat("``\\", n),
                     exactly(para("<code>\\</code>" + repeat("``", n - 2) + "\\"))};
    });
    both("autolink_openers", [] {
        const std::size_t n = 400000;
        return Built{repeat("<", n) + ">", exactly(para(repeat("&lt;", n) + "&gt;"))};
    });
    both("hard_break_whitespace", [] {
        const std::size_t n = 150000;
        return Built{"x" + repeat(" ", n) + "x  \nx",
                     exactly(para("x" + repeat(" ", n) + "x<br />\nx"))};
    });
    both("trailing_asterisks_after_address", [] {
        const std::size_t n = 70000;
        return Built{"https://test.com?" + repeat("*", n) + "a",
                     exactly(para("https://test.com?" + repeat("*", n) + "a"))};
    });
    commonmark("many_double_quotes", [] {
        const std::size_t n = 160000;
        return Built{repeat("\"", n), exactly(para(repeat("\"", n)))};
    });
    site("many_double_quotes", [] {
        const std::size_t n = 160000;
        return Built{repeat("\"", n), exactly(para(repeat("\u201C\u201D", n / 2)))};
    });

    // 5. Tables and other extensions of other engines.
    site("table_lines_with_cr_and_vertical_tab", [] {
        // Without a pipe "-\v" is no delimiter row (nor a setext underline or a list item):
        // one long paragraph.
        const std::size_t n = 30000;
        return Built{repeat("aaa\rbbb\n-\v\n", n),
                     exactly(para(repeat("aaa\nbbb\n-\v\n", n - 1) + "aaa\nbbb\n-\v"))};
    });
    site("huge_table", [] {
        // A faithful output pads every short row to the full width; an engine may cap
        // the padding, so the head and the row count are fixed.
        const std::size_t n = 1000;
        return Built{repeat("th|", n) + "\n" + repeat("-|", n) + "\n" + repeat("td\n", n),
                     shaped("<table><thead><tr>" + repeat("<th>th</th>", n) +
                                "</tr></thead><tbody>\n<tr><td>td</td>",
                            "</tr>\n</tbody></table>\n", "<tr>", n + 1)};
    });
    // A paragraph is looked at for link reference definitions each time a delimiter row
    // under it could start a table; neither look may read the whole paragraph again.
    site("delimiter_rows_under_a_bracket", [] {
        const std::size_t n = 20000;
        return Built{"[x\n" + repeat("a|b\n-|-\n", n),
                     exactly(para("[x\n" + repeat("a|b\n-|-\n", n - 1) + "a|b\n-|-"))};
    });
    site("delimiter_rows_under_an_open_title", [] {
        const std::size_t n = 20000;
        return Built{"[a]: /u \"t\n" + repeat("x|y\n-|-\n", n),
                     exactly(para("[a]: /u \u201Ct\n" + repeat("x|y\n-|-\n", n - 1) + "x|y\n-|-"))};
    });
    site("missing_table_cells", [] {
        const std::size_t n = 500;
        return Built{
            repeat("|x", n) + "\n" + repeat("|-", n) + "\n" + repeat("|x\n", n),
            exactly("<table><thead><tr>" + repeat("<th>x</th>", n) + "</tr></thead><tbody>\n" +
                    repeat("<tr><td>x</td>" + repeat("<td></td>", n - 1) + "</tr>\n", n) +
                    "</tbody></table>\n")};
    });
    both("broken_permissive_autolinks", [] {
        // Bare addresses are no links in this engine.
        const std::size_t n = 50000;
        return Built{repeat("www._", n) + "x", exactly(para(repeat("www._", n) + "x"))};
    });
    both("link_definition_expansion", [] {
        const std::size_t n = 1900;
        const std::string destination = repeat("x", n);
        return Built{"[x]: " + destination + repeat("\n[x]", n),
                     shaped("<p><a href=\"" + destination + "\">x</a>\n", "</p>\n", "\n", n)};
    });
    both("code_span_runs", [] {
        std::string markdown;
        for (std::size_t i = 1; i <= 9; ++i)
            markdown += std::string(100 * i, '`') + " ";
        return Built{markdown, exactly(para(markdown.substr(0, markdown.size() - 1)))};
    });
    both("code_spans_and_emphasis", [] {
        // Backtick runs of growing, all different lengths (no code span) between ever
        // longer stretches of emphasis.
        std::string markdown;
        std::string html;
        for (std::size_t i = 1; markdown.size() < 1250; ++i) {
            markdown += std::string(i, '`') + " ";
            html += std::string(i, '`') + " ";
            const std::size_t times = markdown.size();
            markdown += repeat("*a* ", times);
            html += repeat("<em>a</em> ", times);
        }
        return Built{markdown, exactly(para(html.substr(0, html.size() - 1)))};
    });

    // 6. This dialect's own extensions.
    site("wiki_openers", [] {
        const std::size_t n = 50000;
        return Built{repeat("[[", n), exactly(para(repeat("[[", n)))};
    });
    site("wiki_openers_with_text", [] {
        const std::size_t n = 50000;
        return Built{repeat("[[a", n), exactly(para(repeat("[[a", n)))};
    });
    site("wiki_openers_with_bar", [] {
        const std::size_t n = 50000;
        return Built{repeat("[[a|", n), exactly(para(repeat("[[a|", n)))};
    });
    site("wiki_image_openers", [] {
        const std::size_t n = 50000;
        return Built{repeat("![[", n), exactly(para(repeat("![[", n)))};
    });
    site("many_wiki_links", [] {
        const std::size_t n = 50000;
        return Built{repeat("[[a]]", n), exactly(para(repeat("<a href=\"a\">a</a>", n)))};
    });
    site("dollars", [] {
        // "$$$$" is an empty display formula.
        const std::size_t n = 40000;
        return Built{repeat("$", n),
                     exactly(para(repeat("<span class=\"math math-display\"></span>", n / 4)))};
    });
    site("double_dollars", [] {
        const std::size_t n = 20000;
        return Built{repeat("$$", n),
                     exactly(para(repeat("<span class=\"math math-display\"></span>", n / 2)))};
    });
    site("dollar_letter", [] {
        const std::size_t n = 40000;
        return Built{repeat("$a", n),
                     exactly(para(repeat("<span class=\"math math-inline\">a</span>a", n / 2)))};
    });
    site("many_inline_math", [] {
        const std::size_t n = 40000;
        return Built{repeat("$a$ ", n),
                     exactly(para(repeat("<span class=\"math math-inline\">a</span> ", n - 1) +
                                  "<span class=\"math math-inline\">a</span>"))};
    });
    site("carets", [] {
        const std::size_t n = 40000;
        return Built{repeat("^a", n), exactly(para(repeat("<sup>a</sup>a", n / 2)))};
    });
    site("tildes_before_letters", [] {
        const std::size_t n = 40000;
        return Built{repeat("~a", n), exactly(para(repeat("<sub>a</sub>a", n / 2)))};
    });
    site("tildes_after_letters", [] {
        const std::size_t n = 40000;
        return Built{repeat("a~", n), exactly(para(repeat("a<sub>a</sub>", n / 2)))};
    });
    site("double_and_triple_tilde_runs", [] {
        // "~~a" then runs of three tildes (always text) and a last single one.
        const std::size_t n = 40000;
        return Built{repeat("~~a~", n), exactly(para(repeat("~~a~", n)))};
    });
    site("single_and_double_tilde_openers", [] {
        const std::size_t n = 40000;
        return Built{repeat("~a ~~b ", n), exactly(para(repeat("~a ~~b ", n - 1) + "~a ~~b"))};
    });
    site("unclosed_footnote_references", [] {
        // The brackets stay text; the carets pair as superscript across them.
        const std::size_t n = 40000;
        return Built{repeat("[^a", n), exactly(para(repeat("[<sup>a[</sup>a", n / 2)))};
    });
    site("many_footnote_references", [] {
        const std::size_t n = 20000;
        std::string markdown;
        std::string html;
        for (std::size_t i = 1; i <= n; ++i) {
            const std::string label = std::to_string(i);
            markdown += "[^" + label + "]";
            html += "<sup class=\"footnote-reference\"><a href=\"#" + label + "\">" + label +
                    "</a></sup>";
        }
        return Built{markdown, exactly(para(html))};
    });
    site("many_footnote_references_and_definitions", [] {
        const std::size_t n = 20000;
        std::string markdown;
        std::string references;
        std::string definitions;
        std::string definitions_html;
        for (std::size_t i = 1; i <= n; ++i) {
            const std::string label = std::to_string(i);
            markdown += "[^" + label + "]";
            references += "<sup class=\"footnote-reference\"><a href=\"#" + label + "\">" + label +
                          "</a></sup>";
            definitions += "[^" + label + "]: d\n";
            definitions_html += "<div class=\"footnote-definition\" id=\"" + label +
                                "\"><sup class=\"footnote-definition-label\">" + label +
                                "</sup>\n<p>d</p>\n</div>\n";
        }
        return Built{markdown + "\n\n" + definitions, exactly(para(references) + definitions_html)};
    });
    site("footnote_definition_in_deep_quote", [] {
        const std::size_t n = 50000;
        return Built{
            repeat("> ", n) + "[^1]: a",
            exactly(repeat("<blockquote>\n", n) +
                    "<div class=\"footnote-definition\" id=\"1\">"
                    "<sup class=\"footnote-definition-label\">1</sup>\n<p>a</p>\n</div>\n" +
                    repeat("</blockquote>\n", n))};
    });
    site("heading_attribute_ids", [] {
        const std::size_t n = 50000;
        return Built{"# a {" + repeat("#x ", n) + "}", exactly("<h1 id=\"x\">a</h1>\n")};
    });
    site("heading_open_braces", [] {
        const std::size_t n = 50000;
        return Built{"# a " + repeat("{", n), exactly("<h1>a " + repeat("{", n) + "</h1>\n")};
    });
    site("definitions_of_one_term", [] {
        // A plain line after a definition continues it lazily; each ":" line adds a
        // definition to the same term.
        const std::size_t n = 20000;
        return Built{repeat("a\n: b\n", n),
                     exactly("<dl>\n<dt>a</dt>\n" + repeat("<dd>b\na</dd>\n", n - 1) +
                             "<dd>b</dd>\n</dl>\n")};
    });
    site("alert_in_deep_quote", [] {
        const std::size_t n = 50000;
        return Built{
            repeat("> ", n) + "[!NOTE]",
            exactly(repeat("<blockquote>\n", n - 1) +
                    "<blockquote class=\"markdown-alert-note\">\n" + repeat("</blockquote>\n", n))};
    });
    site("unterminated_metadata_block", [] {
        const std::size_t n = 50000;
        return Built{"---\n" + repeat("a: b\n", n),
                     exactly("<hr />\n" + para(repeat("a: b\n", n - 1) + "a: b"))};
    });
    site("single_quotes", [] {
        const std::size_t n = 60000;
        return Built{repeat("'", n), exactly(para(repeat("\u2018\u2019", n / 2)))};
    });
    site("hyphen_line", [] { return Built{repeat("-", 60000), exactly("<hr />\n")}; });
    site("hyphen_run", [] {
        const std::size_t n = 60000;  // a multiple of 6: em dashes only
        return Built{"a" + repeat("-", n), exactly(para("a" + repeat("\u2014", n / 3)))};
    });
    site("full_stops", [] {
        const std::size_t n = 60000;
        return Built{repeat(".", n), exactly(para(repeat("\u2026", n / 3)))};
    });
    return all;
}

class Pathological : public testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(Pathological, Output) {
    const Built built = GetParam().build();
    check(render(built.markdown, GetParam().dialect), built.expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pathological, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace skelda
