// Queries that notes kept in Obsidian hold for the application's plugins: their results
// exist only there, so a page leaves them out.
#pragma once

#include <string_view>

namespace skelda {

// A fenced block whose info string's first word is dataview, dataviewjs, query or tasks.
bool is_query_block(std::string_view info);

// Inline code that starts with "= " or "$= ".
bool is_inline_query(std::string_view code);

}  // namespace skelda
