// A build on several threads leaves the same site, prints the same console and fails with
// the same error as a build on one thread, on the sample campaign, the golden notes and
// generated campaigns; and a build that fails leaves no page of a note that comes after the
// failing one in the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/build.hpp"
#include "main/build_plan.hpp"
#include "main/error_report.hpp"
#include "main/test_support.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Thread counts compared with one thread: the machine's cores and more, so that notes
// finish out of order in many ways.
const unsigned THREAD_COUNTS[] = {2, 3, 8};

// Everything a build leaves to see.
struct BuildSnapshot {
    std::string report;                        // the error report, empty on success
    std::string console;                       // every line, in order
    std::map<std::string, std::string> files;  // the output directory: name, then bytes

    bool operator==(const BuildSnapshot&) const = default;
};

// Where two snapshots part, for a failure message.
std::string difference(const BuildSnapshot& expected, const BuildSnapshot& actual) {
    std::ostringstream out;
    if (expected.report != actual.report)
        out << "error report: \"" << expected.report << "\" / \"" << actual.report << "\"\n";
    if (expected.console != actual.console) {
        const auto [a, b] = std::mismatch(expected.console.begin(), expected.console.end(),
                                          actual.console.begin(), actual.console.end());
        const auto line_start = [](const std::string& text, std::string::const_iterator at) {
            return text.substr(text.rfind('\n', at - text.begin()) + 1, 160);
        };
        out << "console, from the first difference:\n  " << line_start(expected.console, a)
            << "\n  " << line_start(actual.console, b) << "\n";
    }
    for (const auto& [name, bytes] : expected.files) {
        const auto found = actual.files.find(name);
        if (found == actual.files.end())
            out << "missing: " << name << "\n";
        else if (found->second != bytes)
            out << "differs: " << name << "\n";
    }
    for (const auto& [name, bytes] : actual.files) {
        if (!expected.files.contains(name))
            out << "more: " << name << "\n";
    }
    return out.str();
}

// A notes root and an output directory below one temporary folder; the output directory is
// emptied (or made again by `prepare_output`) before every build, so that builds on
// different thread counts start alike and print the same paths.
class Builds {
  public:
    explicit Builds(std::string notes_root, std::function<void(const std::string&)> prepare = {})
        : notes_(std::move(notes_root)), prepare_(std::move(prepare)) {}

    BuildSnapshot build(unsigned threads, NotesStyle style) {
        fs::remove_all(out_);
        if (prepare_) {
            fs::create_directory(out_);
            prepare_(out_);
        }
        BuildSnapshot snapshot;
        std::ostringstream console;
        if (auto built = run_build(BuildPaths{notes_, out_}, console, threads, style); !built) {
            std::ostringstream report;
            report << ErrorReport{built.error()};
            snapshot.report = report.str();
        }
        snapshot.console = console.str();
        if (fs::exists(out_)) {
            for (const auto& entry : fs::directory_iterator(out_))
                snapshot.files[entry.path().filename().string()] =
                    entry.is_regular_file() ? read_text(entry.path().string()) : "(not a file)";
        }
        return snapshot;
    }

    const std::string& out() const { return out_; }

  private:
    TempDir base_;
    std::string notes_;
    std::string out_ = base_.dir() + "out/";
    std::function<void(const std::string&)> prepare_;
};

// A campaign of `count` notes in nested folders that uses what changes a page or a console
// line: tags, wiki links forward, backward, to the note itself, to a game master's note and
// to nothing, pictures, headings, footnotes, hidden tails, a few game master's notes (some
// only in a character reference), notes with one file name in two folders, index.md and
// tags.md, a name that is not UTF-8, and one note in fifty twenty times longer. The same
// count and seed give the same files.
void generate_campaign(const std::string& root, int count, unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t size) { return static_cast<int>(random() % size); };
    const std::vector<std::string> folders = {"",          "Lieux/",  "Lieux/Côte/", "PNJ/",
                                              "Sessions/", "Objets/", ".cache/"};
    const std::vector<std::string> words = {"brume", "lande", "forge",   "crypte",  "lanterne",
                                            "épée",  "clé",   "passeur", "serment", "rumeur"};
    std::vector<std::string> titles = {"Une aventure de Vastmoor", "index", "tags"};
    for (int i = static_cast<int>(titles.size()); i < count; ++i)
        titles.push_back(words[pick(words.size())] + " " + std::to_string(i));
    // The last notes take the file names of notes halfway, in a folder of their own.
    constexpr int SAME_NAMES = 6;
    for (int i = count - SAME_NAMES; i < count - 1; ++i)
        titles[i] = titles[i - count / 2];
    fs::create_directories(root + "images/cartes");
    write_text(root + "images/carte.png", "PNG carte");
    write_text(root + "images/cartes/port.png", "PNG port");
    for (int i = 0; i < count; ++i) {
        const int kind = pick(20);
        // Front matter, which the obsidian style reads: other names, tags, drafts.
        std::string text;
        if (kind == 3)
            text = "---\ndraft: true\n---\n";
        else if (kind == 4)
            text = "---\naliases: [" + words[pick(10)] + " " + std::to_string(i) + "]\ntags: [" +
                   words[pick(10)] + "]\n---\n";
        text += "# " + titles[i] + "\n\n#" + words[pick(10)] + " #lieu";
        if (i > 3 && kind == 0)
            text += " #MJ";
        text += "\n\n";
        const int paragraphs = (pick(50) == 0 ? 20 : 1) * (1 + pick(4));
        for (int p = 0; p < paragraphs; ++p) {
            text += "## " + words[pick(10)] + " " + std::to_string(p) + "\n\n";
            text += "La " + words[pick(10)] + " de [[" + titles[pick(count)] + "]] et [[" +
                    titles[i] + "]] ; [[Absente " + std::to_string(pick(5)) + "]]";
            if (pick(3) == 0)
                text += ", une note[^" + std::to_string(p) + "]";
            text += ".\n\n";
            if (pick(4) == 0)
                text += "![[carte.png|300]]\n\n![port|200](port.png \"Le port\")\n\n";
            if (pick(6) == 0)
                text += "```\n#MJ dans un bloc de code\n```\n\n";
            // Embeds of other notes, whole or a section, and comments: in the obsidian style
            // a page holds other notes' texts.
            if (pick(5) == 0)
                text += "![[" + titles[pick(count)] + "]] %%note du MJ%%\n\n![[" +
                        titles[pick(count)] + "#" + words[pick(10)] + " 0]]\n\n";
        }
        for (int p = 0; p < paragraphs; ++p)
            text += "[^" + std::to_string(p) + "]: Note de bas de page " + std::to_string(p) + "\n";
        if (kind == 1)
            text += "\n{HIDE}\n\nLe secret de [[" + titles[pick(count)] + "]].\n";
        if (i > 3 && kind == 2)
            text += "\n#&#77;J\n";  // the game master's tag written as a reference
        std::string name = titles[i];
        if (i == count - 1)
            name += "\xE9";  // a name that is not UTF-8
        const std::string folder = i < 3                     ? ""
                                   : i >= count - SAME_NAMES ? "Archives/"
                                                             : folders[pick(folders.size())];
        fs::create_directories(root + folder);
        write_text(root + folder + name + ".md", text);
    }
}

// The golden notes, with a pictures folder, as a campaign of their own.
std::string golden_campaign(const TempDir& dir) {
    const std::string root = dir.dir() + "golden/";
    fs::create_directories(root + "images");
    for (const auto& entry : fs::directory_iterator(std::string(SKELDA_GOLDEN_NOTES_DIR)))
        fs::copy_file(entry.path(), root + entry.path().filename().string());
    return root;
}

struct Campaign {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the notes root
    std::function<void(const std::string&)> prepare_output = {};
    NotesStyle style = NotesStyle::Skelda;
};

TEST(ParallelBuild, SameSiteConsoleAndErrorOnAnyNumberOfThreads) {
    const auto generated = [](int count, std::function<void(const std::string&)> change = {}) {
        return [count, change](const TempDir& dir) {
            const std::string root = dir.dir() + "notes/";
            generate_campaign(root, count, 7);
            if (change)
                change(root);
            return root;
        };
    };
    const Campaign campaigns[] = {
        {"the sample campaign", [](const TempDir&) { return std::string(SKELDA_EXAMPLES_DIR); }},
        {"the golden notes, without a campaign page (the rename fails)", golden_campaign},
        {"a generated campaign", generated(300)},
        {"a generated campaign over the pages of an earlier build", generated(300),
         [](const std::string& out) {
             write_text(out + "Absente 1.html", "page d'une note supprimée");
             write_text(out + "index.html", "ancien index");
             write_text(out + "brume 12.html", "ancienne page");
         }},
        {"a generated campaign with a note that is not UTF-8 (it stops the build)",
         generated(300,
                   [](const std::string& root) {
                       write_text(root + "PNJ/Illisible.md", "Caf\xE9 cr\xE8me [[index]]\n");
                   })},
        {"a generated campaign whose pictures hold an HTML file, which a link finds",
         generated(120,
                   [](const std::string& root) {
                       write_text(root + "images/Plan secret.html", "<p>plan</p>");
                       write_text(root + "PNJ/Espion.md", "Il a vu le [[Plan secret]].\n");
                   })},
        {"a generated campaign whose campaign page is the game master's",
         generated(120,
                   [](const std::string& root) {
                       write_text(root + "Une aventure de Vastmoor.md", "#MJ\n");
                   })},
        {"a generated campaign in the obsidian style, whose pages embed other notes",
         generated(300),
         {},
         NotesStyle::Obsidian},
    };
    for (const Campaign& campaign : campaigns) {
        SCOPED_TRACE(campaign.name);
        TempDir notes_dir;
        Builds builds(campaign.make(notes_dir), campaign.prepare_output);
        const BuildSnapshot one_thread = builds.build(1, campaign.style);
        EXPECT_FALSE(one_thread.console.empty());
        if (campaign.style == NotesStyle::Obsidian) {
            const bool embeds =
                std::any_of(one_thread.files.begin(), one_thread.files.end(), [](const auto& file) {
                    return file.second.find("<blockquote class=\"embed\">") != std::string::npos;
                });
            EXPECT_TRUE(embeds) << "no page embeds another note";
            const bool distinct_names =
                std::any_of(one_thread.files.begin(), one_thread.files.end(), [](const auto& file) {
                    return file.first.find(" (Archives).html") != std::string::npos;
                });
            EXPECT_TRUE(distinct_names) << "no note of a shared name has a page of its own";
        }
        for (unsigned threads : THREAD_COUNTS) {
            const BuildSnapshot several = builds.build(threads, campaign.style);
            EXPECT_TRUE(several == one_thread) << threads << " threads:\n"
                                               << difference(one_thread, several);
        }
    }
}

TEST(ParallelBuild, FirstFailingNoteStopsTheBuildAndNoLaterNoteHasAPage) {
    // A page that cannot be written (a folder stands under its name) or a note that cannot
    // be read, halfway through the walk: the pages of the notes before it are written, none
    // of the notes after it, and the console ends with the failing note's lines.
    TempDir dir;
    const std::string root = dir.dir() + "notes/";
    generate_campaign(root, 200, 11);
    const BuildPlan plan =
        plan_build(root, dir.dir() + "nowhere/", std::vector<std::string>{}, TagPattern(), 1);
    // The failing note: a published one halfway, whose page name no other note has.
    std::size_t failing = plan.notes.size() / 2;
    const auto unique_page = [&](std::size_t at) {
        return plan.notes[at].published &&
               std::count_if(plan.notes.begin(), plan.notes.end(), [&](const PlannedNote& other) {
                   return other.page_name == plan.notes[at].page_name;
               }) == 1;
    };
    while (!unique_page(failing))
        ++failing;
    const PlannedNote& culprit = plan.notes[failing];
    std::set<std::string> pages_before, pages_after;
    for (std::size_t at = 0; at < plan.notes.size(); ++at) {
        if (plan.notes[at].published && at != failing)
            (at < failing ? pages_before : pages_after).insert(plan.notes[at].page_name);
    }
    ASSERT_GT(pages_after.size(), 20u);

    struct Failure {
        const char* name;
        std::function<void(const std::string& out)> prepare_output;
        std::function<void()> change_notes, restore_notes;
        const char* report;
    };
    const Failure failures[] = {
        {"a page that cannot be written",
         [&](const std::string& out) { fs::create_directories(out + culprit.page_name + "/dans"); },
         [] {}, [] {}, "Error: Is a directory (os error 21)\n"},
        {"a note that cannot be read",
         {},
         [&] { write_text(culprit.path, "Caf\xE9\n"); },
         [&] { write_text(culprit.path, "Rien.\n"); },
         "Error: stream did not contain valid UTF-8\n"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        failure.change_notes();
        Builds builds(root, failure.prepare_output);
        const BuildSnapshot one_thread = builds.build(1, NotesStyle::Skelda);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const BuildSnapshot built =
                threads == 1 ? one_thread : builds.build(threads, NotesStyle::Skelda);
            EXPECT_EQ(built.report, failure.report);
            for (const std::string& page : pages_before)
                EXPECT_TRUE(built.files.contains(page)) << page;
            for (const std::string& page : pages_after) {
                if (!pages_before.contains(page)) {
                    EXPECT_FALSE(built.files.contains(page)) << page;
                }
            }
            // The last lines are the failing note's, when its page was the one not written.
            const bool read_failure =
                std::string(failure.report).find("UTF-8") != std::string::npos;
            const std::string last_building =
                built.console.substr(built.console.rfind("Building: ") + 10);
            EXPECT_EQ(last_building.starts_with(culprit.path), !read_failure) << last_building;
            EXPECT_TRUE(built == one_thread) << difference(one_thread, built);
        }
        failure.restore_notes();
    }
}

}  // namespace
}  // namespace skelda
