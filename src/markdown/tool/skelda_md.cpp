// skelda-md: reads Markdown on standard input and writes its HTML on standard output.
//
//   skelda-md [--dialect=commonmark|gfm|site|obsidian] [--ext=NAME,NAME,...]
//
// The site dialect (every extension) is the default. --ext switches on exactly the named
// extensions instead of a dialect. A bad argument is reported on one line of standard
// error with status 2; a failed read or write gives status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "markdown/detail/huge_pages.hpp"
#include "markdown/html_writer.hpp"
#include "markdown/options.hpp"
#include "markdown/parser.hpp"

namespace {

using skelda::Extension;
using skelda::MarkdownOptions;

struct NamedExtension {
    std::string_view name;
    Extension flag;
};

constexpr NamedExtension EXTENSIONS[] = {
    {"tables", skelda::EXT_TABLES},
    {"footnotes", skelda::EXT_FOOTNOTES},
    {"strikethrough", skelda::EXT_STRIKETHROUGH},
    {"tasklists", skelda::EXT_TASKLISTS},
    {"smart-punctuation", skelda::EXT_SMART_PUNCTUATION},
    {"heading-attributes", skelda::EXT_HEADING_ATTRIBUTES},
    {"yaml-metadata", skelda::EXT_YAML_METADATA},
    {"plus-metadata", skelda::EXT_PLUS_METADATA},
    {"math", skelda::EXT_MATH},
    {"alerts", skelda::EXT_ALERTS},
    {"definition-lists", skelda::EXT_DEFINITION_LISTS},
    {"superscript", skelda::EXT_SUPERSCRIPT},
    {"subscript", skelda::EXT_SUBSCRIPT},
    {"wikilinks", skelda::EXT_WIKILINKS},
    {"callouts", skelda::EXT_CALLOUTS},
    {"comments", skelda::EXT_COMMENTS},
    {"highlight", skelda::EXT_HIGHLIGHT},
    {"block-ids", skelda::EXT_BLOCK_IDS},
    {"admonitions", skelda::EXT_ADMONITIONS},
    {"task-marks", skelda::EXT_TASK_MARKS},
};

constexpr std::string_view USAGE =
    "usage: skelda-md [--dialect=commonmark|gfm|site|obsidian] [--ext=NAME,NAME,...]"
    " < in.md > out.html\n"
    "  --dialect  the extension set: none, GitHub's, the site's (default: site), or the\n"
    "             site's with the syntax of notes kept in Obsidian\n"
    "  --ext      exactly these extensions instead: tables, footnotes, strikethrough,\n"
    "             tasklists, smart-punctuation, heading-attributes, yaml-metadata,\n"
    "             plus-metadata, math, alerts, definition-lists, superscript, subscript,\n"
    "             wikilinks, callouts, comments, highlight, block-ids, admonitions,\n"
    "             task-marks\n";

// Prints a usage error and gives the exit status for it.
int usage_error(std::string_view message, std::string_view what) {
    std::fprintf(stderr, "skelda-md: %.*s '%.*s' (see skelda-md --help)\n",
                 static_cast<int>(message.size()), message.data(), static_cast<int>(what.size()),
                 what.data());
    return 2;
}

// Parses a comma-separated extension list into `options`. On an unknown name returns
// false with the name in `unknown`.
bool parse_extensions(std::string_view list, MarkdownOptions& options, std::string_view& unknown) {
    options = {};
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        bool found = false;
        for (const NamedExtension& extension : EXTENSIONS) {
            if (extension.name == name) {
                options = options.with(extension.flag);
                found = true;
                break;
            }
        }
        if (!found) {
            unknown = name;
            return false;
        }
    }
    return true;
}

// Reads all of standard input with large reads: a regular file in one buffer of its size,
// anything else in a buffer that doubles. Returns false on a read error.
bool read_input(std::string& text) {
    std::size_t capacity = 1 << 20;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        capacity = static_cast<std::size_t>(info.st_size) + 1;  // + 1: the end in the same pass
    }
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            // No zero fill: every byte kept below comes from read().
            text.resize_and_overwrite(std::max(capacity, 2 * size),
                                      [](char*, std::size_t room) { return room; });
            skelda::advise_huge_pages(text.data() + size, text.size() - size);
        }
        const ssize_t got = ::read(STDIN_FILENO, text.data() + size, text.size() - size);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    return true;
}

bool write_output(std::string_view html) {
    while (!html.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, html.data(), html.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        html.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The HTML goes out in pieces of about FLUSH_SIZE bytes instead of being held whole: a
// small buffer stays in the cache and needs no fresh pages.
constexpr std::size_t FLUSH_SIZE = 256 * 1024;

class StandardOutput final : public skelda::HtmlDrain {
  public:
    // Writes `html` out and empties it. After a failed write (error() is then its errno)
    // the rest is still parsed but dropped.
    void drain(std::string& html) override {
        if (error_ == 0 && !write_output(html))
            error_ = errno;
        html.clear();
    }

    int error() const { return error_; }

  private:
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    MarkdownOptions options = skelda::MARKDOWN_OPTIONS;
    bool have_dialect = false;
    bool have_extensions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
            return 0;
        }
        if (argument.starts_with("--dialect=")) {
            const std::string_view dialect = argument.substr(10);
            if (have_extensions) {
                return usage_error("--dialect cannot go with --ext:", argument);
            }
            if (dialect == "commonmark") {
                options = skelda::COMMONMARK_OPTIONS;
            } else if (dialect == "gfm") {
                options = skelda::GFM_OPTIONS;
            } else if (dialect == "site") {
                options = skelda::MARKDOWN_OPTIONS;
            } else if (dialect == "obsidian") {
                options = skelda::OBSIDIAN_OPTIONS;
            } else {
                return usage_error("unknown dialect", dialect);
            }
            have_dialect = true;
        } else if (argument.starts_with("--ext=")) {
            if (have_dialect) {
                return usage_error("--ext cannot go with --dialect:", argument);
            }
            std::string_view unknown;
            if (!parse_extensions(argument.substr(6), options, unknown)) {
                return usage_error("unknown extension", unknown);
            }
            have_extensions = true;
        } else {
            return usage_error("unknown option", argument);
        }
    }

    std::string markdown;
    if (!read_input(markdown)) {
        std::fprintf(stderr, "skelda-md: cannot read standard input: %s\n", std::strerror(errno));
        return 1;
    }
    std::string html;
    html.reserve(FLUSH_SIZE + FLUSH_SIZE / 2);
    skelda::MarkdownParser parser = skelda::parse_markdown(markdown, options);
    StandardOutput output;
    skelda::write_html(parser, html, output, FLUSH_SIZE);
    output.drain(html);
    if (output.error() != 0) {
        std::fprintf(stderr, "skelda-md: cannot write standard output: %s\n",
                     std::strerror(output.error()));
        return 1;
    }
    return 0;
}
