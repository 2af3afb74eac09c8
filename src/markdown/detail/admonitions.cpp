#include "markdown/detail/admonitions.hpp"

#include "markdown/detail/source_lines.hpp"

namespace skelda {

namespace {

// Admonition blocks nested deeper than this stay code blocks: each level copies its
// content once more, so the depth bounds the work per byte.
constexpr int MAX_ADMONITION_DEPTH = 8;

constexpr std::string_view INFO_PREFIX = "ad-";

// The type of an admonition block's info string ("ad-warning extra" gives "warning").
bool admonition_type(std::string_view info, std::string_view& type) {
    if (!info.starts_with(INFO_PREFIX))
        return false;
    type = info.substr(INFO_PREFIX.size());
    type = type.substr(0, type.find_first_of(" \t"));
    return !type.empty();
}

// A content line without the container prefix of its block's opening line: `quotes` ">"
// markers (each with the blanks before it and one after it), then up to `indent` blanks.
std::string_view without_prefix(std::string_view line, std::size_t quotes, std::size_t indent) {
    std::size_t at = 0;
    for (std::size_t markers = 0; markers < quotes; ++markers) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at < line.size() && line[at] == '>')
            ++at;
        if (at < line.size() && line[at] == ' ')
            ++at;
    }
    for (std::size_t blanks = 0; blanks < indent && at < line.size() && line[at] == ' '; ++blanks)
        ++at;
    return line.substr(at);
}

// The value of a "key:" setting line, or false when the line is not that setting.
bool setting(std::string_view line, std::string_view key, std::string_view& value) {
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ':')
        return false;
    value = trim_blanks(line.substr(key.size() + 1));
    return true;
}

struct Callout {
    std::string_view type;
    std::string_view title;
    std::string_view fold;  // "", "+" or "-"
    std::string content;    // Markdown, one "\n" after each line
};

// Reads the settings lines, then the content lines, of the block [begin, end).
void read_block(std::string_view text, std::size_t begin, std::size_t end, std::size_t quotes,
                std::size_t indent, Callout& callout) {
    bool in_settings = true;
    for (std::size_t at = begin; at < end;) {
        const SourceLine line = source_line_at(text, at);
        at = line.next;
        const std::string_view content =
            without_prefix(text.substr(line.begin, line.end - line.begin), quotes, indent);
        if (in_settings) {
            std::string_view value;
            if (setting(content, "title", value)) {
                callout.title = value;
                continue;
            }
            if (setting(content, "collapse", value)) {
                callout.fold = value == "open"                        ? "+"
                               : value == "closed" || value == "true" ? "-"
                                                                      : "";
                continue;
            }
            if (setting(content, "icon", value) || setting(content, "color", value))
                continue;
            in_settings = false;
        }
        callout.content.append(content);
        callout.content.push_back('\n');
    }
}

bool rewrite(std::string_view text, std::string& out, int depth);

// The type with a capital and the rest in lower case, as a callout without a title shows
// it; written out, so that a type that names a GFM alert ("tip") still gives a callout.
void append_default_title(std::string_view type, std::string& out) {
    for (std::size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        if (i == 0 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
    }
}

void write_callout(const Callout& callout, std::string_view prefix, std::string& out, int depth) {
    out.append(prefix).append("> [!").append(callout.type).append("]").append(callout.fold);
    out.push_back(' ');
    if (callout.title.empty())
        append_default_title(callout.type, out);
    else
        out.append(callout.title);
    out.push_back('\n');
    // The lines after the first continue its list item, if it opens one: the marker's
    // characters become blanks.
    std::string continuation(prefix);
    for (char& c : continuation)
        c = c == '>' || c == '\t' ? c : ' ';
    std::string nested;
    const std::string_view content =
        rewrite(callout.content, nested, depth + 1) ? std::string_view(nested) : callout.content;
    for (std::size_t at = 0; at < content.size();) {
        const SourceLine line = source_line_at(content, at);
        at = line.next;
        out.append(continuation).append(">");
        if (line.end > line.begin)
            out.append(" ").append(content.substr(line.begin, line.end - line.begin));
        out.push_back('\n');
    }
}

// Appends the rewritten `text` to `out`; false when it holds no admonition block.
bool rewrite(std::string_view text, std::string& out, int depth) {
    if (depth >= MAX_ADMONITION_DEPTH || text.find("ad-") == std::string_view::npos)
        return false;
    const std::size_t out_start = out.size();
    bool rewritten = false;
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size();) {
        const SourceLine line = source_line_at(text, at);
        FenceOpen fence;
        LinePrefix prefix;
        if (!opens_fence(text, line, fence, prefix)) {
            at = line.next;
            continue;
        }
        const FencedBlockEnd block = fenced_block_end(text, line.next, fence, prefix.quote_depth);
        at = block.end;
        Callout callout;
        if (!block.closed || !admonition_type(fence.info, callout.type))
            continue;
        const std::string_view line_prefix_text = text.substr(line.begin, prefix.length);
        const std::size_t last_quote = line_prefix_text.rfind('>');
        const std::size_t indent =
            last_quote == std::string_view::npos ? prefix.length : prefix.length - last_quote - 1;
        read_block(text, line.next, block.content_end, prefix.quote_depth,
                   last_quote == std::string_view::npos ? indent : (indent > 0 ? indent - 1 : 0),
                   callout);
        out.append(text, copied, line.begin - copied);
        write_callout(callout, line_prefix_text, out, depth);
        copied = block.end;
        rewritten = true;
    }
    if (!rewritten) {
        out.resize(out_start);
        return false;
    }
    out.append(text, copied);
    return true;
}

}  // namespace

bool admonitions_as_callouts(std::string_view text, std::string& out) {
    out.clear();
    return rewrite(text, out, 0);
}

}  // namespace skelda
