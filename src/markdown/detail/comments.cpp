#include "markdown/detail/comments.hpp"

#include <algorithm>
#include <vector>

#include "markdown/detail/source_lines.hpp"

namespace skelda {

namespace {

constexpr std::string_view MARK = "%%";

bool is_blank_run(std::string_view text) {
    return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The code spans of one line: a run of backticks and the next run of the same length on
// the line. Once a search has reached the line's end, every run after it is known, so a
// line of many runs without closers is still read about once.
class LineCodeSpans {
  public:
    void start_line() {
        latest_run_.clear();
        scanned_to_end_ = false;
    }

    // After the run of backticks at `at` in the line ending at `end`: past its closing run,
    // or past the run itself when it has none.
    std::size_t skip(std::string_view text, std::size_t at, std::size_t end) {
        const std::size_t run_end = run_end_at(text, at, end);
        const std::size_t length = run_end - at;
        if (scanned_to_end_ && (length >= latest_run_.size() || latest_run_[length] <= run_end))
            return run_end;
        for (std::size_t i = run_end; i < end;) {
            if (text[i] != '`') {
                ++i;
                continue;
            }
            const std::size_t closer_end = run_end_at(text, i, end);
            const std::size_t closer_length = closer_end - i;
            if (closer_length >= latest_run_.size())
                latest_run_.resize(closer_length + 1, 0);
            latest_run_[closer_length] = std::max(latest_run_[closer_length], i + 1);
            if (closer_length == length)
                return closer_end;
            i = closer_end;
        }
        scanned_to_end_ = true;
        return run_end;
    }

  private:
    static std::size_t run_end_at(std::string_view text, std::size_t at, std::size_t end) {
        while (at < end && text[at] == '`')
            ++at;
        return at;
    }

    std::vector<std::size_t> latest_run_;  // per length, 1 + the start of its latest run seen
    bool scanned_to_end_ = false;
};

}  // namespace

bool remove_comments(std::string_view text, std::string& out) {
    if (text.find(MARK) == std::string_view::npos)
        return false;
    out.clear();
    bool removed = false;
    LineCodeSpans code_spans;
    std::size_t copied = 0;  // text[copied, …) is still to be copied
    std::size_t at = 0;      // the start of a line
    while (at < text.size()) {
        SourceLine line = source_line_at(text, at);
        FenceOpen fence;
        LinePrefix prefix;
        if (opens_fence(text, line, fence, prefix)) {
            at = fenced_block_end(text, line.next, fence, prefix.quote_depth).end;
            continue;
        }
        at = line.next;
        code_spans.start_line();
        std::size_t prefix_end = line.begin + prefix.length;
        for (std::size_t i = line.begin; i < line.end;) {
            if (text[i] == '`') {
                i = code_spans.skip(text, i, line.end);
                continue;
            }
            if (text.compare(i, MARK.size(), MARK) != 0) {
                ++i;
                continue;
            }
            removed = true;
            const std::size_t close = text.find(MARK, i + MARK.size());
            const std::size_t stop = close == std::string_view::npos ? text.size() : close + 2;
            // The line on which the comment ends: this one, or the one after the last line
            // end inside the comment.
            const SourceLine last =
                stop <= line.end ? line : source_line_at(text, text.rfind('\n', stop - 1) + 1);
            const bool fills_lines =
                i == prefix_end && is_blank_run(text.substr(stop, last.end - stop));
            if (fills_lines) {
                out.append(text, copied, line.begin - copied);
                copied = last.next;
                at = last.next;
                break;
            }
            out.append(text, copied, i - copied);
            copied = stop;
            i = stop;
            if (last.begin != line.begin) {
                code_spans.start_line();
                prefix_end =
                    last.begin + line_prefix(text.substr(last.begin, last.end - last.begin)).length;
            }
            line = last;
            at = last.next;
        }
    }
    if (!removed)
        return false;
    out.append(text, copied);
    return true;
}

}  // namespace skelda
