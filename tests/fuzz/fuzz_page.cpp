// libFuzzer target for the road of one note: the input after its first byte (ignored, so
// that both targets share one seed corpus) is the note's text, written to a
// note file, loaded (tags collected), built into its page through the event rewriter and
// the templates, and listed in a tag index, all inside a temporary directory. Every note
// that loads must give a page; a note that does not load must fail only for invalid UTF-8.
// The build's one-pass rendering must give the same tags, page and console lines, or no
// page for a game master's note.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "parse/event_rewriter.hpp"
#include "tag_index/tag_index.hpp"
#include "types/file.hpp"

namespace {

using namespace skelda;
using namespace skelda::fuzz;

// One scratch campaign for the whole fuzzing process: notes/ and out/ below a fresh
// temporary directory.
const std::string& scratch_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/skelda-fuzz-page-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        std::string root = pattern;
        std::filesystem::create_directory(root + "/notes");
        std::filesystem::create_directory(root + "/out");
        // A page that wiki links in the input may find.
        if (!write_file(root + "/out/Taverne.html", "<article></article>"))
            std::abort();
        return root;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string& root = scratch_dir();
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string note_path = root + "/notes/Une note.md";
    fuzz_check(write_file(note_path, text).has_value(), "cannot write the note file");

    auto note = load_note(note_path);
    if (!note) {
        fuzz_check(!is_valid_utf8(text), "a valid UTF-8 note failed to load");
        return 0;
    }
    std::string output_dir = root + "/out/";
    // Rendered in one pass first, while the output directory is as build_post finds it.
    const TagMatcher tag_matcher;
    KnownPages known_pages;
    Note read = *note;  // its tags are replaced by the rendering's
    std::ostringstream one_pass_console;
    const auto one_pass = render_post_collecting_tags(read, output_dir, one_pass_console,
                                                      RewriteContext{tag_matcher, known_pages});
    fuzz_check(one_pass.has_value() == !is_mj_only(*note),
               "the one-pass rendering disagrees on the game master's tag");

    std::ostringstream console;
    fuzz_check(build_post(*note, output_dir, console).has_value(), "build_post failed");
    auto page = read_file(output_dir + page_file_name(note->path));
    fuzz_check(page && !page->empty(), "no page was written");
    fuzz_check(is_valid_utf8(*page), "the page is not valid UTF-8");
    if (one_pass) {
        fuzz_check(*one_pass == *page, "the one-pass rendering gives another page");
        fuzz_check(read.tags == note->tags, "the one-pass rendering gives other tags");
        fuzz_check(one_pass_console.str() == console.str(),
                   "the one-pass rendering prints other lines");
    }

    std::vector<Note> published;
    published.push_back(std::move(*note));
    fuzz_check(write_tags_page(build_tag_map(published), output_dir).has_value(),
               "the tag index could not be written");
    return 0;
}
