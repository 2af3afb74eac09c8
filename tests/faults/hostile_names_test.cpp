// Names chosen to break out: a note whose name closes the href and opens an event handler,
// names holding the characters that end a path in an address ("#", "?") or start an escape
// ("%"), and link targets and names holding terminal escapes, C1 controls and DEL. After a
// whole build every link and picture of the site reaches the file it names, no element
// the program wrote has an attribute of the name's choosing, and the console holds no
// control character but its own colours.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fault_support.hpp"

namespace skelda::faults {
namespace {

// The colour sequences the build prints itself.
const std::vector<std::string> COLOURS = {testing::GREEN, testing::YELLOW, testing::RED,
                                          testing::RESET};

// The first control character (C0 but the line feed, DEL, C1) of `text` once the build's own
// colour sequences are taken out, as a description; empty when there is none.
std::string first_control(std::string text) {
    for (const std::string& colour : COLOURS) {
        for (std::size_t at; (at = text.find(colour)) != std::string::npos;)
            text.erase(at, colour.size());
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1)
            return "byte " + std::to_string(byte) + " at " + std::to_string(i) +
                   " in: " + text.substr(i < 40 ? 0 : i - 40, 80);
    }
    return {};
}

// One element start tag as a browser reads it: its name and its attributes, values with
// their character references decoded.
struct StartTag {
    std::string name;
    std::multimap<std::string, std::string> attributes;
};

std::string decode_references(std::string_view value) {
    static const std::map<std::string, std::string> NAMED = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}};
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t end = value.find(';', i);
        if (value[i] != '&' || end == std::string_view::npos) {
            out += value[i];
            continue;
        }
        const std::string name(value.substr(i + 1, end - i - 1));
        if (name.size() > 1 && name[0] == '#') {
            out += static_cast<char>(std::stoi(name.substr(1)));
        } else if (auto known = NAMED.find(name); known != NAMED.end()) {
            out += known->second;
        } else {
            out += '&';
            continue;
        }
        i = end;
    }
    return out;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The start tags named `element` in `html`, read with the tokenizer's rules for quoted and
// bare attribute values.
std::vector<StartTag> start_tags(std::string_view html, const std::string& element) {
    std::vector<StartTag> tags;
    const std::string opening = "<" + element;
    for (std::size_t at = html.find(opening); at != std::string_view::npos;
         at = html.find(opening, at)) {
        std::size_t i = at + opening.size();
        at = i;
        if (i >= html.size() || !(is_blank(html[i]) || html[i] == '>'))
            continue;
        StartTag tag{element, {}};
        while (i < html.size()) {
            while (i < html.size() && (is_blank(html[i]) || html[i] == '/'))
                ++i;
            if (i >= html.size() || html[i] == '>')
                break;
            std::size_t name_end = i;
            while (name_end < html.size() && !is_blank(html[name_end]) && html[name_end] != '=' &&
                   html[name_end] != '>' && html[name_end] != '/')
                ++name_end;
            if (name_end == i)
                ++name_end;  // a lone "=" starts a name
            const std::string name(html.substr(i, name_end - i));
            i = name_end;
            std::string value;
            if (i < html.size() && html[i] == '=') {
                ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    const std::size_t close = html.find(html[i], i + 1);
                    value = html.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const std::size_t start = i;
                    while (i < html.size() && !is_blank(html[i]) && html[i] != '>')
                        ++i;
                    value = html.substr(start, i - start);
                }
            }
            tag.attributes.emplace(name, decode_references(value));
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

// The file a relative `address` asks the server for: its path, up to a query or fragment,
// with each "%" and two hexadecimal digits replaced by the byte they give.
std::string percent_decoded(std::string_view address) {
    address = address.substr(0, address.find_first_of("#?"));
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '%' && i + 2 < address.size() && hex(address[i + 1]) &&
            hex(address[i + 2])) {
            out += static_cast<char>(std::stoi(std::string(address.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += address[i];
        }
    }
    return out;
}

struct HostileNote {
    std::string file_name;  // below the notes root
    std::string target;     // how the campaign note links it
    std::string page;       // the page the link must reach
};

TEST(HostileNames, LinksReachTheirPagesAttributesStayShutTheConsoleStaysClean) {
    const std::vector<HostileNote> notes = {
        {"a\" onmouseover=\"alert(1).md", "a\" onmouseover=\"alert(1)",
         "a\" onmouseover=\"alert(1).html"},
        {"Port#2.md", "Port#2", "Port#2.html"},
        {"50%.md", "50%", "50%.html"},
        {"Quoi?.md", "Quoi?", "Quoi?.html"},
        {"<i>Gras & 'co'.md", "<i>Gras & 'co'", "<i>Gras & 'co'.html"},
        {"Cri\x1b[2J\u009b\x7f.md", "Cri\x1b[2J\u009b\x7f", "Cri\x1b[2J\u009b\x7f.html"},
    };
    // Link targets that reach no page, printed in the red warning.
    const std::vector<std::string> missing = {"Efface\x1b[2J", "Csi\u009b2J", "Suppr\x7f",
                                              "Titre\x1b]0;pris\x07"};
    // Pictures shown through wiki images (with a width, and as the writer writes them) and a
    // figure.
    const std::vector<std::string> pictures = {"Port#2.png", "50%.png", "x onerror=alert(1).png",
                                               "Vue\x1b[2J.png"};

    Campaign campaign;
    std::string campaign_text = "Bienvenue. #lieu\n\n";
    for (const HostileNote& note : notes) {
        campaign_text += "[[" + note.target + "]]\n";
        // Notes written after the campaign note in no particular order: each links back too.
        campaign.note(note.file_name, "Une note. #lieu\n\n[[Une aventure de Vastmoor]]\n");
    }
    for (const std::string& target : missing)
        campaign_text += "[[" + target + "]]\n";
    for (const std::string& picture : pictures) {
        write_file_at_path(campaign.notes + "images/" + picture, "png");
        campaign_text += "![[" + picture + "|300]] ![[" + picture + "]]\n";
    }
    campaign_text += "\n![Le port|400](Port%232.png \"Le port\")\n";
    campaign.note("Une aventure de Vastmoor.md", campaign_text);

    LineConsole console;
    auto result = build_on_one_and_several_threads(campaign, console);
    ASSERT_TRUE(result) << result.error().message;
    const std::string& site = campaign.output;

    EXPECT_EQ(first_control(console.text()), "");
    for (const std::string& target : missing) {
        EXPECT_NE(console.text().find("Fichier non créé : "), std::string::npos);
        EXPECT_EQ(console.text().find(target), std::string::npos) << "raw on the console";
    }

    std::vector<std::string> pages = {"index.html", "tags.html"};
    for (const HostileNote& note : notes)
        pages.push_back(note.page);
    std::set<std::pair<std::string, std::string>> reached;  // (page, the file a link reaches)
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const std::string html = read_whole(site + page);
        for (const StartTag& tag : start_tags(html, "a")) {
            for (const auto& [name, value] : tag.attributes)
                EXPECT_TRUE(name == "href" || name == "class" || name == "title" || name == "id" ||
                            name == "style")
                    << "attribute " << name << "=" << value;
            const auto href = tag.attributes.find("href");
            ASSERT_NE(href, tag.attributes.end());
            if (href->second.starts_with("tags.html#") || href->second.starts_with("#"))
                continue;
            const std::string file = percent_decoded(href->second);
            EXPECT_TRUE(names_in(site).contains(file)) << href->second << " reaches nothing";
            reached.insert({page, file});
        }
        for (const StartTag& tag : start_tags(html, "img")) {
            for (const auto& [name, value] : tag.attributes)
                EXPECT_TRUE(name == "src" || name == "title" || name == "width" || name == "alt")
                    << "attribute " << name << "=" << value;
            const std::string file = percent_decoded(tag.attributes.find("src")->second);
            EXPECT_TRUE(names_in(site).contains(file)) << file << " reaches nothing";
            if (auto title = tag.attributes.find("title"); title != tag.attributes.end()) {
                EXPECT_EQ(title->second, file);
            }
        }
    }
    // Each hostile note: linked from the campaign page and from tags.html, and links back.
    for (const HostileNote& note : notes) {
        EXPECT_TRUE(reached.contains({"index.html", note.page})) << note.page;
        EXPECT_TRUE(reached.contains({"tags.html", note.page})) << note.page;
        EXPECT_TRUE(reached.contains({note.page, "index.html"})) << note.page;
    }

    // Titles show the names as text.
    EXPECT_NE(read_whole(site + notes[0].page)
                  .find("<h1 class=\"post-title\">a&quot; onmouseover=&quot;alert(1)</h1>"),
              std::string::npos);
    EXPECT_NE(read_whole(site + "tags.html").find(">&lt;i&gt;Gras &amp; 'co'</a>"),
              std::string::npos);
}

}  // namespace
}  // namespace skelda::faults
