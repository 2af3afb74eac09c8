// The lines of one leaf seen as one text with "\n" between them, so that code spans, links
// and inline HTML can span lines. Pieces of it are handed out as views into the lines
// themselves (views into the source) whenever they lie within one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/detail/text_arena.hpp"

namespace skelda {

class LeafText {
  public:
    // Takes the lines of a leaf: joined by "\n", the trailing blanks of the last line left
    // out (only its trailing spaces with `keep_trailing_tabs`). With
    // `replace_escaped_pipes` (a table cell) every "\|" becomes "|" first.
    void assign(std::span<const std::string_view> lines, bool replace_escaped_pipes = false,
                bool keep_trailing_tabs = false);

    std::string_view text() const { return text_; }
    std::size_t line_count() const { return starts_.size(); }
    // The line holding position `pos` (a "\n" belongs to the line it ends).
    std::size_t line_of(std::size_t pos) const;
    // Whether the "|" at `pos` stands for an escaped pipe of a table cell.
    bool is_replaced_pipe(std::size_t pos) const;

    // The bytes [begin, end) as a view that outlives this object: into the lines when the
    // range lies within one of them, otherwise a copy stored in `arena`.
    std::string_view stable(std::size_t begin, std::size_t end, TextArena& arena) const;

  private:
    std::span<const std::string_view> lines_;
    std::vector<std::size_t> starts_;  // position of each line in text_
    std::string scratch_;              // the joined text when the lines are not contiguous
    std::string_view text_;
    bool from_lines_ = true;  // false when escaped pipes were replaced
    bool in_place_ = false;   // text_ is the lines' own memory (they are contiguous)
    std::vector<std::uint32_t> replaced_pipes_;  // ascending positions
};

}  // namespace skelda
