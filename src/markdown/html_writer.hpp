// The HTML writer: every event becomes its fixed HTML form, appended to a buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "markdown/event.hpp"
#include "markdown/parser.hpp"

namespace skelda {

// Pulls every event of `events` and appends its HTML to `out`. Each call starts with fresh
// state (footnote numbers from 1, at line start, outside metadata). Cannot fail.
void write_html(EventSource& events, std::string& out);

// Takes the HTML written so far, between two events: it may empty `out` (the writer only
// appends to it).
class HtmlDrain {
  public:
    virtual ~HtmlDrain() = default;
    virtual void drain(std::string& out) = 0;
};

// As write_html over the parser's own events, pulled without a virtual call, handing `out`
// to `drain` each time it holds `threshold` bytes or more: a caller that writes the HTML
// out as it comes keeps a small buffer.
void write_html(MarkdownParser& parser, std::string& out, HtmlDrain& drain,
                std::size_t threshold);

// "&", "<", ">" as entities; everything else copied.
void escape_text(std::string_view text, std::string& out);
// As escape_text, and also "\"" and "'".
void escape_attribute(std::string_view text, std::string& out);
// Byte by byte: safe URL bytes and "%" copied, "&" and "'" as entities, the rest %XX.
void escape_url(std::string_view text, std::string& out);

}  // namespace skelda
