// The command line as a user meets it: the real program, started under a chosen name,
// with its standard output, standard error and exit status.
#include "main/cli.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/test_support.hpp"

namespace skelda {
namespace {

using testing::run_program;

// Written out in full instead of being built from the table, so a change in wording, order or
// alignment shows up as a failure. "version" is the longest name with 7 letters, which puts each
// description after 2 + 7 + 2 = 11 characters.
const std::string TOP_HELP =
    "Usage: skelda <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  build    Génère les fichiers statiques pour ma campagne de JDR\n"
    "  push     Pousse les fichiers générés du blog vers le serveur\n"
    "  version  Donne la version du projet\n"
    "  help     Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// The same screen is expected from `help build`, `build -h` and `build --help`.
const std::string BUILD_HELP =
    "Génère les fichiers statiques pour ma campagne de JDR\n"
    "\n"
    "Usage: skelda build\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// "skelda" occurs once in this text, in the usage line; the symlink case below relies on that when
// it swaps the name.
const std::string PUSH_HELP =
    "Pousse les fichiers générés du blog vers le serveur\n"
    "\n"
    "Usage: skelda push\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// `version -h` must give this screen and not the version line, because a command is returned only
// when nothing follows it.
const std::string VERSION_HELP =
    "Donne la version du projet\n"
    "\n"
    "Usage: skelda version\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// Rebuilds the report layout independently of the program. One tip is enough, since parse puts
// several suggestions into a single tip line; an empty `tip` drops the line together with its
// blank line.
std::string parse_error(const std::string& message, const std::string& usage,
                        const std::string& tip = "") {
    // The parentheses are needed because ?: binds more loosely than +.
    return "error: " + message + "\n\n" + (tip.empty() ? "" : "  tip: " + tip + "\n\n") + usage +
           "\n\nFor more information, try '--help'.\n";
}

// The expected result of one run. Both streams are compared in full, so text sent to the wrong one
// fails twice.
struct CliCase {
    std::vector<std::string> arguments;  // after the program path
    std::string out;
    std::string err;
    int status;
};

// Every case ends before any command runs, so none touches the output directory.
TEST(CommandLine, OutputsAndStatuses) {
    const std::string top_usage = "Usage: skelda <COMMAND>";
    // The tips depend on scores above 0.7. "Build" loses only its capital: (4/5 + 4/5 + 1) / 3 =
    // 0.867. "bhulp" scores 0.733 with "build" and 0.783 with "help", hence that order; "bpulh"
    // gives the same two scores with "build" and "push". "deploy" gets no further than 0.639, with
    // "help", so it has no tip. The byte 0xFF decodes to U+FFFD, which matches no letter.
    const std::vector<CliCase> cases = {
        {{"version"}, "skelda version 1.0.0\n", "", 0},
        {{"-h"}, TOP_HELP, "", 0},
        {{"--help"}, TOP_HELP, "", 0},
        {{"help"}, TOP_HELP, "", 0},
        {{"help", "push"}, PUSH_HELP, "", 0},
        {{"help", "build"}, BUILD_HELP, "", 0},
        {{"help", "version"}, VERSION_HELP, "", 0},
        {{"build", "-h"}, BUILD_HELP, "", 0},
        {{"build", "--help"}, BUILD_HELP, "", 0},
        {{"push", "--help"}, PUSH_HELP, "", 0},
        {{"version", "-h"}, VERSION_HELP, "", 0},
        {{"-h", "bogus"}, TOP_HELP, "", 0},  // the first help request wins
        {{}, "", TOP_HELP, 2},
        {{"bild"},
         "",
         parse_error("unrecognized subcommand 'bild'", top_usage,
                     "a similar subcommand exists: 'build'"),
         2},
        {{"Build"},
         "",
         parse_error("unrecognized subcommand 'Build'", top_usage,
                     "a similar subcommand exists: 'build'"),
         2},
        {{"vresion"},
         "",
         parse_error("unrecognized subcommand 'vresion'", top_usage,
                     "a similar subcommand exists: 'version'"),
         2},
        // Close to two names: both offered, the closer one last.
        {{"bhulp"},
         "",
         parse_error("unrecognized subcommand 'bhulp'", top_usage,
                     "some similar subcommands exist: 'build', 'help'"),
         2},
        {{"bpulh"},
         "",
         parse_error("unrecognized subcommand 'bpulh'", top_usage,
                     "some similar subcommands exist: 'build', 'push'"),
         2},
        {{"deploy"}, "", parse_error("unrecognized subcommand 'deploy'", top_usage), 2},
        {{"help", "bild"},
         "",
         parse_error("unrecognized subcommand 'bild'", top_usage,
                     "a similar subcommand exists: 'build'"),
         2},
        {{"build", "extra"},
         "",
         parse_error("unexpected argument 'extra' found", "Usage: skelda build"),
         2},
        {{"push", "--force"},
         "",
         parse_error("unexpected argument '--force' found", "Usage: skelda push"),
         2},
        {{"version", "extra", "-h"},
         "",
         parse_error("unexpected argument 'extra' found", "Usage: skelda version"),
         2},
        {{"--version"}, "", parse_error("unexpected argument '--version' found", top_usage), 2},
        {{"-V"}, "", parse_error("unexpected argument '-V' found", top_usage), 2},
        {{"help", "push", "build"},
         "",
         parse_error("unexpected argument 'build' found", "Usage: skelda help [COMMAND]"),
         2},
        {{"\xff"}, "", parse_error("unrecognized subcommand '\xEF\xBF\xBD'", top_usage), 2},
        {{"\x1b[2J\x7f"},
         "",
         parse_error("unrecognized subcommand '\uFFFD[2J\uFFFD'", top_usage),
         2},
        {{"build", "\u009b2J"},
         "",
         parse_error("unexpected argument '\uFFFD2J' found", "Usage: skelda build"),
         2},
    };
    for (const CliCase& c : cases) {
        // The program path comes first, as in a real start; its last component must yield "skelda"
        // for the expected usage lines to hold.
        std::vector<std::string> argv{SKELDA_BINARY};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string label;
        // Brackets keep the arguments apart in the trace, so an empty one or one with spaces stays
        // visible.
        for (const std::string& a : c.arguments)
            label += " [" + a + "]";
        SCOPED_TRACE("skelda" + label);
        const testing::ProgramRun run = run_program(SKELDA_BINARY, argv);
        // EXPECT instead of ASSERT lets the remaining checks and cases run after a mismatch.
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

// Usage lines name the program as it was started; the version line never changes.
TEST(CommandLine, UsageNameFollowsTheProgramFile) {
    testing::TempDir dir;
    const std::string renamed = dir.path() + "/campagne";
    std::filesystem::copy_file(SKELDA_BINARY, renamed);
    // Replaces the mode of the copy with read, write and execute for its owner, so that it can be
    // started.
    std::filesystem::permissions(renamed, std::filesystem::perms::owner_all);

    testing::ProgramRun run = run_program(renamed, {renamed, "--help"});
    EXPECT_EQ(run.status, 0);
    // Of the top-level help, only the first line carries the program name.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Usage: campagne <COMMAND>");

    // Error reports must follow the new name as well, here in a subcommand's usage line.
    run = run_program(renamed, {renamed, "build", "extra"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, parse_error("unexpected argument 'extra' found", "Usage: campagne build"));

    run = run_program(renamed, {renamed, "version"});
    EXPECT_EQ(run.out, "skelda version 1.0.0\n");

    // The name comes from the path the program was started with, not from the file the link leads
    // to, so the link's own name is expected.
    const std::string linked = dir.path() + "/jdr";
    std::filesystem::create_symlink(SKELDA_BINARY, linked);
    run = run_program(linked, {linked, "help", "push"});
    // The copy is needed because replace() changes the string it is called on; 6 is the length of
    // "skelda".
    EXPECT_EQ(run.out, std::string(PUSH_HELP).replace(PUSH_HELP.find("skelda"), 6, "jdr"));

    // A name that is not valid UTF-8 gives way to the program's own name.
    run = run_program(SKELDA_BINARY, {dir.path() + "/\xff\xfe", "-h"});
    EXPECT_EQ(run.out, TOP_HELP);
}

// Calls the function directly, without starting a process. The fallback is expected both for paths
// that name nothing and for names that could not be printed unchanged; U+0085 is valid UTF-8 but
// still a control character.
TEST(UsageName, LastComponentOfTheProgramPath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"skelda", "skelda"},
        {"/usr/local/bin/campagne", "campagne"},
        {"./bin/jdr", "jdr"},
        {"bin/jdr/", "jdr"},
        {"bin/jdr/.", "jdr"},
        {"/opt/é-site", "é-site"},
        {"", "skelda"},
        {"/", "skelda"},
        {"bin/..", "skelda"},
        {"bin/\xc3(", "skelda"},         // broken two-byte sequence
        {"bin/\xed\xa0\x80", "skelda"},  // an encoded surrogate is not UTF-8
        {"bin/jdr\x1b[2J", "skelda"},    // a control character would reach the terminal
        {"bin/jdr\u0085", "skelda"},
    };
    // The path is printed on failure because several cases expect the same name.
    for (const auto& [path, name] : cases)
        EXPECT_EQ(usage_name_for(path), name) << path;
}

TEST(JaroSimilarity, KnownValues) {
    struct Case {
        std::string a, b;
        double similarity;
    };
    // In "DIXON" the X stands at index 2 and in "DICKSONX" at index 7, beyond the reach of 8 / 2 -
    // 1 = 3, so four letters match: (4/5 + 4/8 + 1) / 3 = 0.766667. "bé" and "be" share one of two
    // characters, (1/2 + 1/2 + 1) / 3; counted in bytes, "bé" would have length 3 and score 0.611.
    const std::vector<Case> cases = {
        {"", "", 1.0},
        {"build", "", 0.0},
        {"build", "build", 1.0},
        {"abc", "xyz", 0.0},
        {"MARTHA", "MARHTA", 0.944444},   // one transposition
        {"DIXON", "DICKSONX", 0.766667},  // different lengths
        {"JELLYFISH", "SMELLYFISH", 0.896296},
        {"bild", "build", 0.933333},
        {"bé", "be", 0.666667},  // compared by character, not by byte
    };
    for (const Case& c : cases) {
        // The expected values are rounded to six decimals, so the comparison needs a tolerance.
        EXPECT_NEAR(jaro_similarity(c.a, c.b), c.similarity, 1e-5) << c.a << " / " << c.b;
        // Matching runs greedily through the first text, so the swapped call takes another path
        // through the loops and must still reach the same score.
        EXPECT_NEAR(jaro_similarity(c.b, c.a), c.similarity, 1e-5) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace skelda
