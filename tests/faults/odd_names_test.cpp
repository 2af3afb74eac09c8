// Names of notes, folders and pictures holding line breaks, quotes, "<" and bytes that are
// not UTF-8. Pages keep the note's name byte for byte (with the extension replaced by
// "html"), and the HTML that names them writes it so that it stays one name; pictures are
// copied under their name as text, U+FFFD in place of each invalid sequence; console lines
// show the paths as text the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_support.hpp"
#include "types/asset/embedded_assets.hpp"

namespace skelda::faults {
namespace {

TEST(OddNames, LineBreaksQuotesAnglesAndInvalidBytesInEveryKindOfName) {
    const std::string& R = REPLACEMENT;
    Campaign campaign;
    const std::string& notes = campaign.notes;
    const std::string images = notes + "images/";
    const std::string& site = campaign.output;

    const std::string folder = "Dossier \"<b>\"\n\xFF";
    const std::string folder_text = "Dossier \"<b>\"\n" + R;
    const std::string dwarf = "Le \"Nain\" <Grom>\n\xFE.md";
    const std::string dwarf_text = "Le \"Nain\" <Grom>\n" + R + ".md";
    const std::string inn = "L'auberge \"<i>\" & co.md";
    const std::string broken = "\xC3\x28\xE2\x82.md";  // a lead byte without its follower
    const std::string broken_text = R + "(" + R + ".md";
    const std::string picture_folder = "Cartes\n\xFE";
    const std::string picture = "Carte \"<1>\"\n\xFF.png";
    const std::string picture_text = "Carte \"<1>\"\n" + R + ".png";

    campaign.note("Une aventure de Vastmoor.md", "Bienvenue. #lieu\n");
    ASSERT_EQ(::mkdir((notes + folder).c_str(), 0755), 0);
    campaign.note(folder + "/" + dwarf, "Un nain.\n\n#pnj\n");
    campaign.note(inn, "Une auberge.\n\n#lieu\n");
    campaign.note(broken, "Illisible.\n\n#lieu\n");
    ASSERT_EQ(::mkdir((images + picture_folder).c_str(), 0755), 0);
    write_file_at_path(images + picture_folder + "/" + picture, "png");
    write_file_at_path(images + picture, "png racine");

    LineConsole console;
    auto result = build_on_one_and_several_threads(campaign, console);
    ASSERT_TRUE(result) << result.error().message;

    // A name with a line break splits its console line in two; the lines are compared as
    // one text per event, so join them back on the colour reset that ends each.
    std::vector<std::string> events;
    std::string text = console.text();
    for (std::size_t at = 0, end; (end = text.find(RESET + "\n", at)) != std::string::npos;
         at = end + RESET.size() + 1)
        events.push_back(text.substr(at, end + RESET.size() - at));
    EXPECT_EQ(text.size(), [&] {
        std::size_t total = 0;
        for (const std::string& event : events)
            total += event.size() + 1;
        return total;
    }()) << "text outside the event lines";

    std::vector<std::string> copies(events.begin(), events.begin() + 2);
    std::vector<std::string> builds(events.begin() + 2, events.end());
    std::sort(copies.begin(), copies.end());
    std::sort(builds.begin(), builds.end());
    std::vector<std::string> expected_copies = {
        copying(images + picture_text, site + picture_text),
        copying(images + "Cartes\n" + R + "/" + picture_text, site + picture_text)};
    std::vector<std::string> expected_builds = {building(notes + "Une aventure de Vastmoor.md"),
                                                building(notes + folder_text + "/" + dwarf_text),
                                                building(notes + inn),
                                                building(notes + broken_text)};
    std::sort(expected_copies.begin(), expected_copies.end());
    std::sort(expected_builds.begin(), expected_builds.end());
    EXPECT_EQ(copies, expected_copies);
    EXPECT_EQ(builds, expected_builds);

    // Pages carry the notes' raw names; the picture carries its name as text.
    const std::string dwarf_page = "Le \"Nain\" <Grom>\n\xFE.html";
    const std::string inn_page = "L'auberge \"<i>\" & co.html";
    const std::string broken_page = "\xC3\x28\xE2\x82.html";
    std::set<std::string> expected_names = {dwarf_page,   inn_page,     broken_page,
                                            picture_text, "index.html", "tags.html"};
    for (const EmbeddedAsset& asset : EMBEDDED_ASSETS)
        expected_names.insert(std::string(asset.file_name));
    EXPECT_EQ(names_in(site), expected_names);

    // Titles are the names as text without ".md", written for HTML; the tag page lists each
    // note under it, with the address of its page.
    EXPECT_NE(
        read_whole(site + dwarf_page)
            .find("<h1 class=\"post-title\">Le &quot;Nain&quot; &lt;Grom&gt;\n" + R + "</h1>"),
        std::string::npos);
    EXPECT_NE(
        read_whole(site + broken_page).find("<h1 class=\"post-title\">" + R + "(" + R + "</h1>"),
        std::string::npos);
    std::string tags = read_whole(site + "tags.html");
    EXPECT_NE(tags.find("\">L'auberge &quot;&lt;i&gt;&quot; &amp; co</a></li>"), std::string::npos);
    EXPECT_NE(tags.find("\">Le &quot;Nain&quot; &lt;Grom&gt;\n" + R + "</a></li>"),
              std::string::npos);
    EXPECT_NE(tags.find("<a href=\"L'auberge %22%3Ci%3E%22 & co.html\">"), std::string::npos);
}

}  // namespace
}  // namespace skelda::faults
