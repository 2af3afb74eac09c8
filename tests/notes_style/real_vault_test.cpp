// A small vault laid out and written as game masters keep theirs in Obsidian (no pictures
// folder, attachments beside the notes and in a folder of their own, names in other cases,
// callouts with odd spacing, comments everywhere, custom task marks, Windows line ends),
// built whole in the obsidian style. What a player must never see is checked on every page,
// rather than page by page: no callout marker, comment, highlight marker or block id shown,
// no private text, no link to a file of the site that is not there, and no red line but
// for the note that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/build.hpp"
#include "support/lines.hpp"
#include "support/occurrences.hpp"
#include "support/temp_dir.hpp"
#include "types/file.hpp"
#include "types/percent_escapes.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

const std::string VAULT_DIR = SKELDA_REAL_VAULT_DIR;

// `text` with every `from` written `to`.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += from.size()) {
        out.append(text, kept, at - kept).append(to);
        kept = at + from.size();
    }
    return out.append(text, kept, std::string::npos);
}

// `html` without the elements whose text is code or script, without its tags, and with the
// character references the writers use decoded: the text a reader sees.
std::string shown_text(const std::string& html) {
    std::string text;
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] != '<') {
            text += html[at++];
            continue;
        }
        bool skipped = false;
        for (const std::string name : {"script", "style", "pre", "code"}) {
            const std::size_t after = at + 1 + name.size();
            if (html.compare(at + 1, name.size(), name) == 0 && after < html.size() &&
                (html[after] == '>' || html[after] == ' ')) {
                const std::size_t close = html.find("</" + name + ">", after);
                at = close == std::string::npos ? html.size() : close + name.size() + 3;
                skipped = true;
                break;
            }
        }
        if (!skipped) {
            const std::size_t end = html.find('>', at);
            at = end == std::string::npos ? html.size() : end + 1;
        }
        text += ' ';
    }
    for (const auto& [reference, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        text = replaced(text, reference, character);
    return text;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Where `text` shows a block id ("^id" between blanks), or npos.
std::size_t block_id_at(const std::string& text) {
    for (std::size_t at = text.find('^'); at != std::string::npos; at = text.find('^', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && is_id_char(text[end]))
            ++end;
        if (end > at + 1 && (at == 0 || is_blank(text[at - 1])) &&
            (end == text.size() || is_blank(text[end])))
            return at;
    }
    return std::string::npos;
}

// Whether `address` starts with a scheme ("https:", "mailto:").
bool has_scheme(const std::string& address) {
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (address.empty() || !is_letter(address[0]))
        return false;
    for (const char c : address) {
        if (c == ':')
            return true;
        if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// The file of the site that a local address names: its path without fragment or query,
// percent escapes and "&amp;" decoded. Empty for an address that leaves the site or stays
// on the page.
std::string site_file(std::string address) {
    address = replaced(address, "&amp;", "&");
    if (address.empty() || address.front() == '#' || has_scheme(address))
        return {};
    return percent_decoded(address.substr(0, address.find_first_of("#?")));
}

class RealVault : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        site_ = new testing::TempDir("real-vault");
        std::ostringstream console;
        auto built = run_build(BuildPaths{VAULT_DIR, site_->dir()}, console, available_cores(),
                               NotesStyle::Obsidian);
        error_ = built ? std::string() : built.error().message;
        console_ = console.str();
        for (const fs::directory_entry& entry : fs::directory_iterator(site_->path()))
            files_.insert(entry.path().filename().string());
    }
    static void TearDownTestSuite() {
        delete site_;
        site_ = nullptr;
        files_.clear();
    }
    void SetUp() override { ASSERT_EQ(error_, "") << console_; }

    static std::string page(const std::string& name) {
        return read_file(site_->dir() + name).value_or("");
    }

    static inline testing::TempDir* site_ = nullptr;
    static inline std::string error_;
    static inline std::string console_;
    static inline std::set<std::string> files_;
};

TEST_F(RealVault, NoPageShowsAMarkerOrPrivateText) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> faults = {
        {"callout marker", {"[!"}},
        {"task mark", {"[>]", "[?]", "[/]", "[-]"}},
        {"comment", {"%%"}},
        {"highlight marker", {"=="}},
        {"wiki link", {"[[", "]]"}},
        {"private text", {"PRIVÉ", "espion", "volée", "caché", "commentaire"}},
    };
    for (const std::string& name : files_) {
        if (!name.ends_with(".html"))
            continue;
        const std::string html = page(name);
        const std::string text = shown_text(html);
        const auto near = [&](std::size_t at) { return text.substr(at < 40 ? 0 : at - 40, 80); };
        for (const auto& [fault, written] : faults) {
            for (const std::string& each : written) {
                const std::size_t at = text.find(each);
                EXPECT_EQ(at, std::string::npos)
                    << name << " shows a " << fault << ": " << near(at);
            }
        }
        const std::size_t id = block_id_at(text);
        EXPECT_EQ(id, std::string::npos) << name << " shows a block id: " << near(id);
        EXPECT_EQ(html.find("PRIVÉ"), std::string::npos) << name;
        // A link that leads nowhere leaves neither its open nor its close.
        EXPECT_EQ(testing::count_of(html, "<a "), testing::count_of(html, "</a>")) << name;
    }
}

// The values of the src and href attributes of `html`, between double or single quotes.
std::vector<std::string> addresses_of(const std::string& html) {
    std::vector<std::string> addresses;
    for (const std::string attribute : {" href=", " src="}) {
        for (std::size_t at = html.find(attribute); at != std::string::npos;
             at = html.find(attribute, at + 1)) {
            const std::size_t open = at + attribute.size();
            if (open >= html.size() || (html[open] != '"' && html[open] != '\''))
                continue;
            const std::size_t close = html.find(html[open], open + 1);
            if (close != std::string::npos)
                addresses.push_back(html.substr(open + 1, close - open - 1));
        }
    }
    return addresses;
}

TEST_F(RealVault, EveryLocalAddressReachesAFileOfTheSite) {
    std::size_t checked = 0;
    for (const std::string& name : files_) {
        if (!name.ends_with(".html"))
            continue;
        for (const std::string& address : addresses_of(page(name))) {
            const std::string file = site_file(address);
            if (file.empty())
                continue;
            ++checked;
            EXPECT_TRUE(files_.contains(file)) << name << " links " << file;
        }
    }
    EXPECT_GT(checked, 40u);
}

TEST_F(RealVault, AttachmentsThePagesUseAreCopiedAndOnlyThose) {
    for (const char* file :
         {"Carte du port.png", "Elara.jpg", "blason.png", "regles.pdf", "aide de jeu.docx"})
        EXPECT_TRUE(files_.contains(file)) << file;
    // One only a comment and a note kept private show; one in the trash; the trashed note.
    for (const char* file :
         {"plan secret.png", "ancienne.png", "Ancienne.html", "app.json", "Notes du MJ.html"})
        EXPECT_FALSE(files_.contains(file)) << file;
}

TEST_F(RealVault, OnlyTheMissingNoteGivesARedLineAndTaggedSentencesStay) {
    std::vector<std::string> red;
    for (const std::string& line : testing::split_lines(console_)) {
        if (line.find("\x1b[91m") != std::string::npos)
            red.push_back(line);
    }
    EXPECT_EQ(red, std::vector<std::string>{"\x1b[91mFichier non créé : " + site_->dir() +
                                            "/Inconnue\x1b[0m"});
    const std::string doctor = shown_text(page("Dr. Who.html"));
    for (const char* words : {"Le docteur", "(dit-on)", "#pnj/allié", "#mystère", "a#b"})
        EXPECT_NE(doctor.find(words), std::string::npos) << words;
}

}  // namespace
}  // namespace skelda
