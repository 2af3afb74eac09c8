// Which note `![[name]]` embeds: the build knows its notes, a page rendering asks it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "site/note_index.hpp"

namespace skelda {

// A published note another note may embed: where its text lies, and its page.
struct EmbeddableNote {
    std::string path;       // the note file, read when it is embedded
    std::string page_name;  // its page file name in the output directory
};

class EmbedFinder {
  public:
    virtual ~EmbedFinder() = default;
    // The published note that `name` (an embed's target without its "#" part) names, seen
    // from the note at `from_path`; nothing when no published note has that name (a game
    // master's note, an unpublished or a missing one). Called from several threads at once.
    virtual std::optional<EmbeddableNote> find(std::string_view name,
                                               std::string_view from_path) const = 0;
};

// The embeds' notes as a vault's index of its published notes names them.
class IndexedEmbeds final : public EmbedFinder {
  public:
    // `index` must outlive the finder.
    explicit IndexedEmbeds(const NoteIndex& index) : index_(index) {}
    std::optional<EmbeddableNote> find(std::string_view name,
                                       std::string_view from_path) const override {
        const std::optional<LinkedNote> linked = index_.resolve(name, from_path);
        if (!linked)
            return std::nullopt;
        return EmbeddableNote{std::string(linked->note_path), std::string(linked->page_name)};
    }

  private:
    const NoteIndex& index_;
};

}  // namespace skelda
