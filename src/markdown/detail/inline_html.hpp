// What can follow a "<" in inline text: an autolink (an absolute address or an e-mail
// address between angle brackets) or a piece of raw HTML (tag, comment, processing
// instruction, declaration, CDATA section).
#pragma once

#include <cstddef>
#include <string_view>

namespace skelda {

struct AutolinkMatch {
    std::size_t end = 0;  // just after ">", 0 when there is no autolink
    bool email = false;
};

// The autolink starting at `pos` (text[pos] == '<').
AutolinkMatch scan_autolink(std::string_view text, std::size_t pos);

// Recognises raw HTML in one leaf text. It remembers how far its searches for the far
// terminators ("-->", "?>", "]]>", ">") went, so that many unterminated openers in a row
// cost one scan, not one scan each. Reset it for each new text.
class RawHtmlScanner {
  public:
    void reset();
    // The end (just after ">") of the raw HTML starting at `pos` (text[pos] == '<'), or 0.
    // Positions must not decrease between calls on the same text.
    std::size_t scan(std::string_view text, std::size_t pos);

  private:
    struct Search {
        std::size_t from = static_cast<std::size_t>(-1);
        std::size_t found = 0;
        bool found_any = false;
    };
    // The position of the first `needle` at or after `from`, or npos.
    static std::size_t find(std::string_view text, std::size_t from, std::string_view needle,
                            Search& memo);
    std::size_t scan_tag(std::string_view text, std::size_t pos) const;

    Search comment_;
    Search instruction_;
    Search cdata_;
    Search declaration_;
};

}  // namespace skelda
