#include "site/attachment_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace skelda {
namespace {

TEST(AttachmentNames, FindsTheCopyByItsNameElseInAnyCase) {
    const AttachmentNames names({"Carte.png", "carte.PNG", "Été.jpg", "plan.png", "Plan.png"});
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Carte.png", "Carte.png"},  // its own name first
        {"carte.PNG", "carte.PNG"},
        {"CARTE.png", "Carte.png"},  // of several in other cases, the first by bytes
        {"PLAN.PNG", "Plan.png"},
        {"\u00e9t\u00e9.jpg", "Été.jpg"},    // composed accents
        {"e\u0301te\u0301.JPG", "Été.jpg"},  // decomposed accents
        {"carte.jpg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const std::optional<std::string_view> found = names.find(name);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, expected) << name;
    }
    EXPECT_FALSE(AttachmentNames().find("Carte.png"));
}

}  // namespace
}  // namespace skelda
