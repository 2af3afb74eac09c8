// A Markdown text through the engine's parser and HTML writer, and tables of texts with the
// HTML they must give, for the tests of the engine.
// Header only: needs the engine (skelda_markdown) in the test program.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace skelda::testing {

inline std::string html_of(std::string_view markdown, MarkdownOptions options = MARKDOWN_OPTIONS) {
    MarkdownParser parser = parse_markdown(markdown, options);
    std::string html;
    write_html(parser, html);
    return html;
}

// A Markdown text and the exact HTML the engine must write for it.
struct HtmlCase {
    std::string_view markdown;
    std::string_view html;
};

// The cases whose Markdown does not give their HTML under `options`, each with the HTML
// expected and the HTML written; empty when every case gives its HTML.
inline std::string html_mismatches(std::span<const HtmlCase> cases,
                                   MarkdownOptions options = MARKDOWN_OPTIONS) {
    std::string mismatches;
    for (const HtmlCase& c : cases) {
        const std::string html = html_of(c.markdown, options);
        if (html == c.html)
            continue;
        mismatches.append("Markdown: ").append(c.markdown).append("\n  expected: ");
        mismatches.append(c.html).append("\n  written:  ").append(html).append("\n");
    }
    return mismatches;
}

}  // namespace skelda::testing
