#include "types/attachment.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

TEST(IsAttachment, PicturesDocumentsSoundsAndVideosInAnyCase) {
    for (const char* path :
         {"carte.png", "Assets/Portrait.JPEG", "regles.pdf", "Sons/cloche.mp3", "intro.webm",
          "aide de jeu.docx", "table.ods", "cartes.zip", "lettre.TXT", "a.b.svg"})
        EXPECT_TRUE(is_attachment(path)) << path;
    // Notes, files that may hold text of their own, and names without an extension.
    for (const char* path : {"Grom.md", "plan.canvas", "carte.excalidraw", "page.html",
                             "donnees.json", "png", ".png", "Lieux/carte", "carte.png.md", ""})
        EXPECT_FALSE(is_attachment(path)) << path;
}

}  // namespace
}  // namespace skelda
