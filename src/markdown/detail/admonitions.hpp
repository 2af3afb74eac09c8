// Admonition blocks of notes kept in Obsidian (a plugin's fenced blocks), rewritten as the
// callouts they show as before the block phase reads the text.
#pragma once

#include <string>
#include <string_view>

namespace skelda {

// A fenced code block whose info string is "ad-" and a type becomes a callout of that type:
//
//     ```ad-warning            > [!warning] Le pont
//     title: Le pont      →    > Il ne tiendra pas.
//     Il ne tiendra pas.
//     ```
//
// Leading "title:", "collapse:" (open gives "+", closed or true gives "-"), "icon:" and
// "color:" lines are the block's settings; the rest is its Markdown content, which may hold
// admonition blocks of its own (up to MAX_ADMONITION_DEPTH). Prefixes of blanks and ">"
// markers before the fence are kept on every line. A block without a closing fence, and
// every other fenced block, stays as it is.
// Returns false when the text holds no admonition block, with `out` unspecified; otherwise
// `out` holds the rewritten text.
bool admonitions_as_callouts(std::string_view text, std::string& out);

}  // namespace skelda
