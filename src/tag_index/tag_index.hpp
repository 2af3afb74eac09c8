// The tag index page "tags.html": every tag of the published notes, each with the list of
// the notes that carry it. The tag links at the head of every note page point into it.
#pragma once

#include <string_view>
#include <vector>

#include "notejdr/note.hpp"
#include "template/template.hpp"
#include "types/error.hpp"

namespace skelda {

// TagMap (from the template module, whose render_tag_index renders it): tags ordered by their UTF-8
// bytes, each with its index entries (page title, note path) in the order of addition.

// Gathers the tags of `published_notes`, in list order: a note stands under a tag once for
// every time it carries it. Reads only each note's path, file name and tags, so notes
// whose content was already released are fine.
TagMap build_tag_map(const std::vector<Note>& published_notes);

// Renders the tag index of `tags` and writes it to "tags.html" in `output_dir`, replacing
// an earlier one whole (through a temporary file renamed over it). Returns the operating
// system's error of the write. A note whose file name is not valid UTF-8 is linked under
// that name with U+FFFD in place of the invalid bytes.
Result<void> write_tags_page(const TagMap& tags, std::string_view output_dir);

// The tag index of a build that publishes one note at a time: a note's line is written when
// the note is added, so that the page at the end only puts the lines together.
class TagIndex {
  public:
    // Adds the published note `note` after the notes added before it, as build_tag_map does.
    void add(const Note& note);

    // Writes "tags.html" as write_tags_page writes the tag map of the notes added.
    Result<void> write(std::string_view output_dir) const;

  private:
    TagLines lines_;
};

}  // namespace skelda
