/*
 * Builds the single text of a leaf and maps positions in it back to lines. assign chooses between
 * a view over the lines' own memory and a joined copy in scratch_, and fills starts_,
 * replaced_pipes_ and the two flags that the other methods read. stable uses those flags to decide
 * whether a piece can point into the lines or must be copied to the arena. The array of lines is
 * kept as a span, so it has to stay alive while stable is in use, and the next assign may
 * overwrite what text_ shows.
 */
#include "markdown/detail/inline_leaf_text.hpp"

#include <algorithm>

namespace skelda {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the lines follow each other in memory with exactly one "\n" between them, so
// that their joined text already exists and needs no copy.
bool contiguous(std::span<const std::string_view> lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const char* end = lines[i].data() + lines[i].size();
        // The address is compared first, so the byte at `end` is read only when the next line
        // starts right after it.
        if (lines[i + 1].data() != end + 1 || *end != '\n')
            return false;
    }
    return true;
}

}  // namespace

void LeafText::assign(std::span<const std::string_view> lines, bool replace_escaped_pipes,
                      bool keep_trailing_tabs) {
    lines_ = lines;
    starts_.clear();
    replaced_pipes_.clear();
    from_lines_ = true;
    in_place_ = false;
    if (lines.empty()) {
        text_ = {};
        return;
    }
    std::size_t last_length = lines.back().size();
    // Only the last line is trimmed; blanks at the end of earlier lines stay in the text.
    while (last_length > 0 && (keep_trailing_tabs ? lines.back()[last_length - 1] == ' '
                                                  : is_blank(lines.back()[last_length - 1])))
        --last_length;

    bool has_escaped_pipe = false;
    if (replace_escaped_pipes) {
        for (std::string_view line : lines) {
            if (line.find("\\|") != std::string_view::npos) {
                has_escaped_pipe = true;
                break;
            }
        }
    }

    if (!has_escaped_pipe && contiguous(lines)) {
        std::size_t position = 0;
        for (std::string_view line : lines) {
            starts_.push_back(position);
            position += line.size() + 1;
        }
        // Ends at the trimmed length of the last line. For "ab" and "cd " the starts are 0 and 3
        // and last_length is 2, so the view has 5 bytes.
        text_ = std::string_view(lines.front().data(), starts_.back() + last_length);
        in_place_ = true;
        return;
    }

    scratch_.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            scratch_.push_back('\n');
        starts_.push_back(scratch_.size());
        std::string_view line = i + 1 == lines.size() ? lines[i].substr(0, last_length) : lines[i];
        if (!has_escaped_pipe) {
            scratch_.append(line);
            continue;
        }
        for (std::size_t j = 0; j < line.size(); ++j) {
            if (line[j] == '\\' && j + 1 < line.size() && line[j + 1] == '|') {
                // Records where the "|" lands in the joined text, not in the line: "a\|b" becomes
                // "a|b" with position 1. Positions are added in ascending order, which the binary
                // search in is_replaced_pipe needs.
                replaced_pipes_.push_back(static_cast<std::uint32_t>(scratch_.size()));
                scratch_.push_back('|');
                ++j;
            } else {
                scratch_.push_back(line[j]);
            }
        }
    }
    // Dropping backslashes shifts the offsets within a line, so stable can no longer map a range
    // back to lines_.
    from_lines_ = !has_escaped_pipe;
    text_ = scratch_;
}

std::size_t LeafText::line_of(std::size_t pos) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

bool LeafText::is_replaced_pipe(std::size_t pos) const {
    return std::binary_search(replaced_pipes_.begin(), replaced_pipes_.end(),
                              static_cast<std::uint32_t>(pos));
}

std::string_view LeafText::stable(std::size_t begin, std::size_t end, TextArena& arena) const {
    if (begin >= end)
        return {};
    if (in_place_)
        return text_.substr(begin, end - begin);
    if (from_lines_) {
        std::size_t line = line_of(begin);
        // The end of the line without its "\n"; a range that takes in the "\n" goes past it and is
        // copied.
        std::size_t line_end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
        if (end <= line_end)
            return lines_[line].substr(begin - starts_[line], end - begin);
    }
    return arena.store(text_.substr(begin, end - begin));
}

}  // namespace skelda
