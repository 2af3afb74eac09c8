#include "site/linked_attachments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skelda {
namespace {

struct LinkedCase {
    const char* html;
    std::vector<std::string> names;
};

TEST(LinkedAttachments, ReadsTheSitesOwnAddressesOfPicturesAndDocuments) {
    const LinkedCase cases[] = {
        // Quoted either way or not at all, as the page's writers write them.
        {R"(<img src="Grom portrait.png" alt="x" />)", {"Grom portrait.png"}},
        {R"(<a href='regles.pdf'>r</a>)", {"regles.pdf"}},
        {R"(<img src=carte.png width=300>)", {"carte.png"}},
        {"<img\n  src=\"ligne.png\"\talt=\"x\">", {"ligne.png"}},
        // Percent escapes and character references are the file's name written out.
        {R"(<img src="Carte%20du%20port.png">)", {"Carte du port.png"}},
        {R"(<a href="Tom &amp; Jerry.pdf">)", {"Tom & Jerry.pdf"}},
        {R"(<a href="L&#39;île%C3%A9.PNG">)", {"L'îleé.PNG"}},
        // A path, a query and a fragment: the file name alone.
        {R"(<a href="Docs/regles.pdf#page=3">)", {"regles.pdf"}},
        {R"(<img src="x.png?v=2">)", {"x.png"}},
        // Once each, in the order met.
        {R"(<img src="a.png"><a href="b.pdf"></a><img src="a.png"><img src="c.jpg">)",
         {"a.png", "b.pdf", "c.jpg"}},
        // Elsewhere than the site's folder, or not a file of the site.
        {R"(<img src="https://example.org/a.png"><a href="//cdn/b.pdf">)", {}},
        {R"(<a href="/root.png"><a href="#note.png"><a href="mailto:a@b.pdf">)", {}},
        {R"(<a href="Port.html"><link href="style.css"><a href="Plan.canvas">)", {}},
        {R"(<img src=""><p>src="texte.png" dans le texte</p>)", {}},
        // The page's text, where a code block shows markup escaped.
        {R"(<p>un src=plan.png ici</p><pre><code>&lt;img src=plan.png&gt;</code></pre>)", {}},
        // An attribute cut short by the end of the text.
        {R"(<img src="fin.png)", {"fin.png"}},
    };
    for (const LinkedCase& c : cases)
        EXPECT_EQ(linked_attachments(c.html), c.names) << c.html;
}

}  // namespace
}  // namespace skelda
