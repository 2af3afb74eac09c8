#include "site/site_pages.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "site/page_names.hpp"
#include "support/temp_dir.hpp"

namespace skelda {
namespace {

namespace fs = std::filesystem;

class SitePagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Left by an earlier build: a page, a page nobody may read, a folder, a pipe.
        std::ofstream(dir_ + "Ancienne.html") << "x";
        std::ofstream(dir_ + "Fermée.html") << "x";
        fs::permissions(dir_ + "Fermée.html", fs::perms::none);
        fs::create_directory(dir_ + "Lieux");
        std::ofstream(dir_ + "Lieux/Taverne.html") << "x";
        ::mkfifo((dir_ + "Tube.html").c_str(), 0644);
    }
    testing::TempDir temp_{"site-pages"};
    const std::string dir_ = temp_.dir();
};

TEST_F(SitePagesTest, WrittenPagesAndReadablePagesLeftBehind) {
    const bool root = ::geteuid() == 0;  // root opens any file
    const std::vector<std::string> written = {"Forge.html", "Une aventure de Vastmoor.html"};
    const std::vector<std::string> listing = {"Ancienne.html", "Fermée.html", "Lieux", "Tube.html",
                                              "Partie.html"};
    std::ofstream(dir_ + "Apparue.html") << "after the listing";
    struct Case {
        const char* name;
        bool with_listing;
        bool without_listing;
    };
    const Case cases[] = {
        {"Forge.html", true, true},  // written by the build, not on disk yet
        {"Une aventure de Vastmoor.html", true, true},
        {"Ancienne.html", true, true},
        {"Tube.html", true, true},  // a pipe opens at once without a writer
        {"Fermée.html", root, root},
        {"Partie.html", false, false},  // listed, gone since
        {"Apparue.html", false, true},  // not listed: absent without a look
        {"Absente.html", false, false},
        {"Lieux/Taverne.html", false, false},  // pages lie directly in the directory
        {"../Ancienne.html", false, false},
        {"", false, false},
    };
    const SitePages listed(dir_, listing, written);
    const SitePages unlisted(dir_, std::nullopt, written);
    for (const Case& row : cases) {
        EXPECT_EQ(listed.has(row.name), row.with_listing) << row.name;
        EXPECT_EQ(unlisted.has(row.name), row.without_listing) << row.name;
    }
    EXPECT_FALSE(listed.has(std::string_view("Forge.html\0x", 12)));
    EXPECT_FALSE(unlisted.has(std::string_view("Ancienne.html\0", 14)));
    EXPECT_EQ(listed.output_dir(), dir_);
}

TEST(PageNames, TheCampaignPageIsLinkedAsTheIndex) {
    EXPECT_EQ(page_href(CAMPAIGN_PAGE_NAME), INDEX_PAGE_NAME);
    EXPECT_EQ(page_href("Taverne.html"), "Taverne.html");
    EXPECT_EQ(page_href(INDEX_PAGE_NAME), INDEX_PAGE_NAME);
}

}  // namespace
}  // namespace skelda
