// A disk that fills up while the build writes the site. The output directory is a small
// tmpfs (root only); one case that any user can run sends the page's temporary file to
// /dev/full instead. The build must stop with the system's "No space left on device", keep
// what it wrote before intact, and leave no file cut short under a name that looks finished.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "fault_support.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "types/asset/embedded_assets.hpp"
#include "types/file.hpp"

namespace skelda::faults {
namespace {

const std::string NO_SPACE = "No space left on device (os error 28)";
constexpr std::size_t PAGE = 4096;

std::size_t in_pages(std::size_t bytes) {
    return (bytes + PAGE - 1) / PAGE * PAGE;
}

// Room the embedded files take on a tmpfs.
std::size_t embedded_bytes() {
    std::size_t total = 0;
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        total += in_pages(asset.content.size());
    return total;
}

// A note of about `size` bytes of plain paragraphs with one tag.
std::string note_text(const std::string& title, std::size_t size) {
    std::string text = "# " + title + "\n\n#lieu\n\n";
    while (text.size() < size)
        text += "Le vent souffle sur la lande de Vastmoor et la pluie ne cesse pas.\n\n";
    return text;
}

// Fills the file system of `dir` with one file until it is full, then gives back `spare`
// bytes: the next file written there can grow by that much only.
void fill_leaving(const std::string& dir, std::size_t spare) {
    std::string path = dir + "filler";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::string chunk(1 << 16, 'x');
    off_t size = 0;
    for (;;) {
        ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n <= 0)
            break;
        size += n;
    }
    ASSERT_GT(size, static_cast<off_t>(spare));
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(spare)), 0);
    ::close(fd);
}

// The output directory is a tmpfs of a chosen size, mounted over the campaign's "site/".
class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system as the output directory needs root";
        ASSERT_EQ(::mkdir(campaign_.output.c_str(), 0755), 0);
    }
    void TearDown() override {
        if (mounted_)
            ::umount2(campaign_.output.c_str(), MNT_DETACH);
    }
    // Mounts a tmpfs of `size` bytes; returns false where the system refuses (a container
    // without the right to mount), with the reason in `refusal_`.
    bool mount_output(std::size_t size) {
        std::string options = "size=" + std::to_string(size) + ",mode=0755";
        if (::mount("tmpfs", campaign_.output.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0) {
            refusal_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }
    // The page the build writes for `note` on a roomy disk (its links find no page).
    std::string reference_page(const std::string& relative) {
        ScratchDir roomy;
        auto note = read_note(campaign_.notes + relative);
        EXPECT_TRUE(note);
        const BuildContext context{TagPattern(), SitePages(roomy.dir(), std::nullopt, {})};
        const RenderedNote rendered = render_note(context, *note);
        EXPECT_TRUE(rendered.page);
        EXPECT_TRUE(write_page(roomy.dir(), note->path, rendered.page.value_or("")));
        return read_whole(roomy.dir() + page_file_name(relative));
    }

    Campaign campaign_;
    bool mounted_ = false;
    std::string refusal_;
};

TEST_F(FullDiskTest, DiskFillingUpBetweenPagesStopsTheBuildAndKeepsTheEarlierPages) {
    // Five notes of 40 KB; the disk fills up, from outside the build, just before the third
    // page is written, leaving room for 8 KB of it. On one thread: on several, the pages of
    // later notes may already be written, unnamed, when the third note's line is printed.
    const std::vector<std::string> notes = {"Une aventure de Vastmoor.md", "Grom.md", "Taverne.md",
                                            "Port.md", "Lande.md"};
    for (const std::string& note : notes)
        campaign_.note(note, note_text(note, 40'000));
    std::map<std::string, std::string> expected;
    for (const std::string& note : notes)
        expected[page_file_name(note)] = reference_page(note);
    if (!mount_output(embedded_bytes() + (4 << 20)))
        GTEST_SKIP() << refusal_;

    int building_lines = 0;
    std::vector<std::string> built;
    LineConsole console([&](const std::string& line) {
        if (line.starts_with(GREEN + "Building: ") && ++building_lines == 3)
            fill_leaving(campaign_.output, 8192);
    });
    auto result = run_build(campaign_.paths(), console, 1);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, NO_SPACE);
    EXPECT_TRUE(result.error().causes.empty());
    ASSERT_EQ(building_lines, 3) << "the build goes on after the disk is full";
    // The two pages written before are whole; the third has neither its page nor the
    // temporary file it was cut short in; nothing after the failure was written.
    std::set<std::string> names = names_in(campaign_.output);
    std::set<std::string> expected_names = {"filler"};
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        expected_names.insert(std::string(asset.file_name));
    std::vector<std::string> lines = console.lines();
    for (int i = 0; i < 2; ++i) {
        std::string path = lines[static_cast<std::size_t>(i)].substr(
            GREEN.size() + std::string("Building: ").size());
        path.resize(path.size() - RESET.size());
        std::string page = page_file_name(path);
        expected_names.insert(page);
        EXPECT_EQ(read_whole(campaign_.output + page), expected[page]) << page;
    }
    EXPECT_EQ(names, expected_names);

    // Once there is room again, the same build completes.
    ::unlink((campaign_.output + "filler").c_str());
    LineConsole again;
    ASSERT_TRUE(run_build(campaign_.paths(), again));
    for (const auto& [page, content] : expected) {
        std::string written =
            campaign_.output + (page == "Une aventure de Vastmoor.html" ? "index.html" : page);
        EXPECT_EQ(read_whole(written), content) << page;
    }
    EXPECT_TRUE(std::filesystem::exists(campaign_.output + "tags.html"));
}

TEST_F(FullDiskTest, DiskWithRoomForSomePagesStopsAtTheSameNoteOnAnyNumberOfThreads) {
    // Twenty notes of 40 KB and room for seven of their pages. On several threads the pages
    // of later notes are written ahead and take room while an earlier page is written: the
    // build must still stop at the note where a build on one thread stops, with the same
    // pages before it.
    campaign_.note("Une aventure de Vastmoor.md", note_text("Vastmoor", 40'000));
    for (int i = 1; i < 20; ++i)
        campaign_.note("Lieu " + std::to_string(i) + ".md", note_text("Lieu", 40'000));
    if (!mount_output(embedded_bytes() + 7 * in_pages(45'000)))
        GTEST_SKIP() << refusal_;
    const auto build = [&](unsigned threads) {
        for (const std::string& name : names_in(campaign_.output))
            std::filesystem::remove_all(campaign_.output + name);
        LineConsole console;
        auto result = run_build(campaign_.paths(), console, threads);
        std::map<std::string, std::string> files;
        for (const std::string& name : names_in(campaign_.output))
            files[name] = read_whole(campaign_.output + name);
        return std::tuple(result ? std::string() : result.error().message, console.lines(), files);
    };
    const auto one_thread = build(1);
    ASSERT_EQ(std::get<0>(one_thread), NO_SPACE);
    ASSERT_GT(std::get<2>(one_thread).size(), EMBEDDED_ASSETS.size() + 3);
    for (unsigned threads : {2u, COMPARED_THREADS, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const auto several = build(threads);
        EXPECT_EQ(std::get<0>(several), std::get<0>(one_thread));
        EXPECT_EQ(std::get<1>(several), std::get<1>(one_thread));
        EXPECT_TRUE(std::get<2>(several) == std::get<2>(one_thread));
    }
}

TEST_F(FullDiskTest, PageLargerThanTheFreeSpaceLeavesNoTruncatedPage) {
    // The big note alone does not fit; the small ones do, whatever the walk order.
    campaign_.note("Une aventure de Vastmoor.md", note_text("Vastmoor", 500));
    campaign_.note("Grom.md", note_text("Grom", 500));
    campaign_.note("Grimoire.md", note_text("Grimoire", 2'000'000));
    const std::string small_page = reference_page("Grom.md");
    if (!mount_output(embedded_bytes() + (1 << 20)))
        GTEST_SKIP() << refusal_;

    LineConsole console;
    auto result = run_build(campaign_.paths(), console);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, NO_SPACE);
    std::vector<std::string> lines = console.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), building(campaign_.notes + "Grimoire.md"));
    std::set<std::string> names = names_in(campaign_.output);
    EXPECT_FALSE(names.contains("Grimoire.html"));
    for (const std::string& name : names)
        EXPECT_FALSE(is_temporary_file_name(name)) << name;
    EXPECT_FALSE(names.contains("index.html"));
    EXPECT_FALSE(names.contains("tags.html"));
    if (names.contains("Grom.html")) {
        EXPECT_EQ(read_whole(campaign_.output + "Grom.html"), small_page);
    }
    // Every page present ends as a whole page does.
    for (const std::string& name : names) {
        if (name.ends_with(".html")) {
            EXPECT_TRUE(read_whole(campaign_.output + name).ends_with("</html>\n")) << name;
        }
    }
}

TEST_F(FullDiskTest, DiskTooSmallForTheStylesheetAndFontsLeavesNoTruncatedFile) {
    // Room for about half of the embedded files: the build fails before any picture or note.
    campaign_.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    if (!mount_output(in_pages(embedded_bytes() / 2)))
        GTEST_SKIP() << refusal_;

    LineConsole console;
    auto result = run_build(campaign_.paths(), console);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, NO_SPACE);
    EXPECT_EQ(console.text(), "");
    // A file of the stylesheet or a font is either whole or absent: a font cut short under
    // its own name would be published as it is.
    std::set<std::string> names = names_in(campaign_.output);
    EXPECT_FALSE(names.empty());
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS) {
        std::string name(asset.file_name);
        if (names.erase(name) == 1) {
            std::string written = read_whole(campaign_.output + name);
            EXPECT_TRUE(written == asset.content) << name << " is cut short: " << written.size()
                                                  << " of " << asset.content.size() << " bytes";
        }
    }
    EXPECT_TRUE(names.empty()) << "left over: " << *names.begin();
}

TEST_F(FullDiskTest, DiskFullWhileCopyingAPictureLeavesNoTruncatedPicture) {
    campaign_.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    const std::string picture(256 * 1024, '\x89');
    write_file_at_path(campaign_.notes + "images/carte.png", picture);
    if (!mount_output(embedded_bytes() + 64 * 1024))
        GTEST_SKIP() << refusal_;

    LineConsole console;
    auto result = run_build(campaign_.paths(), console);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, NO_SPACE);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{
                  copying(campaign_.notes + "images/carte.png", campaign_.output + "carte.png")});
    // The picture is either whole or absent, never cut short under its own name.
    std::set<std::string> names = names_in(campaign_.output);
    if (names.contains("carte.png")) {
        EXPECT_EQ(read_whole(campaign_.output + "carte.png").size(), picture.size())
            << "carte.png is cut short";
    }
    EXPECT_FALSE(names.contains("Une aventure de Vastmoor.html"));
}

// Runs as any user: a file-size limit above every embedded file fails the write of the one
// page that outgrows it, as a full disk would.
TEST(FullDiskSeam, FailedPageWriteKeepsThePageOfTheEarlierBuild) {
    Campaign campaign;
    campaign.note("Une aventure de Vastmoor.md", "Bienvenue.\n");
    campaign.note("Grom.md", "Première version.\n");
    LineConsole first;
    ASSERT_TRUE(run_build(campaign.paths(), first));
    const std::string earlier = read_whole(campaign.output + "Grom.html");
    const std::string earlier_tags = read_whole(campaign.output + "tags.html");
    std::set<std::string> earlier_names = names_in(campaign.output);

    std::size_t largest = 0;
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        largest = std::max(largest, asset.content.size());
    campaign.note("Grom.md", note_text("Seconde version", largest + 100'000));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = largest + 1;
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    LineConsole console;
    auto result = run_build(campaign.paths(), console);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "File too large (os error 27)");
    EXPECT_EQ(console.lines().back(), building(campaign.notes + "Grom.md"));
    EXPECT_EQ(read_whole(campaign.output + "Grom.html"), earlier);
    EXPECT_EQ(read_whole(campaign.output + "tags.html"), earlier_tags);
    // Nothing but the earlier build's files: no temporary file left beside the page.
    EXPECT_EQ(names_in(campaign.output), earlier_names);
}

}  // namespace
}  // namespace skelda::faults
