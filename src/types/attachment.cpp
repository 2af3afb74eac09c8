#include "types/attachment.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "types/path.hpp"

namespace skelda {
namespace {

// The formats Obsidian shows in a note, the PDF documents it opens, and the documents and
// archives a game master hands the players (which Obsidian links for another program).
constexpr std::array<std::string_view, 39> ATTACHMENT_EXTENSIONS = {
    "png",  "jpg", "jpeg", "gif", "bmp",  "svg",  "webp", "avif", "apng", "tif",
    "tiff", "ico", "pdf",  "mp3", "wav",  "m4a",  "ogg",  "flac", "3gp",  "webm",
    "mp4",  "ogv", "mov",  "mkv", "opus", "txt",  "csv",  "rtf",  "doc",  "docx",
    "odt",  "xls", "xlsx", "ods", "ppt",  "pptx", "odp",  "epub", "zip"};

}  // namespace

bool is_attachment(std::string_view path) {
    const std::optional<std::string_view> found = extension(path);
    if (!found || found->empty() || found->size() > 4)
        return false;
    std::string folded(*found);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(ATTACHMENT_EXTENSIONS.begin(), ATTACHMENT_EXTENSIONS.end(), folded) !=
           ATTACHMENT_EXTENSIONS.end();
}

}  // namespace skelda
