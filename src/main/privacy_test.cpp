// No private text ever reaches the site: random campaigns whose notes hide words in
// comments, after the hide marker (footnotes too) and in game master's notes, embedding one another
// in every way (whole, by a heading, by a block), are built whole; no file of the output directory
// holds any of those words, while the public words of the same notes do reach their pages (and,
// embedded, others'). In the obsidian style the private text also embeds pictures and
// documents of the vault, whose names and bytes are private words: none is copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "main/build.hpp"
#include "main/test_support.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Every private word starts so; public words start "PUBLIC".
constexpr std::string_view PRIVATE = "PRIVATE";

class RandomCampaign {
  public:
    RandomCampaign(unsigned seed, NotesStyle style) : random_(seed), style_(style) {}

    // Writes `count` notes (the campaign page first) below `root`.
    void write(const std::string& root, int count) {
        for (int i = 0; i < count; ++i)
            names_.push_back(i == 0 ? "Une aventure de Vastmoor" : "Note " + std::to_string(i));
        for (int i = 0; i < count; ++i) {
            const std::string folder = i == 0 ? "" : folders_[pick(folders_.size())];
            fs::create_directories(root + folder);
            write_text(root + folder + names_[i] + ".md", note(i));
        }
        fs::create_directories(root + "Pièces jointes");
        for (const std::string& name : attachments_)
            write_text(root + "Pièces jointes/" + name, name);
    }

  private:
    std::size_t pick(std::size_t size) { return random_() % size; }
    std::string word(std::string_view kind) { return std::string(kind) + std::to_string(words_++); }
    std::string other_note() { return names_[pick(names_.size())]; }
    // The embed of an attachment of the vault, whose name and bytes are a new word of `kind`.
    std::string attachment(std::string_view kind) {
        attachments_.push_back(word(kind) + (pick(2) == 0 ? ".png" : ".pdf"));
        return "![[" + attachments_.back() + "]]";
    }
    std::string private_attachment() { return attachment(PRIVATE); }

    // A piece of a published note: public words, and private ones where they stay private.
    std::string piece() {
        const bool obsidian = style_ == NotesStyle::Obsidian;
        switch (pick(obsidian ? 9 : 5)) {
            case 0:
                return "## Titre " + word("PUBLIC") + "\n\n";
            case 1:
                return "- " + word("PUBLIC") + " #tag\n- [[" + other_note() + "]]\n\n";
            case 2:
                return "> " + word("PUBLIC") + "\n> suite\n\n";
            case 3:
                return "| a |\n|---|\n| " + word("PUBLIC") + " |\n\n";
            case 4: {
                // With a footnote, which the obsidian style shows.
                const std::string label = "p" + std::to_string(words_);
                return "Texte " + word("PUBLIC") + " et *" + word("PUBLIC") + "*" +
                       (obsidian ? " " + attachment("PUBLIC") : "") + "[^" + label + "].\n\n[^" +
                       label + "]: " + word("PUBLIC") + "\n\n";
            }
            case 5:
                return "Dit " + word("PUBLIC") + " %%" + word("PRIVATE") + " #MJ [[" +
                       other_note() + "]] " + private_attachment() + "%% puis " + word("PUBLIC") +
                       ".\n\n";
            case 6:
                return "%%\n## " + word("PRIVATE") + "\n\n> [!note] " + word("PRIVATE") +
                       "\n\n![[" + other_note() + "]]\n%%\n\n";
            case 7:
                return "> [!info]- " + word("PUBLIC") + "\n> Corps %%" + word("PRIVATE") +
                       "%% fin\n\n";
            default:
                // A whole note, or the section of a heading or the block that some notes have
                // after their hide marker only.
                return "![[" + other_note() +
                       std::vector<std::string>{"", "#Caché", "#^cache"}[pick(3)] + "]]\n\n";
        }
    }

    std::string note(int i) {
        const bool obsidian = style_ == NotesStyle::Obsidian;
        std::string text;
        const std::size_t kind = i == 0 ? 0 : pick(6);
        for (std::size_t p = 0, pieces = 1 + pick(6); p < pieces; ++p)
            text += piece();
        if (kind == 1)  // the game master's note: all its words are private
            return "# " + word("PRIVATE") + "\n\n" + word("PRIVATE") + " #MJ\n\n" +
                   (obsidian ? "![[" + other_note() + "]] " + private_attachment() + "\n" : "");
        if (kind == 2)
            text += "> " + word("PRIVATE") + " #MJ\n";
        if (kind == 2) {
            // The tag comes last: all the note's words are private, wherever they stand.
            for (char& c : text) {
                if (text.compare(&c - text.data(), 6, "PUBLIC") == 0)
                    text.replace(&c - text.data(), 6, "PRIVAT");
            }
            text = "PRIVATE" + std::to_string(words_++) + " " + text;
        }
        if (kind == 4)
            // In the obsidian style a tag after the marker is as private as its words, and so
            // is a footnote that a public sentence refers to.
            text += "Voir[^h" + std::to_string(i) + "].\n\n{HIDE}\n\n[^h" + std::to_string(i) +
                    "]: " + word("PRIVATE") + "\n\n" + word("PRIVATE") +
                    (obsidian ? " #" + word("PRIVATE") : "") + " [[" + other_note() +
                    "]] ^cache\n\n## Caché\n\n" + word("PRIVATE") + "\n\n" +
                    (obsidian ? "![[" + other_note() + "]] " + private_attachment() + "\n" : "");
        return text;
    }

    std::mt19937 random_;
    NotesStyle style_;
    std::vector<std::string> names_;
    std::vector<std::string> attachments_;
    const std::vector<std::string> folders_ = {"", "Lieux/", "PNJ/Nains/"};
    int words_ = 0;
};

TEST(Privacy, NoPrivateWordReachesAnyFileOfTheSite) {
    for (const NotesStyle style : {NotesStyle::Skelda, NotesStyle::Obsidian}) {
        int campaigns_with_embeds = 0;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE((style == NotesStyle::Obsidian ? "obsidian, seed " : "skelda, seed ") +
                         std::to_string(seed));
            const TempDir dir("privacy");
            const std::string notes = dir.dir() + "notes/";
            const std::string out = dir.dir() + "out/";
            fs::create_directories(notes + "images");
            RandomCampaign(seed, style).write(notes, 40);
            std::ostringstream console;
            ASSERT_TRUE(run_build(BuildPaths{notes, out}, console, 4, style));
            bool embedded = false;
            bool public_words = false;
            bool footnotes = false;
            for (const auto& entry : fs::directory_iterator(out)) {
                const std::string bytes = read_text(entry.path().string());
                const std::size_t found = bytes.find(PRIVATE);
                EXPECT_EQ(found, std::string::npos)
                    << entry.path().filename() << ": "
                    << bytes.substr(found == std::string::npos ? 0 : found, 40);
                public_words = public_words || bytes.find("PUBLIC") != std::string::npos;
                embedded = embedded || bytes.find("class=\"embed\"") != std::string::npos;
                footnotes = footnotes || bytes.find("footnote-definition") != std::string::npos;
            }
            campaigns_with_embeds += embedded ? 1 : 0;
            EXPECT_EQ(console.str().find(PRIVATE), std::string::npos);
            EXPECT_TRUE(public_words);
            // The obsidian style shows the footnotes, the default style none.
            EXPECT_EQ(footnotes, style == NotesStyle::Obsidian);
        }
        // Most campaigns embed a published note somewhere; in the default style none does.
        if (style == NotesStyle::Obsidian)
            EXPECT_GE(campaigns_with_embeds, 8);
        else
            EXPECT_EQ(campaigns_with_embeds, 0);
    }
}

}  // namespace
}  // namespace skelda
