// The HTML writer: every event becomes its fixed HTML form, appended to a buffer.
#pragma once

#include <string>
#include <string_view>

#include "markdown/event.hpp"

namespace skelda {

// Pulls every event of `events` and appends its HTML to `out`. Each call starts with fresh
// state (footnote numbers from 1, at line start, outside metadata). Cannot fail.
void write_html(EventSource& events, std::string& out);

// "&", "<", ">" as entities; everything else copied.
void escape_text(std::string_view text, std::string& out);
// As escape_text, and also "\"" and "'".
void escape_attribute(std::string_view text, std::string& out);
// Byte by byte: safe URL bytes and "%" copied, "&" and "'" as entities, the rest %XX.
void escape_url(std::string_view text, std::string& out);

}  // namespace skelda
