// A Markdown text through the engine's parser and HTML writer, for the tests of the engine.
// Header only: needs the engine (skelda_markdown) in the test program.
#pragma once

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

}  // namespace skelda::testing
