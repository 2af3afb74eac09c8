/*
 * Matches code against fixed words and prefixes, case-sensitively.
 */
#include "parse/query_blocks.hpp"

namespace skelda {

bool is_query_block(std::string_view info) {
    // With no blank or brace, find_first_of gives npos and the whole string is the word.
    const std::string_view language = info.substr(0, info.find_first_of(" \t{"));
    return language == "dataview" || language == "dataviewjs" || language == "query" ||
           language == "tasks";
}

bool is_inline_query(std::string_view code) {
    return code.starts_with("= ") || code.starts_with("$= ");
}

}  // namespace skelda
