// libFuzzer target for the road of one note: the input after its first byte (ignored, so
// that both targets share one seed corpus) is the note's text, in each notes style in turn, written
// to a note file in a scratch campaign, planned as the build plans it, read, rendered through the
// event rewriter and the templates, written, and listed in a tag index. Every note that reads must
// render; a note that does not read must fail only for invalid UTF-8. The plan's pages must be the
// pages the rendering writes: a note is planned as published exactly when its rendering gives a
// page. Notes rendered on two threads at once must render as on one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "main/build_plan.hpp"
#include "notejdr/embed_finder.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "support/temp_dir.hpp"
#include "tag_index/tag_index.hpp"
#include "types/file.hpp"
#include "types/ordered_work.hpp"

namespace {

using namespace skelda;
using namespace skelda::fuzz;

// The notes the fuzzed note may embed, by name (a name may lead to any of them).
struct NamedEmbeds final : EmbedFinder {
    std::optional<EmbeddableNote> find(std::string_view name, std::string_view) const override {
        for (const auto& [known, path] : notes) {
            if (known == name)
                return EmbeddableNote{path, known + ".html"};
        }
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> notes;
};

// One scratch campaign for the whole fuzzing process: notes/ and out/ below a fresh
// temporary directory, removed when the process ends.
struct ScratchCampaign {
    skelda::testing::TempDir dir{"fuzz-page"};
    std::string root = dir.path();
    std::string notes = root + "/notes/";
    std::string output = root + "/out/";
    NamedEmbeds embeds;

    ScratchCampaign() {
        std::filesystem::create_directory(notes);
        std::filesystem::create_directory(output);
        // A page that wiki links in the input may find.
        if (!write_file(output + "Taverne.html", "<article></article>"))
            std::abort();
        // Notes that the input may embed, outside the notes folder: one published note with
        // private parts, and one that turned into the game master's after it was planned.
        const std::string embedded = root + "/embedded/";
        std::filesystem::create_directory(embedded);
        if (!write_file(embedded + "Public.md",
                        "Public %%PRIVATE comment%%.\n\n# Titre\n\n![[Une note]] "
                        "![[Secret]] ^bloc\n\n{HIDE}\n\n# Caché\n\nPRIVATE tail #privé ^cache\n") ||
            !write_file(embedded + "Secret.md", "PRIVATE note #MJ\n"))
            std::abort();
        embeds.notes = {{"Public", embedded + "Public.md"},
                        {"Caché", embedded + "Public.md"},
                        {"Secret", embedded + "Secret.md"},
                        {"Une note", notes + "Une note.md"}};
    }
};

const ScratchCampaign& scratch() {
    static const ScratchCampaign campaign;
    return campaign;
}

bool same_rendering(const RenderedNote& one, const RenderedNote& other) {
    return one.page == other.page && one.tags == other.tags && one.console == other.console;
}

// The note and its two halves (cut at a line break) as notes of their own, rendered by two
// threads at once over the one context, give what one thread gives.
void check_rendering_on_two_threads(const BuildContext& context, const Note& note) {
    std::vector<Note> notes(3, note);
    const std::size_t cut = note.content.find('\n', note.content.size() / 2);
    if (cut != std::string::npos) {
        notes[1].content.resize(cut);
        notes[2].content.erase(0, cut);
    }
    std::vector<RenderedNote> one_thread;
    for (const Note& each : notes)
        one_thread.push_back(render_note(context, each));
    run_in_order<RenderedNote>(
        OrderedWorkShape{notes.size(), 2, notes.size()},
        [&](std::size_t item) { return render_note(context, notes[item]); },
        [&](std::size_t item, RenderedNote& rendered) {
            fuzz_check(same_rendering(rendered, one_thread[item]),
                       "a note rendered beside another on two threads differs");
            return true;
        });
}

// What a page keeps private: the words "PRIVATE" of the embedded notes never reach it,
// unless the note writes them itself; in the obsidian style, a comment at the very start
// leaves no trace, and neither does a whole note after a hide marker: the page of "Public.",
// a heading of the marker, then the note, is the page of "Public." and that heading alone.
void check_privacy(const BuildContext& context, const Note& note, const std::string& page) {
    if (note.content.find("PRIVATE") == std::string::npos)
        fuzz_check(page.find("PRIVATE") == std::string::npos, "a private word reached the page");
    if (context.style() != NotesStyle::Obsidian)
        return;
    Note variant = note;
    variant.content = "%%PRIVATE comment%%" + note.content;
    const RenderedNote commented = render_note(context, variant);
    if (commented.page && note.content.find("PRIVATE") == std::string::npos)
        fuzz_check(commented.page->find("PRIVATE") == std::string::npos,
                   "a comment reached the page");
    // The marker in a heading's emphasis: nothing after a heading line changes how it is read
    // (a paragraph "{HIDE}" would become the term of a definition list starting ":").
    Note public_part = note;
    public_part.content = "Public.\n\n# *{HIDE}*\n";
    const RenderedNote expected = render_note(context, public_part);
    variant.content = public_part.content + "\n" + note.content;
    const RenderedNote hidden = render_note(context, variant);
    fuzz_check(!hidden.page || (hidden.page == expected.page && hidden.console.empty()),
               "something after the hide marker reached the page or the console");
}

// The road of the note `text` in the notes style `style`.
void check_note(const std::string& text, NotesStyle style) {
    const ScratchCampaign& campaign = scratch();
    const std::string note_path = campaign.notes + "Une note.md";
    fuzz_check(write_file(note_path, text).has_value(), "cannot write the note file");

    auto note = read_note(note_path);
    TagPattern tag_pattern(style);
    auto listed = list_directory(campaign.output);
    fuzz_check(listed.has_value(), "cannot list the output directory");
    const BuildPlan plan = plan_build(campaign.notes, campaign.output, *listed, tag_pattern, 1);
    if (!note) {
        fuzz_check(!is_valid_utf8(text), "a valid UTF-8 note failed to read");
        fuzz_check(plan.notes.empty() && plan.unreadable.has_value(),
                   "the plan did not stop at the note that cannot be read");
        return;
    }
    fuzz_check(plan.notes.size() == 1 && !plan.unreadable, "the plan lost the note");

    // In the obsidian style the note links to itself through the plan's index, and embeds
    // itself and the notes with private parts.
    const bool obsidian = style == NotesStyle::Obsidian;
    const BuildContext context{
        std::move(tag_pattern), SitePages(campaign.output, *listed, plan.written_pages()),
        obsidian ? &campaign.embeds : nullptr, obsidian ? &plan.note_index : nullptr};
    const RenderedNote rendered = render_note(context, *note);
    fuzz_check(plan.notes[0].published == rendered.page.has_value(),
               "the plan's pages are not the pages the build writes");
    if (!rendered.page)
        return;
    fuzz_check(write_page(campaign.output, note->path, *rendered.page).has_value(),
               "the page could not be written");
    auto page = read_file(campaign.output + page_file_name(note->path));
    fuzz_check(page && *page == *rendered.page, "the written page is not the rendered one");
    fuzz_check(is_valid_utf8(*page), "the page is not valid UTF-8");
    fuzz_check(render_note(context, *note).console == rendered.console,
               "rendering the note again prints other lines");
    check_rendering_on_two_threads(context, *note);
    check_privacy(context, *note, *rendered.page);

    std::vector<Note> published;
    published.push_back(std::move(*note));
    published.back().tags = rendered.tags;
    fuzz_check(write_tags_page(build_tag_map(published), campaign.output).has_value(),
               "the tag index could not be written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    check_note(text, NotesStyle::Skelda);
    check_note(text, NotesStyle::Obsidian);
    return 0;
}
