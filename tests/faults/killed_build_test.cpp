// A build killed with SIGKILL at any moment, as a closed terminal, an out-of-memory killer
// or a machine's shutdown stops it: whatever it left under a final name is whole (the next
// push publishes it as it is), and the next build removes the temporary files it left and
// completes the site.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "types/file.hpp"

namespace skelda::faults {
namespace {

constexpr int NOTES = 2000;
constexpr int KILLS = 20;
const std::string CAMPAIGN_NOTE = "Une aventure de Vastmoor.md";
const std::string CAMPAIGN_PAGE = "Une aventure de Vastmoor.html";

// A small generator of the same numbers at every run.
struct Numbers {
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    unsigned next(unsigned below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state % below);
    }
};

// The notes whose pages are about 1 MB long, spread over the campaign: a kill just after
// such a note's line finds the build writing its page.
bool is_large(int note) {
    return note % 111 == 0;
}
std::string note_path(int note) {
    const char* folders[] = {"", "Lieux/", "PNJ/", "PNJ/Alliés/", "Sessions/"};
    return folders[note % 5] + std::string("Note ") + std::to_string(note) + ".md";
}

// 2,000 notes of a few KB (some of about 1 MB) in a few folders, with tags and wiki links to
// each other (and to pages that do not exist), some for the game master; the campaign note;
// a few pictures of 256 KB.
void write_campaign(const Campaign& campaign) {
    for (const char* folder : {"Lieux", "PNJ", "PNJ/Alliés", "Sessions"})
        ::mkdir((campaign.notes + folder).c_str(), 0755);
    Numbers numbers;
    campaign.note(CAMPAIGN_NOTE, "# Vastmoor\n\n#campagne\n\nVoir [[Note 1]] et [[Note 2]].\n");
    for (int i = 0; i < NOTES; ++i) {
        std::string text =
            "# Note " + std::to_string(i) + "\n\n#lieu #pnj" + (i % 40 == 0 ? " #MJ" : "") + "\n\n";
        const unsigned paragraphs = 5 + numbers.next(40);
        if (is_large(i)) {
            // A long table of figures: fast to render, long to write.
            text += "```\n";
            for (int row = 0; row < 16'000; ++row)
                text += "PV 12  CA 15  FOR 14  DEX 12  CON 13  INT 10  SAG 11  CHA 9\n";
            text += "```\n\n";
        }
        for (unsigned p = 0; p < paragraphs; ++p) {
            text += "Le vent souffle sur la *lande* et [[Note " +
                    std::to_string(numbers.next(NOTES + 100)) +
                    "]] garde la **tour** depuis l'hiver.\n\n";
        }
        campaign.note(note_path(i), text);
    }
    for (int i = 0; i < 4; ++i) {
        write_file_at_path(campaign.notes + "images/carte-" + std::to_string(i) + ".png",
                           std::string(256 * 1024, static_cast<char>('a' + i)));
    }
}

// Every file of `dir`, name and bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(dir))
        files[name] = read_whole(dir + name);
    return files;
}

// The console of a build in a child process: each line goes to the pipe as soon as it is
// printed, in one write.
class PipeConsole : public std::ostream {
  public:
    explicit PipeConsole(int fd) : std::ostream(&buffer_), buffer_(fd) {}

  private:
    struct Buffer : std::streambuf {
        explicit Buffer(int out) : fd(out) {}
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            const char ch = traits_type::to_char_type(c);
            return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            for (std::streamsize i = 0; i < n; ++i) {
                line += s[i];
                if (s[i] == '\n') {
                    if (!write_whole(fd, line))
                        return 0;
                    line.clear();
                }
            }
            return n;
        }
        int fd;
        std::string line;
    };
    Buffer buffer_;
};

// Starts a build of `campaign` in a child process and kills it with SIGKILL as soon as it
// has printed the line `after`, or, for "", about a millisecond after it started (while it
// writes the stylesheet, the fonts and the pictures). Returns whether the kill found the
// build still running.
bool build_killed_after(const Campaign& campaign, const std::string& after) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        PipeConsole console(fds[1]);
        std::_Exit(run_build(campaign.paths(), console) ? 0 : 1);
    }
    ::close(fds[1]);
    char buffer[65536];
    if (after.empty()) {
        ::usleep(1000);
    } else {
        std::string line;
        for (bool found = false; !found;) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n && !found; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                found = line == after;
                line.clear();
            }
        }
    }
    ::kill(pid, SIGKILL);
    while (::read(fds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(KilledBuild, NoFileIsCutShortAndTheNextBuildLeavesNoTemporary) {
    Campaign campaign;
    write_campaign(campaign);
    LineConsole clean_console;
    ASSERT_TRUE(run_build(campaign.paths(), clean_console));
    const std::map<std::string, std::string> clean = files_of(campaign.output);
    ASSERT_GT(clean.size(), static_cast<std::size_t>(NOTES * 9 / 10));
    std::set<std::string> clean_names;
    for (const auto& [name, bytes] : clean)
        clean_names.insert(name);

    // The moments: while the embedded files and the pictures are written, just after the
    // line of each long note (in walk order, so spread over the build), and after the last
    // line, while the last page, index.html and tags.html are written.
    std::vector<std::string> moments = {""};
    for (const std::string& line : clean_console.lines()) {
        for (int i = 0; i < NOTES; i += 111) {
            if (line == building(campaign.notes + note_path(i)))
                moments.push_back(line);
        }
    }
    moments.push_back(clean_console.lines().back());
    ASSERT_EQ(moments.size(), static_cast<std::size_t>(KILLS));

    int killed_running = 0;
    int leftovers = 0;
    for (std::size_t moment = 0; moment < moments.size(); ++moment) {
        // Every other kill hits a build into an empty directory (new files), the others one
        // over the whole site of the build before (files replaced).
        if (moment % 2 == 0)
            remove_tree(campaign.output);
        SCOPED_TRACE("killed after \"" + moments[moment] + "\"");
        killed_running += build_killed_after(campaign, moments[moment]);

        for (const auto& [name, bytes] : files_of(campaign.output)) {
            if (is_temporary_file_name(name)) {
                ++leftovers;
                continue;
            }
            // The campaign page is renamed index.html at the end of the build.
            const auto found = clean.find(name == CAMPAIGN_PAGE ? "index.html" : name);
            if (found == clean.end()) {
                ADD_FAILURE() << name << " is not a file of the site";
            } else if (bytes != found->second) {
                ADD_FAILURE() << name << " has " << bytes.size() << " bytes instead of "
                              << found->second.size();
            }
        }

        LineConsole console;
        auto rebuilt = run_build(campaign.paths(), console);
        ASSERT_TRUE(rebuilt) << rebuilt.error().message;
        // Nothing temporary remains, nothing is missing; the bytes, which every build writes
        // anew, are compared once, after the last.
        EXPECT_EQ(names_in(campaign.output), clean_names);
        if (moment + 1 == moments.size()) {
            EXPECT_TRUE(files_of(campaign.output) == clean) << "the site differs from a clean one";
        }
    }
    // Most kills must have hit a running build, or the test shows nothing.
    EXPECT_GE(killed_running, KILLS - 2);
    RecordProperty("temporary_files_left_by_kills", leftovers);
}

TEST(KilledBuild, TemporaryFilesOfAKilledBuildAreRemovedAndNothingElse) {
    // What a build killed while replacing files leaves, beside files of the user's whose
    // names only look alike.
    Campaign campaign;
    campaign.note(CAMPAIGN_NOTE, "Bienvenue.\n");
    ASSERT_EQ(::mkdir(campaign.output.c_str(), 0755), 0);
    const std::vector<std::string> leftovers = {".skelda-tmp-0a1b2c3d", ".skelda-tmp-zz99zz99"};
    for (const std::string& name : leftovers)
        write_file_at_path(campaign.output + name, "<!DOCTYPE html>\n<html lang=\"fr\">\n<he");
    const std::set<std::string> alike = {".skelda-tmp-0a1b2c3", ".skelda-tmp-ABCDEFGH",
                                         "notes.skelda-tmp-0a1b2c3d", "Grom.html.skelda-partial"};
    for (const std::string& name : alike)
        write_file_at_path(campaign.output + name, "à moi");
    ASSERT_EQ(::mkdir((campaign.output + ".skelda-tmp-dddddddd").c_str(), 0755), 0);

    LineConsole console;
    ASSERT_TRUE(run_build(campaign.paths(), console));

    std::set<std::string> left;
    for (const std::string& name : names_in(campaign.output)) {
        if (name.find("skelda") != std::string::npos)
            left.insert(name);
    }
    std::set<std::string> expected = alike;
    expected.insert(".skelda-tmp-dddddddd");
    EXPECT_EQ(left, expected);
    for (const std::string& name : alike)
        EXPECT_EQ(read_whole(campaign.output + name), "à moi") << name;
}

}  // namespace
}  // namespace skelda::faults
