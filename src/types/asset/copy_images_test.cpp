/*
 * Checks the flat copying of pictures and attachments by running it on real temporary folders and
 * comparing what lands in the output folder, what is printed and what error comes back. A test
 * fills the notes folder through the fixture, runs a copy, then looks at file names, contents and
 * console text; expected lines are built by small helpers so that whole lines, line ends included,
 * are compared. Tests that alter something outside the fixture's folder, such as the umask or a
 * folder beside the notes, put it back themselves. One test forks, because a permission error
 * cannot be provoked while running as root.
 */
#include "types/asset/copy_images.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/console_lines.hpp"
#include "support/temp_dir.hpp"
#include "types/file.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

// A final newline does not yield an extra empty element, so the size of the result is the number
// of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string each; std::getline(in, each);)
        lines.push_back(each);
    return lines;
}

// The newline belongs to the expected text: a search for it then matches only when the destination
// ends the line.
std::string line(const std::string& source, const std::string& destination) {
    return testing::copying(source, destination) + "\n";
}

// GoogleTest builds a new fixture object for each test, so folders and console start out fresh
// every time.
class CopyImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(images_);
        fs::create_directories(out_);
    }
    // Creates the missing parent folders first, so `relative` may name sub-folders. The ASSERT
    // leaves this helper alone: on a failed write the calling test is marked as failed but goes
    // on.
    void picture(const std::string& relative, const std::string& content) {
        fs::create_directories(fs::path(images_ + relative).parent_path());
        ASSERT_TRUE(write_file(images_ + relative, content));
    }
    Result<void> copy() { return copy_images(base_, images_, out_, console_); }
    // Gives a sorted set because directory iteration has no specified order. Sub-folders of the
    // output directory would be listed as well, so comparing the whole set also catches unexpected
    // entries.
    std::set<std::string> output_names() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(out_))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The order of these members matters: they are initialised from top to bottom, and the paths
    // are built from `temp_`. `base_` has no trailing slash while the two folders have one, as
    // copy_images asks of its directory texts.
    testing::TempDir temp_{"images"};
    const std::string base_ = temp_.path(), images_ = base_ + "/images/", out_ = base_ + "/out/";
    // Gathers the output of all copies in a test until it is cleared with str("").
    std::ostringstream console_;
};

TEST_F(CopyImagesTest, FilesInSubFoldersLandFlatWithOneLineEach) {
    picture("cartes/port.png", "PORT");
    picture("portrait.jpg", "GROM");
    picture(".cache", "hidden");            // hidden files are copied too
    picture("notes/lisez-moi.txt", "txt");  // and files that are not pictures
    ASSERT_TRUE(copy());
    EXPECT_EQ(output_names(),
              (std::set<std::string>{"port.png", "portrait.jpg", ".cache", "lisez-moi.txt"}));
    EXPECT_EQ(*read_file(out_ + "port.png"), "PORT");
    std::string printed = console_.str();
    EXPECT_NE(printed.find(line(images_ + "cartes/port.png", out_ + "port.png")), std::string::npos)
        << printed;
    EXPECT_NE(printed.find(line(images_ + "portrait.jpg", out_ + "portrait.jpg")),
              std::string::npos);
    // Four files, four newlines: nothing was printed beyond the copy lines.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
}

TEST_F(CopyImagesTest, SameNameInTwoFoldersTheLaterInWalkOrderWins) {
    picture("a/carte.png", "A");
    picture("b/carte.png", "B");
    ASSERT_TRUE(copy());
    std::string printed = console_.str();
    // The walk's order is not assumed. The positions of the two printed lines tell which file came
    // later, and its content must be the one left: with a at 0 and b at 90, "B" is expected.
    size_t a = printed.find(images_ + "a/carte.png"), b = printed.find(images_ + "b/carte.png");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(*read_file(out_ + "carte.png"), a < b ? "B" : "A");
}

TEST_F(CopyImagesTest, SeveralThreadsLeaveAndPrintWhatOneDoes) {
    // Files made ready ahead of their turn on other threads must still be named, replaced
    // and printed in the walk's order, and stop at the same failure, whether the output
    // directory's names are known (new names are linked at once) or not.
    for (int i = 0; i < 40; ++i) {
        // The remainder spreads the 40 files over "dossier 0" to "dossier 3", ten in each, so the
        // walk has to change folders between them.
        picture("dossier " + std::to_string(i % 4) + "/image " + std::to_string(i) + ".png",
                "pixels " + std::to_string(i));
    }
    picture("a/doublon.png", "A");
    picture("b/doublon.png", "B");
    picture("vide.png", "");
    // Adds a yellow skip line that must also keep its place among the copy lines. "dossier 2"
    // already exists thanks to the loop above.
    fs::create_symlink("/etc/passwd", images_ + "dossier 2/sortie.png");
    // All that a run leaves behind. The defaulted comparison covers the console text, the error
    // and each file's content together.
    struct Outcome {
        std::string console;
        std::optional<std::string> error;
        std::map<std::string, std::string> files;
        bool operator==(const Outcome&) const = default;
    };
    bool broken = false;  // a folder in the output directory takes a picture's name
    // Rebuilds the output folder before each run, so that all runs start from the same state and
    // their outcomes can be compared. It returns a value, which rules out ASSERT macros inside;
    // hence the EXPECT.
    const auto copy_on = [&](unsigned threads, bool names_known) {
        fs::remove_all(out_);
        fs::create_directories(out_);
        // Longer than the new content "pixels 3", so bytes left over from the old file would show.
        EXPECT_TRUE(write_file(out_ + "image 3.png", "an older and longer copy"));
        // A file cannot replace a folder, so the copy of "image 20.png", found in "dossier 0", has
        // to fail partway through the walk.
        if (broken)
            fs::create_directories(out_ + "image 20.png");
        // Must be listed before copying, since these are the names the directory held beforehand:
        // "image 3.png" and, when present, the folder in the way.
        std::vector<std::string> listed;
        for (const auto& entry : fs::directory_iterator(out_))
            listed.push_back(entry.path().filename().string());
        std::ostringstream console;
        auto copied = copy_images(base_, images_, out_, console, nullptr,
                                  names_known ? &listed : nullptr, threads);
        Outcome outcome{console.str(), std::nullopt, {}};
        if (!copied)
            outcome.error = copied.error().message;
        for (const auto& entry : fs::directory_iterator(out_)) {
            const std::string name = entry.path().filename().string();
            // A folder gets a marker instead of being read, as it has no content to compare.
            outcome.files[name] = entry.is_directory() ? "(folder)" : *read_file(out_ + name);
        }
        return outcome;
    };
    for (const bool folder_in_the_way : {false, true}) {
        broken = folder_in_the_way;
        // The reference run: one thread, names unknown. The four combinations below include this
        // one again, which also shows that the outcome is repeatable.
        const Outcome one = copy_on(1, false);
        EXPECT_EQ(one.error.has_value(), broken) << one.console;
        if (!broken) {
            // 40 images, one "doublon.png" for the two sources of that name, and "vide.png" make
            // 42. "image 3.png" is replaced rather than added, and the link to the outside leaves
            // no file.
            EXPECT_EQ(one.files.size(), 42u) << one.console;
        }
        for (const unsigned threads : {1u, 4u}) {
            for (const bool names_known : {false, true}) {
                EXPECT_EQ(copy_on(threads, names_known), one)
                    << threads << " threads, names known: " << names_known;
            }
        }
    }
}

TEST_F(CopyImagesTest, CopiesAreReadableByAllWhateverTheSourcesMode) {
    // The copies are published: neither a private mode nor an executable or set-user-ID bit
    // of the source is carried over, on a first copy or over an earlier one.
    const mode_t modes[] = {0600, 0640, 0755, 04755, 0444};
    // Writes the mode in octal without its leading zero: 04755 gives "plan4755.png", and 0600
    // gives "plan600.png", the name used below for the older copy.
    const auto name_of = [](mode_t mode) {
        std::ostringstream name;
        name << "plan" << std::oct << mode << ".png";
        return name.str();
    };
    for (const mode_t mode : modes) {
        const std::string name = name_of(mode);
        picture(name, "new");
        // Set after writing, because a write may clear the set-user-ID bit, and because chmod,
        // unlike file creation, is not subject to the umask.
        ASSERT_EQ(::chmod((images_ + name).c_str(), mode), 0);
    }
    // An earlier copy that is both longer and private: neither its tail nor its mode may survive.
    ASSERT_TRUE(write_file(out_ + "plan600.png", "a much longer older content"));
    ASSERT_EQ(::chmod((out_ + "plan600.png").c_str(), 0600), 0);
    // With this umask a file created with mode 0644 would end up as 0600, so the copy has to set
    // its mode explicitly. The umask belongs to the whole process and is restored before the first
    // ASSERT that could leave the test.
    const mode_t saved = ::umask(077);
    auto copied = copy();
    ::umask(saved);
    ASSERT_TRUE(copied);
    for (const mode_t mode : modes) {
        const std::string name = name_of(mode);
        EXPECT_EQ(*read_file(out_ + name), "new") << name;
        struct stat info {};
        ASSERT_EQ(::stat((out_ + name).c_str(), &info), 0);
        // The mask keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the
        // file type.
        EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
}

TEST_F(CopyImagesTest, EmptyFolderPrintsNothingAndSucceeds) {
    ASSERT_TRUE(copy());
    EXPECT_EQ(console_.str(), "");
    EXPECT_TRUE(output_names().empty());
}

// Three links, three results: the one to a file inside the notes is copied, the one to a folder is
// not entered, so "secret.png" never turns up, and the dangling one leaves neither file nor
// message.
TEST_F(CopyImagesTest, LinksToFilesAreCopiedAsFilesLinksToFoldersAreNotEntered) {
    picture("vrai.png", "PIXELS");
    fs::create_directories(base_ + "/ailleurs");
    ASSERT_TRUE(write_file(base_ + "/ailleurs/secret.png", "S"));
    fs::create_symlink(images_ + "vrai.png", images_ + "lien.png");
    fs::create_symlink(base_ + "/ailleurs", images_ + "dossier-lien");
    fs::create_symlink(base_ + "/nulle-part.png", images_ + "casse.png");
    ASSERT_TRUE(copy());
    EXPECT_EQ(output_names(), (std::set<std::string>{"vrai.png", "lien.png"}));
    EXPECT_FALSE(fs::is_symlink(out_ + "lien.png"));
    EXPECT_EQ(*read_file(out_ + "lien.png"), "PIXELS");
    EXPECT_EQ(console_.str().find("secret"), std::string::npos);
}

std::string skipped(const std::string& path) {
    return testing::yellow("Skipped (lien hors des notes): " + path) + "\n";
}

TEST_F(CopyImagesTest, LinksAreFollowedOnlyToFilesInsideTheNotesFolder) {
    // A folder beside the notes, whose name the notes folder's name begins.
    const std::string outside = base_ + "-dehors";
    fs::create_directories(outside);
    ASSERT_TRUE(write_file(outside + "/secret.png", "SECRET"));
    // Lies outside but leads back inside. Its target need not exist yet, as a symlink merely
    // stores a path.
    fs::create_symlink(base_ + "/PNJ/portrait.png", outside + "/retour.png");
    fs::create_directories(base_ + "/PNJ");
    ASSERT_TRUE(write_file(base_ + "/PNJ/portrait.png", "PORTRAIT"));
    fs::create_symlink(outside + "/secret.png", base_ + "/PNJ/sortie.png");
    picture("vrai.png", "VRAI");
    struct Case {
        std::string name, leads_to;
        std::optional<std::string> copied;  // the content copied, or nothing when skipped
    };
    // The final target decides, not the stops on the way: "aller-retour.png" passes through the
    // outside and is copied, "par-les-notes.png" passes through the notes and is skipped. Relative
    // targets are resolved from the pictures folder, where the links lie.
    const Case cases[] = {
        {"relatif.png", "vrai.png", "VRAI"},
        {"notes.png", "../PNJ/portrait.png", "PORTRAIT"},
        {"aller-retour.png", outside + "/retour.png", "PORTRAIT"},  // ends inside
        {"env.png", "/proc/self/environ", std::nullopt},
        {"passwd.png", "/etc/passwd", std::nullopt},
        {"voisin.png", outside + "/secret.png", std::nullopt},
        {"par-les-notes.png", "../PNJ/sortie.png", std::nullopt},  // ends outside
    };
    for (const Case& c : cases)
        fs::create_symlink(c.leads_to, images_ + c.name);

    ASSERT_TRUE(copy());
    for (const Case& c : cases) {
        const std::string printed =
            c.copied ? line(images_ + c.name, out_ + c.name) : skipped(images_ + c.name);
        EXPECT_NE(console_.str().find(printed), std::string::npos) << c.name;
        if (c.copied) {
            EXPECT_EQ(*read_file(out_ + c.name), *c.copied) << c.name;
        } else {
            // symlink_status looks at the entry itself, so even a dangling link left under this
            // name would be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(out_ + c.name))) << c.name;
        }
    }
    // Seven cases and "vrai.png" make eight lines, one per entry whether copied or skipped.
    EXPECT_EQ(lines_of(console_.str()).size(), std::size(cases) + 1);  // and vrai.png
    fs::remove_all(outside);
}

TEST_F(CopyImagesTest, NotesFolderGivenThroughALinkIsTheFolderItLeadsTo) {
    // The notes folder is often a link (into a synchronised folder): a picture linked by a
    // path through that link, or through the real folder, lies inside all the same.
    const std::string root_link = base_ + "-lien";
    fs::create_directory_symlink(base_, root_link);
    fs::create_directories(base_ + "/PNJ");
    ASSERT_TRUE(write_file(base_ + "/PNJ/portrait.png", "PORTRAIT"));
    fs::create_symlink(root_link + "/PNJ/portrait.png", images_ + "par-le-lien.png");
    fs::create_symlink(base_ + "/PNJ/portrait.png", images_ + "direct.png");
    auto copied = copy_images(root_link + "/", root_link + "/images/", out_, console_);
    // Removed before the assertions, since the link lies beside the temporary folder and a failing
    // ASSERT would leave the test here.
    fs::remove(root_link);
    ASSERT_TRUE(copied);
    EXPECT_EQ(output_names(), (std::set<std::string>{"par-le-lien.png", "direct.png"}));
    EXPECT_EQ(*read_file(out_ + "par-le-lien.png"), "PORTRAIT");
}

TEST_F(CopyImagesTest, PicturesFolderLinkedOutsideTheNotesIsPassedOverWhole) {
    const std::string outside = base_ + "-dehors";
    fs::create_directories(outside + "/sous");
    ASSERT_TRUE(write_file(outside + "/sous/secret.png", "SECRET"));
    // The fixture has already made a real folder here, and the link needs its name. The link's
    // path is written without the trailing slash, with which it could not be created.
    fs::remove_all(images_);
    fs::create_directory_symlink(outside, base_ + "/images");
    auto copied = copy();
    fs::remove_all(outside);
    ASSERT_TRUE(copied);
    // One line for the whole folder, naming it as it was given; the file below it gets no line of
    // its own.
    EXPECT_EQ(console_.str(), skipped(images_));
    EXPECT_TRUE(output_names().empty());
}

TEST_F(CopyImagesTest, ImagesFolderMayItselfBeALink) {
    picture("a.png", "A");
    fs::create_symlink(images_, base_ + "/images-link");
    ASSERT_TRUE(copy_images(base_, base_ + "/images-link/", out_, console_));
    // The source is printed with the path the caller gave, not the folder the link resolves to.
    EXPECT_EQ(console_.str(), line(base_ + "/images-link/a.png", out_ + "a.png"));
}

TEST_F(CopyImagesTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // `raw` is the name on disk, `shown` the name expected both in the printed line and in the
    // output folder. EF BF BD is U+FFFD in UTF-8.
    struct Case {
        std::string raw, shown;
    };
    const Case cases[] = {
        {"a\xff.png", "a\xEF\xBF\xBD.png"},
        {"b\xe2\x82.png", "b\xEF\xBF\xBD.png"},  // a truncated sequence is one character
        {"c\xed\xa0\x80.png", "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.png"},  // a surrogate
        {"d\xc0\xaf.png", "d\xEF\xBF\xBD\xEF\xBF\xBD.png"},                  // overlong
        {"été €𝄞.png", "été €𝄞.png"},
    };
    // Clearing the console and removing the source keep the cases apart: each copy sees a single
    // picture, so the whole console text can be compared.
    for (const Case& c : cases) {
        picture(c.raw, "x");
        console_.str("");
        ASSERT_TRUE(copy());
        EXPECT_EQ(console_.str(), line(images_ + c.shown, out_ + c.shown)) << c.shown;
        EXPECT_TRUE(fs::exists(out_ + c.shown)) << c.shown;
        fs::remove(images_ + c.raw);
    }
}

TEST_F(CopyImagesTest, MissingFolderIsAWalkErrorNamingThePath) {
    fs::remove_all(images_);
    auto copied = copy();
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message,
              "IO error for operation on " + images_ + ": No such file or directory (os error 2)");
    // A walk error carries the system's message a second time as its cause, whereas a failed copy
    // has no causes.
    EXPECT_EQ(copied.error().causes,
              std::vector<std::string>{"No such file or directory (os error 2)"});
    EXPECT_EQ(console_.str(), "");
}

TEST_F(CopyImagesTest, FailedCopyIsTheSystemsErrorAfterItsLine) {
    picture("a.png", "A");
    auto copied = copy_images(base_, images_, base_ + "/no-such-dir/", console_);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message, "No such file or directory (os error 2)");
    EXPECT_TRUE(copied.error().causes.empty());
    // The line is printed before the copy is attempted, so it is there although the copy failed.
    EXPECT_EQ(console_.str(), line(images_ + "a.png", base_ + "/no-such-dir/a.png"));
}

TEST_F(CopyImagesTest, UnreadableSubFolderStopsTheCopy) {
    picture("verrou/cache.png", "C");
    // The child may run as another user, who must be able to pass through these folders; only
    // "verrou" is to refuse it.
    fs::permissions(base_, fs::perms::all);
    fs::permissions(images_, fs::perms::all);
    fs::permissions(out_, fs::perms::all);
    fs::permissions(images_ + "verrou", fs::perms::none);
    // Root reads every folder: the copy runs in a child with an ordinary user's identity.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user ID is given up, the process may no longer change its
        // group. Exit code 3 tells a failed change of identity apart from a wrong result, which
        // gives 1. _exit ends the child here, without returning into the test runner or running
        // the parent's cleanup.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::ostringstream console;
        auto copied = copy_images(base_, images_, out_, console);
        bool expected =
            !copied && copied.error().message == "IO error for operation on " + images_ +
                                                     "verrou: Permission denied (os error 13)";
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Access is restored before any assertion can end the test, so that the temporary folder can
    // be emptied.
    fs::permissions(images_ + "verrou", fs::perms::owner_all);
    // The exit code has a meaning only if the child ended normally; one killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Notes kept in Obsidian hold their pictures and documents in any folder; the pages name the
// ones to copy.
TEST_F(CopyImagesTest, WantedAttachmentsAnywhereInTheNotesLandFlatOutsideHiddenFolders) {
    const std::string notes = base_ + "/";
    picture("carte.png", "IMAGES");  // the pictures folder is copy_images' own
    for (const auto& [relative, content] : std::vector<std::pair<std::string, std::string>>{
             {"Assets/Portraits/Grom portrait.PNG", "GROM"},
             {"Lieux/blason.svg", "SVG"},
             {"Règles/regles.pdf", "PDF"},
             {"Sons/cloche.mp3", "MP3"},
             {"Secrets/plan du donjon.png", "only the game master's notes show it"},
             {"Lieux/Port.md", "a note"},
             {"Lieux/Plan.canvas", "the game master's board"},
             {"Lieux/.cache.png", "hidden"},
             {".obsidian/icon.png", "settings"},
             {".trash/ancienne carte.png", "deleted"}}) {
        fs::create_directories(fs::path(notes + relative).parent_path());
        ASSERT_TRUE(write_file(notes + relative, content));
    }
    // Of these nine names four are copied. "Port.md" and "Plan.canvas" are no attachments,
    // ".cache.png" is hidden, and the last two lie in hidden folders. "plan du donjon.png" is the
    // opposite case: an attachment that is not wanted.
    const std::unordered_set<std::string> wanted = {
        "Grom portrait.PNG", "blason.svg", "regles.pdf", "cloche.mp3",        "Port.md",
        "Plan.canvas",       ".cache.png", "icon.png",   "ancienne carte.png"};
    ASSERT_TRUE(copy_attachments(notes, out_, wanted, console_));
    EXPECT_EQ(output_names(), (std::set<std::string>{"Grom portrait.PNG", "blason.svg",
                                                     "regles.pdf", "cloche.mp3"}));
    EXPECT_EQ(*read_file(out_ + "regles.pdf"), "PDF");
    const std::string printed = console_.str();
    EXPECT_NE(printed.find(line(notes + "Règles/regles.pdf", out_ + "regles.pdf")),
              std::string::npos)
        << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
}

TEST_F(CopyImagesTest, AttachmentLinkedFromOutsideTheNotesIsPassedOver) {
    const std::string notes = base_ + "/";
    testing::TempDir outside{"outside"};
    ASSERT_TRUE(write_file(outside.path() + "/secret.png", "S"));
    fs::create_directories(notes + "Assets");
    fs::create_symlink(outside.path() + "/secret.png", notes + "Assets/lien.png");
    // The wanted name is that of the link, "lien.png", not that of the file it leads to.
    ASSERT_TRUE(copy_attachments(notes, out_, {"lien.png"}, console_));
    EXPECT_TRUE(output_names().empty());
    EXPECT_EQ(console_.str(), skipped(notes + "Assets/lien.png"));
}

TEST_F(CopyImagesTest, NothingWantedReadsNothing) {
    // Not even a missing notes folder, whose walk would be an error.
    ASSERT_TRUE(copy_attachments(base_ + "/nulle-part/", out_, {}, console_));
    EXPECT_TRUE(output_names().empty());
    EXPECT_EQ(console_.str(), "");
}

}  // namespace
}  // namespace skelda
