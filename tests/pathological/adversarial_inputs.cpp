#include "adversarial_inputs.hpp"

// g++ 12 at -O2 and above reports a false -Wrestrict overlap inside std::string for
// `"literal" + std::string` (GCC bug 105329); the inputs here are built that way throughout.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <utility>

namespace skelda::adversarial {
namespace {

using Input = std::function<std::string(std::size_t)>;
using Output = std::function<Expected(std::size_t)>;

std::string repeat(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(text);
    return out;
}

// `before`, the number, then `after`, for each number from `first` up to `end` (not included).
std::string numbered(std::size_t first, std::size_t end, std::string_view before,
                     std::string_view after) {
    std::string out;
    for (std::size_t i = first; i < end; ++i)
        out.append(before).append(std::to_string(i)).append(after);
    return out;
}

std::string para(std::string_view content) {
    return "<p>" + std::string(content) + "</p>\n";
}

// `depth` bullet lists one inside the other: each item but the innermost holds `item` (HTML)
// before its list, the innermost item holds `innermost`.
std::string nested_lists(std::size_t depth, std::string_view item, std::string_view innermost) {
    return "<ul>\n" + repeat("<li>" + std::string(item) + "<ul>\n", depth - 1) + "<li>" +
           std::string(innermost) + "</li>\n</ul>\n" + repeat("</li>\n</ul>\n", depth - 1);
}

// The start of a table with `columns` header cells that hold `cell`, up to its body's rows.
std::string table_head(std::size_t columns, std::string_view cell) {
    return "<table><thead><tr>" + repeat("<th>" + std::string(cell) + "</th>", columns) +
           "</tr></thead><tbody>\n";
}

// `html` inside `depth` block quotes, one inside the other.
std::string in_block_quotes(std::size_t depth, std::string_view html) {
    return repeat("<blockquote>\n", depth) + std::string(html) + repeat("</blockquote>\n", depth);
}

Expected exactly(std::string html) {
    return {std::move(html), true, {}, {}, {}, 0};
}

Expected shaped(std::string prefix, std::string suffix, std::string counted = {},
                std::size_t count = 0) {
    return {{}, false, std::move(prefix), std::move(suffix), std::move(counted), count};
}

// `text` n times.
Input pattern(std::string_view text) {
    return [text](std::size_t n) { return repeat(text, n); };
}

// A paragraph of `text` n times, less the trailing space of its last time if it has one.
Output paragraph_of(std::string_view text) {
    return [text](std::size_t n) {
        std::string html = repeat(text, n);
        if (html.ends_with(' '))
            html.pop_back();
        return exactly(para(html));
    };
}

// A paragraph of exactly what was written.
Output same_paragraph(Input input) {
    return [input = std::move(input)](std::size_t n) { return exactly(para(input(n))); };
}

class Table {
  public:
    void both(const std::string& name, std::size_t n, Input input, Output expected,
              std::string_view note = {}) {
        commonmark(name, n, input, expected, note);
        site(name, n, std::move(input), std::move(expected), note);
    }
    void commonmark(const std::string& name, std::size_t n, Input input, Output expected,
                    std::string_view note = {}) {
        cases_.push_back({name + "_commonmark", Dialect::CommonMark, n, std::move(input),
                          std::move(expected), note});
    }
    void site(const std::string& name, std::size_t n, Input input, Output expected,
              std::string_view note = {}) {
        cases_.push_back(
            {name + "_site", Dialect::Site, n, std::move(input), std::move(expected), note});
    }
    // One fixed input and its output, in both dialects.
    void fixed(const std::string& name, std::string input, std::string html) {
        both(
            name, FIXED_INPUT, [input](std::size_t) { return input; },
            [html](std::size_t) { return exactly(html); });
    }
    std::vector<Case> take() { return std::move(cases_); }

  private:
    std::vector<Case> cases_;
};

// 1. Core cases shared by most engines' suites.
void add_core_cases(Table& t) {
    t.both(
        "nested_strong_emph", 32500,
        [](std::size_t n) { return repeat("*a **a ", n) + "b" + repeat(" a** a*", n); },
        [](std::size_t n) {
            return exactly(
                para(repeat("<em>a <strong>a ", n) + "b" + repeat(" a</strong> a</em>", n)));
        });
    t.both("emph_closers_without_openers", 32500, pattern("a_ "), paragraph_of("a_ "));
    t.both("emph_openers_without_closers", 32500, pattern("_a "), paragraph_of("_a "));
    t.both("link_closers_without_openers", 32500, pattern("a]"), paragraph_of("a]"));
    t.both("link_openers_without_closers", 32500, pattern("[a"), paragraph_of("[a"));
    t.both("mismatched_openers_and_closers", 25000, pattern("*a_ "), paragraph_of("*a_ "));
    t.both(
        "cmark_issue_389", 20000,
        [](std::size_t n) { return repeat("*a ", n) + repeat("_a*_ ", n); },
        [](std::size_t n) {
            return exactly(para(repeat("<em>a ", n) + repeat("_a</em>_ ", n - 1) + "_a</em>_"));
        });
    t.both(
        "openers_and_closers_multiple_of_3", 25000,
        [](std::size_t n) { return "a**b" + repeat("c* ", n); },
        [](std::size_t n) { return exactly(para("a**b" + repeat("c* ", n - 1) + "c*")); });
    t.both("link_openers_and_emph_closers", 25000, pattern("[ a_"), paragraph_of("[ a_"));
    t.both("broken_link_titles", 40000, pattern("[ (]("), paragraph_of("[ (]("));
    // The site's wiki links do not change this one: no "]]" ever closes the "[[".
    t.both("image_openers_and_empty_links", 160000, pattern("![[]()"),
           paragraph_of("![<a href=\"\"></a>"));
    t.fixed("hard_link_emph_case", "**x [a*b**c*](d)",
            para("**x <a href=\"d\">a<em>b**c</em></a>"));
    const Input nested_brackets = [](std::size_t n) {
        return repeat("[", n) + "a" + repeat("]", n);
    };
    t.commonmark("nested_brackets", 25000, nested_brackets, same_paragraph(nested_brackets));
    // The innermost pair of double brackets is a wiki link; the others stay text.
    t.site("nested_brackets", 25000, nested_brackets, [](std::size_t n) {
        return exactly(para(repeat("[", n - 2) + "<a href=\"a\">a</a>" + repeat("]", n - 2)));
    });
    t.both(
        "nested_block_quotes", 50000, [](std::size_t n) { return repeat("> ", n) + "a"; },
        [](std::size_t n) { return exactly(in_block_quotes(n, "<p>a</p>\n")); });
    t.both(
        "deeply_nested_lists", 1000,
        [](std::size_t n) {
            std::string markdown;
            for (std::size_t k = 0; k < n; ++k)
                markdown += repeat("  ", k) + "* a\n";
            return markdown;
        },
        [](std::size_t n) { return exactly(nested_lists(n, "a\n", "a")); },
        "the input grows as n^2");
    t.fixed("nul_bytes", std::string("abc\0xyz\0\n", 9), para("abc\uFFFDxyz\uFFFD"));
    t.both("many_nul_bytes", 100000, pattern(std::string_view("abc\0de\0", 7)),
           paragraph_of("abc\uFFFDde\uFFFD"));
    // Runs of 1, 2, 3... backticks, up to n bytes.
    const Input backtick_runs = [](std::size_t bytes) {
        std::string markdown;
        for (std::size_t k = 1; markdown.size() < bytes; ++k)
            markdown += "e" + std::string(k, '`');
        return markdown;
    };
    t.both("backtick_runs_of_every_length", 3'000'000, backtick_runs,
           same_paragraph(backtick_runs));
    t.both("unclosed_links_angle", 30000, pattern("[a](<b"), paragraph_of("[a](&lt;b"));
    t.both("unclosed_links", 30000, pattern("[a](b"), paragraph_of("[a](b"));
    const Input unclosed_comments = [](std::size_t n) { return "</" + repeat("<!--", n); };
    t.commonmark("unclosed_comments", 300000, unclosed_comments,
                 [](std::size_t n) { return exactly(para("&lt;/" + repeat("&lt;!--", n))); });
    // Smart punctuation makes each "--" an en dash.
    t.site("unclosed_comments", 300000, unclosed_comments,
           [](std::size_t n) { return exactly(para("&lt;/" + repeat("&lt;!\u2013", n))); });
    t.both(
        "empty_lines_in_nested_lists", 30000,
        [](std::size_t n) { return repeat("- ", n) + "x" + repeat("\n", n); },
        [](std::size_t n) { return exactly(nested_lists(n, "\n", "x")); });
    t.both(
        "empty_lines_in_nested_lists_in_quote", 30000,
        [](std::size_t n) { return "> " + repeat("- ", n) + "x\n" + repeat(">\n", n); },
        [](std::size_t n) { return exactly(in_block_quotes(1, nested_lists(n, "\n", "x"))); });
    t.both(
        "emph_in_deep_quote", 100000,
        [](std::size_t n) { return repeat(">", n) + repeat("a*", n); },
        [](std::size_t n) {
            return exactly(in_block_quotes(n, para(repeat("a<em>a</em>", n / 2))));
        });
    // cmark's labels collided in its own hash; here every lookup misses among many
    // definitions, which any hashing must keep cheap.
    t.both(
        "many_reference_definitions_and_misses", 25000,
        [](std::size_t n) { return numbered(0, n, "[x", "]: /url\n\n[y]\n\n"); },
        [](std::size_t n) { return exactly(repeat("<p>[y]</p>\n", n)); });
    // n - 1 definitions and n / 16 uses of a label none of them defines.
    t.both(
        "many_references_to_an_undefined_label", 80000,
        [](std::size_t n) { return numbered(1, n, "[", "]: u\n") + repeat("[0] ", n / 16); },
        [](std::size_t n) { return exactly(para(repeat("[0] ", n / 16 - 1) + "[0]")); });
    t.both(
        "nested_inlines", 20000,
        [](std::size_t n) { return repeat("*", n) + "a" + repeat("*", n); },
        [](std::size_t n) {
            return exactly(para(repeat("<strong>", n / 2) + "a" + repeat("</strong>", n / 2)));
        });
}

// 2. More core cases from md4c.
void add_md4c_cases(Table& t) {
    t.fixed("byte_order_mark",
            "\xEF\xBB\xBF"
            "foo",
            para("foo"));
    t.both("triple_emph_openers", 65000, pattern("a***"), [](std::size_t n) {
        return exactly(para(repeat("a<em><strong>a</strong></em>", n / 2)));
    });
    t.both("many_links", 50000, pattern("[t](/u) "), paragraph_of("<a href=\"/u\">t</a> "));
    t.both("html_openers_and_closers", 50000, pattern("<>"), paragraph_of("&lt;&gt;"));
    t.both(
        "processing_instruction_openers", 50000,
        [](std::size_t n) { return "x" + repeat("<?", n); },
        [](std::size_t n) { return exactly(para("x" + repeat("&lt;?", n))); });
    t.both(
        "cdata_openers", 50000, [](std::size_t n) { return "x" + repeat("<![CDATA[", n); },
        [](std::size_t n) { return exactly(para("x" + repeat("&lt;![CDATA[", n))); });
    // Each backslash escapes the backtick after it; every run left is a lone one.
    t.both("backticks_and_escapes", 50000, pattern("\\``"), paragraph_of("``"));
    t.both(
        "broken_thematic_break", 50000, [](std::size_t n) { return repeat("* ", n) + "a"; },
        [](std::size_t n) { return exactly(nested_lists(n, "\n", "a")); });
    const Input nested_invalid_references = [](std::size_t n) {
        return repeat("[", n) + repeat("]", n) + "\n\n[a]: /b";
    };
    t.commonmark("nested_invalid_link_references", 50000, nested_invalid_references,
                 [](std::size_t n) { return exactly(para(repeat("[", n) + repeat("]", n))); });
    // Under wiki links the innermost "[[]]" is no link (empty target); what the other
    // brackets become is not fixed here, only that they stay one paragraph of brackets.
    t.site("nested_invalid_link_references", 50000, nested_invalid_references,
           [](std::size_t) { return shaped("<p>[[[[", "]]]]</p>\n", "<p>", 1); });
    t.both("many_broken_links", 50000, pattern("]([\n"),
           [](std::size_t n) { return exactly(para(repeat("]([\n", n - 1) + "]([")); });
    // A faithful output repeats the long destination at every use; an engine may cap the
    // expansion, so only the first use and the shape are fixed.
    const Input instantiations = [](std::size_t n) {
        return "[x]: " + repeat("x", n) + repeat("\n[x]", n);
    };
    const Output first_instantiation = [](std::size_t n) {
        return shaped("<p><a href=\"" + repeat("x", n) + "\">x</a>\n", "</p>\n", "\n", n);
    };
    t.both("many_reference_instantiations", 5000, instantiations, first_instantiation);
    t.both("link_definition_expansion", 1900, instantiations, first_instantiation);
}

// 3. More core cases from commonmark.js.
void add_commonmark_js_cases(Table& t) {
    t.fixed("alternate_line_endings", "- a\n- b\r- c\r\n- d",
            "<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n<li>d</li>\n</ul>\n");
    t.both("commonmark_js_issue_172", 10000, pattern("*_* _ "), paragraph_of("<em>_</em> _ "));
    t.both(
        "bracket_then_backslashes", 10000,
        [](std::size_t n) { return "[" + repeat("\\", n) + "\n"; },
        [](std::size_t n) { return exactly(para("[" + repeat("\\", n / 2))); });
    const Input unclosed_title = [](std::size_t n) {
        return "[test](\\url \"" + repeat("\\", n) + "\n";
    };
    t.commonmark("backslashes_in_unclosed_link_title", 1000, unclosed_title, [](std::size_t n) {
        return exactly(para("[test](\\url \"" + repeat("\\", n / 2)));
    });
    t.site("backslashes_in_unclosed_link_title", 1000, unclosed_title, [](std::size_t n) {
        return exactly(para("[test](\\url \u201C" + repeat("\\", n / 2)));
    });
}

// 4. markdown-it's own cases.
void add_markdown_it_cases(Table& t) {
    // Each "*" closes one star of the "**" before it; the other star stays text.
    t.both("strong_underscore_emph_pattern", 50000, pattern("**_* "), paragraph_of("*<em>_</em> "));
    // The first two runs make a code span around a backslash; then every backslash escapes
    // a backtick and every remaining run is a lone backtick.
    t.both("backticks_and_backslash", 50000, pattern("``\\"), [](std::size_t n) {
        return exactly(para("<code>\\</code>" + repeat("``", n - 2) + "\\"));
    });
    t.both(
        "autolink_openers", 400000, [](std::size_t n) { return repeat("<", n) + ">"; },
        [](std::size_t n) { return exactly(para(repeat("&lt;", n) + "&gt;")); });
    t.both(
        "hard_break_whitespace", 150000,
        [](std::size_t n) { return "x" + repeat(" ", n) + "x  \nx"; },
        [](std::size_t n) { return exactly(para("x" + repeat(" ", n) + "x<br />\nx")); });
    const Input after_address = [](std::size_t n) {
        return "https://test.com?" + repeat("*", n) + "a";
    };
    t.both("trailing_asterisks_after_address", 70000, after_address, same_paragraph(after_address));
    t.commonmark("many_double_quotes", 160000, pattern("\""), paragraph_of("\""));
    t.site("many_double_quotes", 160000, pattern("\""),
           [](std::size_t n) { return exactly(para(repeat("\u201C\u201D", n / 2))); });
}

// 5. Tables and other extensions of other engines.
void add_extension_cases(Table& t) {
    // Without a pipe "-\v" is no delimiter row (nor a setext underline or a list item): one
    // long paragraph.
    t.site("table_lines_with_cr_and_vertical_tab", 30000, pattern("aaa\rbbb\n-\v\n"),
           [](std::size_t n) {
               return exactly(para(repeat("aaa\nbbb\n-\v\n", n - 1) + "aaa\nbbb\n-\v"));
           });
    // A faithful output pads every short row to the full width; an engine may cap the
    // padding, so the head and the row count are fixed.
    t.site(
        "huge_table", 1000,
        [](std::size_t n) {
            return repeat("th|", n) + "\n" + repeat("-|", n) + "\n" + repeat("td\n", n);
        },
        [](std::size_t n) {
            return shaped(table_head(n, "th") + "<tr><td>td</td>", "</tr>\n</tbody></table>\n",
                          "<tr>", n + 1);
        },
        "n^2 cells until the padding cap");
    // A paragraph is looked at for link reference definitions each time a delimiter row
    // under it could start a table; neither look may read the whole paragraph again.
    t.site(
        "delimiter_rows_under_a_bracket", 20000,
        [](std::size_t n) { return "[x\n" + repeat("a|b\n-|-\n", n); },
        [](std::size_t n) {
            return exactly(para("[x\n" + repeat("a|b\n-|-\n", n - 1) + "a|b\n-|-"));
        });
    t.site(
        "delimiter_rows_under_an_open_title", 20000,
        [](std::size_t n) { return "[a]: /u \"t\n" + repeat("x|y\n-|-\n", n); },
        [](std::size_t n) {
            return exactly(para("[a]: /u \u201Ct\n" + repeat("x|y\n-|-\n", n - 1) + "x|y\n-|-"));
        });
    t.site(
        "missing_table_cells", 500,
        [](std::size_t n) {
            return repeat("|x", n) + "\n" + repeat("|-", n) + "\n" + repeat("|x\n", n);
        },
        [](std::size_t n) {
            return exactly(table_head(n, "x") +
                           repeat("<tr><td>x</td>" + repeat("<td></td>", n - 1) + "</tr>\n", n) +
                           "</tbody></table>\n");
        },
        "n^2 cells until the padding cap");
    // Bare addresses are no links in this engine.
    const Input addresses = [](std::size_t n) { return repeat("www._", n) + "x"; };
    t.both("broken_permissive_autolinks", 50000, addresses, same_paragraph(addresses));
    // Runs of n, 2n, ... 9n backticks: no two the same length, so no code span.
    const Input code_span_runs = [](std::size_t n) {
        std::string markdown;
        for (std::size_t i = 1; i <= 9; ++i)
            markdown += std::string(n * i, '`') + " ";
        return markdown;
    };
    t.both("code_span_runs", 100, code_span_runs, [code_span_runs](std::size_t n) {
        std::string markdown = code_span_runs(n);
        markdown.pop_back();
        return exactly(para(markdown));
    });
    // Backtick runs of growing, all different lengths (no code span) between ever longer
    // stretches of emphasis, up to n bytes.
    t.both(
        "code_spans_and_emphasis", 20000,
        [](std::size_t bytes) {
            std::string markdown;
            for (std::size_t i = 1; markdown.size() < bytes; ++i)
                markdown += std::string(i, '`') + " " + repeat("*a* ", 8 * i);
            return markdown;
        },
        [](std::size_t bytes) {
            std::size_t size = 0;
            std::string html;
            for (std::size_t i = 1; size < bytes; ++i) {
                size += i + 1 + 4 * 8 * i;
                html += std::string(i, '`') + " " + repeat("<em>a</em> ", 8 * i);
            }
            html.pop_back();
            return exactly(para(html));
        });
}

// 6. This dialect's own extensions.
void add_dialect_cases(Table& t) {
    t.site("wiki_openers", 50000, pattern("[["), paragraph_of("[["));
    t.site("wiki_openers_with_text", 50000, pattern("[[a"), paragraph_of("[[a"));
    t.site("wiki_openers_with_bar", 50000, pattern("[[a|"), paragraph_of("[[a|"));
    t.site("wiki_image_openers", 50000, pattern("![["), paragraph_of("![["));
    t.site("many_wiki_links", 50000, pattern("[[a]]"), paragraph_of("<a href=\"a\">a</a>"));
    // "$$$$" is an empty display formula.
    t.site("dollars", 40000, pattern("$"), [](std::size_t n) {
        return exactly(para(repeat("<span class=\"math math-display\"></span>", n / 4)));
    });
    t.site("double_dollars", 20000, pattern("$$"), [](std::size_t n) {
        return exactly(para(repeat("<span class=\"math math-display\"></span>", n / 2)));
    });
    t.site("dollar_letter", 40000, pattern("$a"), [](std::size_t n) {
        return exactly(para(repeat("<span class=\"math math-inline\">a</span>a", n / 2)));
    });
    t.site("many_inline_math", 40000, pattern("$a$ "),
           paragraph_of("<span class=\"math math-inline\">a</span> "));
    t.site("carets", 40000, pattern("^a"),
           [](std::size_t n) { return exactly(para(repeat("<sup>a</sup>a", n / 2))); });
    t.site("tildes_before_letters", 40000, pattern("~a"),
           [](std::size_t n) { return exactly(para(repeat("<sub>a</sub>a", n / 2))); });
    t.site("tildes_after_letters", 40000, pattern("a~"),
           [](std::size_t n) { return exactly(para(repeat("a<sub>a</sub>", n / 2))); });
    // Every caret or tilde is inside a word, and a pair inside a word holds no whitespace.
    t.site("carets_inside_words", 40000, pattern("a^b "), paragraph_of("a^b "));
    t.site("tildes_inside_words", 40000, pattern("a~b "), paragraph_of("a~b "));
    // The last caret passes over every pair refused inside a word to the first one.
    t.site(
        "caret_closer_after_words", 40000,
        [](std::size_t n) { return "^x " + repeat("a^b ", n) + "c^"; },
        [](std::size_t n) { return exactly(para("<sup>x " + repeat("a^b ", n) + "c</sup>")); });
    // "~~a" then runs of three tildes (always text) and a last single one.
    t.site("double_and_triple_tilde_runs", 40000, pattern("~~a~"), paragraph_of("~~a~"));
    t.site("single_and_double_tilde_openers", 40000, pattern("~a ~~b "), paragraph_of("~a ~~b "));
    // The brackets stay text; the carets pair as superscript across them.
    t.site("unclosed_footnote_references", 40000, pattern("[^a"),
           [](std::size_t n) { return exactly(para(repeat("[<sup>a[</sup>a", n / 2))); });
    const auto reference = [](std::size_t i) {
        const std::string label = std::to_string(i);
        return "<sup class=\"footnote-reference\"><a href=\"#" + label + "\">" + label +
               "</a></sup>";
    };
    const auto references = [](std::size_t n) { return numbered(1, n + 1, "[^", "]"); };
    t.site("many_footnote_references", 20000, references, [reference](std::size_t n) {
        std::string html;
        for (std::size_t i = 1; i <= n; ++i)
            html += reference(i);
        return exactly(para(html));
    });
    t.site(
        "many_footnote_references_and_definitions", 20000,
        [references](std::size_t n) {
            return references(n) + "\n\n" + numbered(1, n + 1, "[^", "]: d\n");
        },
        [reference](std::size_t n) {
            std::string html;
            std::string definitions;
            for (std::size_t i = 1; i <= n; ++i) {
                const std::string label = std::to_string(i);
                html += reference(i);
                definitions += "<div class=\"footnote-definition\" id=\"" + label +
                               "\"><sup class=\"footnote-definition-label\">" + label +
                               "</sup>\n<p>d</p>\n</div>\n";
            }
            return exactly(para(html) + definitions);
        });
    t.site(
        "footnote_definition_in_deep_quote", 50000,
        [](std::size_t n) { return repeat("> ", n) + "[^1]: a"; },
        [](std::size_t n) {
            return exactly(in_block_quotes(
                n,
                "<div class=\"footnote-definition\" id=\"1\">"
                "<sup class=\"footnote-definition-label\">1</sup>\n<p>a</p>\n</div>\n"));
        });
    t.site(
        "heading_attribute_ids", 50000,
        [](std::size_t n) { return "# a {" + repeat("#x ", n) + "}"; },
        [](std::size_t) { return exactly("<h1 id=\"x\">a</h1>\n"); });
    t.site(
        "heading_open_braces", 50000, [](std::size_t n) { return "# a " + repeat("{", n); },
        [](std::size_t n) { return exactly("<h1>a " + repeat("{", n) + "</h1>\n"); });
    // A plain line after a definition continues it lazily; each ":" line adds a definition
    // to the same term.
    t.site("definitions_of_one_term", 20000, pattern("a\n: b\n"), [](std::size_t n) {
        return exactly("<dl>\n<dt>a</dt>\n" + repeat("<dd>b\na</dd>\n", n - 1) +
                       "<dd>b</dd>\n</dl>\n");
    });
    t.site(
        "alert_in_deep_quote", 50000, [](std::size_t n) { return repeat("> ", n) + "[!NOTE]"; },
        [](std::size_t n) {
            // The innermost quote is the alert.
            return exactly(in_block_quotes(
                n - 1, "<blockquote class=\"markdown-alert-note\">\n</blockquote>\n"));
        });
    t.site(
        "unterminated_metadata_block", 50000,
        [](std::size_t n) { return "---\n" + repeat("a: b\n", n); },
        [](std::size_t n) { return exactly("<hr />\n" + para(repeat("a: b\n", n - 1) + "a: b")); });
    t.site("single_quotes", 60000, pattern("'"),
           [](std::size_t n) { return exactly(para(repeat("\u2018\u2019", n / 2))); });
    t.site("hyphen_line", 60000, pattern("-"), [](std::size_t) { return exactly("<hr />\n"); });
    // n a multiple of 6: em dashes only.
    t.site(
        "hyphen_run", 60000, [](std::size_t n) { return "a" + repeat("-", n); },
        [](std::size_t n) { return exactly(para("a" + repeat("\u2014", n / 3))); });
    t.site("full_stops", 60000, pattern("."),
           [](std::size_t n) { return exactly(para(repeat("\u2026", n / 3))); });
}

}  // namespace

std::vector<Case> adversarial_cases() {
    Table table;
    add_core_cases(table);
    add_md4c_cases(table);
    add_commonmark_js_cases(table);
    add_markdown_it_cases(table);
    add_extension_cases(table);
    add_dialect_cases(table);
    return table.take();
}

}  // namespace skelda::adversarial
