/*
 * Turns the words after the program path into a Command to run or a finished CliExit. The
 * SUBCOMMANDS table drives name lookup, the help screens and the suggestions alike, so an entry
 * added there shows up in all three. Cli::parse reads from left to right and returns at the first
 * word that settles the outcome; a word that names no subcommand is scored against each table name
 * by jaro_similarity. The only state is the usage name, fixed at construction, which for_arguments
 * derives through usage_name_for. Words quoted in an error pass through console_text first.
 */
#include "main/cli.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

#include "main/constants.hpp"
#include "types/console_text.hpp"
#include "types/path.hpp"
#include "types/utf8.hpp"

namespace skelda {
namespace {

// One subcommand of the definition, in the order the help screen lists them.
struct Subcommand {
    std::string_view name;
    std::string_view about;
    std::optional<Command> command;  // none for `help`
    std::string_view usage_arguments;
};

// A missing command is what parse takes as the mark of `help`, so an entry added with std::nullopt
// would behave as `help` does. The order also decides how equally similar suggestions are listed.
constexpr std::array<Subcommand, 4> SUBCOMMANDS{{
    {"build", "Génère les fichiers statiques pour ma campagne de JDR", Command::build, ""},
    {"push", "Pousse les fichiers générés du blog vers le serveur", Command::push, ""},
    {"version", "Donne la version du projet", Command::version, ""},
    {"help", "Print this message or the help of the given subcommand(s)", std::nullopt,
     " [COMMAND]"},
}};

constexpr std::string_view OPTIONS_SECTION = "Options:\n  -h, --help  Print help\n";
constexpr std::string_view MORE_INFORMATION = "For more information, try '--help'.\n";

// A subcommand whose name has a Jaro similarity above this with an unknown word is
// offered as the one probably meant.
constexpr double SUGGESTION_THRESHOLD = 0.7;

// The scalar values of `text`; each maximal ill-formed subsequence becomes one U+FFFD.
std::u32string decode_all(std::string_view text) {
    std::u32string out;
    // The header has no step because decode_utf8 moves `pos` itself; the loop ends only if each
    // call consumes at least one byte.
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(decode_utf8(text, pos));
    return out;
}

// Concatenation by appending: g++ 12 misreads `"literal" + std::string` at -O3 as an
// overlapping copy (-Wrestrict).
std::string join(std::initializer_list<std::string_view> parts) {
    // The parts need to live only for this call, since the result owns a copy of their bytes.
    std::string out;
    for (std::string_view part : parts)
        out += part;
    return out;
}

bool is_help_option(std::string_view argument) {
    return argument == "-h" || argument == "--help";
}

const Subcommand* find_subcommand(std::string_view name) {
    auto found = std::find_if(SUBCOMMANDS.begin(), SUBCOMMANDS.end(),
                              [name](const Subcommand& s) { return s.name == name; });
    // The pointer leads into the constexpr table, so it stays valid for the whole run and nobody
    // frees it.
    return found == SUBCOMMANDS.end() ? nullptr : &*found;
}

CliExit help_request(std::string text) {
    return CliExit{std::move(text), CliExit::Stream::out, 0};
}

// "error: <message>", optional tip lines, the usage line and the hint, separated by
// blank lines.
CliExit parse_error(std::string_view message, const std::vector<std::string>& tips,
                    const std::string& usage) {
    std::string text = "error: ";
    text += message;
    text += "\n\n";
    for (const std::string& tip : tips)
        text += "  tip: " + tip + "\n";
    // The blank line after the tips belongs to them: without tips, the usage line follows the
    // message after a single blank line.
    if (!tips.empty())
        text += "\n";
    text += usage + "\n\n";
    text += MORE_INFORMATION;
    return CliExit{std::move(text), CliExit::Stream::err, 2};
}

}  // namespace

std::string usage_name_for(std::string_view program_path) {
    // The last component that names something, as "/usr/bin/skelda/" and "dir/./skelda"
    // still name skelda; "", "/", "." and ".." name no program.
    const std::optional<std::string_view> last = last_path_component(program_path);
    // A name that console_text would change cannot be shown as it is, so the whole name is
    // replaced by PROGRAM_NAME rather than shown altered.
    if (!last || console_text(*last) != *last)
        return std::string(PROGRAM_NAME);
    return std::string(*last);
}

// Averages three ratios: matched characters over each length, and the share of matches in the same
// order. For "bild" and "build" the reach is 5 / 2 - 1 = 1, all four letters of "bild" match, and
// the result is (4/4 + 4/5 + 4/4) / 3 = 0.933.
double jaro_similarity(std::string_view a_text, std::string_view b_text) {
    const std::u32string a = decode_all(a_text);
    const std::u32string b = decode_all(b_text);
    if (a.empty() && b.empty())
        return 1.0;
    if (a.empty() || b.empty())
        return 0.0;
    const size_t window = std::max(a.size(), b.size()) / 2;
    // With two one-character texts the window is 0, and subtracting 1 from an unsigned zero would
    // wrap to a huge reach.
    const size_t reach = window == 0 ? 0 : window - 1;
    std::vector<bool> a_matched(a.size()), b_matched(b.size());
    size_t matches = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        size_t from = i > reach ? i - reach : 0;
        // When `a` is much longer than `b`, `from` can pass `to`; the inner loop then does not run
        // and the character stays unmatched.
        size_t to = std::min(b.size(), i + reach + 1);
        for (size_t j = from; j < to; ++j) {
            // Each character of `b` can be taken once, so a repeated letter in `a` needs its own
            // partner.
            if (!b_matched[j] && a[i] == b[j]) {
                a_matched[i] = b_matched[j] = true;
                ++matches;
                break;
            }
        }
    }
    // Leaving here also keeps the division by `m` below from being 0 / 0.
    if (matches == 0)
        return 0.0;
    // Walks the matched characters of both texts in step and counts positions that differ.
    // "vresion" against "version" pairs r with e and e with r: two differences, hence one
    // transposition and (1 + 1 + 6/7) / 3 = 0.952.
    size_t out_of_order = 0;
    for (size_t i = 0, j = 0; i < a.size(); ++i) {
        if (!a_matched[i])
            continue;
        // Needs no bounds check: both flag vectors hold the same number of matches, so a partner
        // remains for each matched character of `a`.
        while (!b_matched[j])
            ++j;
        if (a[i] != b[j])
            ++out_of_order;
        ++j;
    }
    const double m = static_cast<double>(matches);
    const double transpositions = static_cast<double>(out_of_order) / 2.0;
    return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
            (m - transpositions) / m) /
           3.0;
}

Cli Cli::for_arguments(std::span<const std::string_view> argv) {
    // An empty `argv` has no front() to read, so it is handled first.
    return Cli(argv.empty() ? std::string(PROGRAM_NAME) : usage_name_for(argv.front()));
}

std::string Cli::top_level_help() const {
    size_t width = 0;
    for (const Subcommand& s : SUBCOMMANDS)
        width = std::max(width, s.name.size());
    std::string text = "Usage: " + usage_name_ + " <COMMAND>\n\nCommands:\n";
    for (const Subcommand& s : SUBCOMMANDS) {
        text += "  ";
        text += s.name;
        // `width` is the longest name, so the subtraction cannot wrap: "version" gets 2 spaces and
        // "build" 7 - 5 + 2 = 4.
        text.append(width - s.name.size() + 2, ' ');
        text += s.about;
        text += '\n';
    }
    text += '\n';
    text += OPTIONS_SECTION;
    return text;
}

CliOutcome Cli::parse(std::span<const std::string_view> arguments) const {
    const std::string top_usage = "Usage: " + usage_name_ + " <COMMAND>";
    auto subcommand_usage = [this](const Subcommand& s) {
        return "Usage: " + usage_name_ + " " + std::string(s.name) + std::string(s.usage_arguments);
    };
    auto subcommand_help = [&](const Subcommand& s) {
        return std::string(s.about) + "\n\n" + subcommand_usage(s) + "\n\n" +
               std::string(OPTIONS_SECTION);
    };
    auto unexpected_argument = [](std::string_view argument, const std::string& usage) {
        return parse_error(join({"unexpected argument '", console_text(argument), "' found"}), {},
                           usage);
    };
    // An unknown word where a subcommand belongs, with the names it most likely meant,
    // in increasing similarity so that the closest one is read last.
    auto unrecognized_subcommand = [&](std::string_view word) {
        std::vector<std::pair<double, std::string_view>> similar;
        for (const Subcommand& s : SUBCOMMANDS) {
            double similarity = jaro_similarity(word, s.name);
            if (similarity > SUGGESTION_THRESHOLD)
                similar.emplace_back(similarity, s.name);
        }
        // Being stable, the sort keeps table order for equal scores.
        std::stable_sort(similar.begin(), similar.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::string> tips;
        if (similar.size() == 1) {
            tips.push_back(join({"a similar subcommand exists: '", similar[0].second, "'"}));
        } else if (similar.size() > 1) {
            std::string tip = "some similar subcommands exist: ";
            for (size_t i = 0; i < similar.size(); ++i) {
                if (i > 0)
                    tip += ", ";
                tip += join({"'", similar[i].second, "'"});
            }
            tips.push_back(std::move(tip));
        }
        return parse_error(join({"unrecognized subcommand '", console_text(word), "'"}), tips,
                           top_usage);
    };

    // The same text as for --help, but on standard error and with status 2, so a script can tell
    // the two apart.
    if (arguments.empty())
        return CliExit{top_level_help(), CliExit::Stream::err, 2};
    const std::string_view first = arguments[0];
    // Must come before the dash test below, which would report -h and --help as unexpected.
    if (is_help_option(first))
        return help_request(top_level_help());
    // A lone "-" is a word like any other; every other leading dash is an option, and the
    // only options are the help options.
    if (first.size() > 1 && first.front() == '-')
        return unexpected_argument(first, top_usage);
    const Subcommand* chosen = find_subcommand(first);
    if (chosen == nullptr)
        return unrecognized_subcommand(first);
    const auto rest = arguments.subspan(1);

    // From here on, a word after `help` is a topic to describe and not a command to run.
    if (!chosen->command) {  // help [COMMAND]
        if (rest.empty())
            return help_request(top_level_help());
        if (is_help_option(rest[0]))
            return help_request(subcommand_help(*chosen));
        if (rest[0].size() > 1 && rest[0].front() == '-')
            return unexpected_argument(rest[0], subcommand_usage(*chosen));
        // An unknown topic is reported before any surplus word, and with the top-level usage line,
        // just like an unknown first word.
        const Subcommand* topic = find_subcommand(rest[0]);
        if (topic == nullptr)
            return unrecognized_subcommand(rest[0]);
        if (rest.size() > 1)
            return unexpected_argument(rest[1], subcommand_usage(*chosen));
        return help_request(subcommand_help(*topic));
    }

    // The `help` entry has returned above, so the optional holds a value here.
    if (rest.empty())
        return *chosen->command;
    if (is_help_option(rest[0]))
        return help_request(subcommand_help(*chosen));
    return unexpected_argument(rest[0], subcommand_usage(*chosen));
}

}  // namespace skelda
