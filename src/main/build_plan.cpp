#include "main/build_plan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "main/build.hpp"
#include "notejdr/note.hpp"
#include "notejdr/post.hpp"
#include "site/page_names.hpp"
#include "types/walk.hpp"

namespace skelda {
namespace {

// Whether the campaign page lies in the output directory before the build writes any page.
bool campaign_page_left(const std::string& output_dir,
                        const std::optional<std::vector<std::string>>& listed) {
    if (listed)
        return std::find(listed->begin(), listed->end(), CAMPAIGN_PAGE_NAME) != listed->end();
    struct stat info {};
    return ::stat((output_dir + std::string(CAMPAIGN_PAGE_NAME)).c_str(), &info) == 0;
}

// Marks the published notes whose page a later step of the build replaces.
void mark_replaced_pages(BuildPlan& plan) {
    std::unordered_set<std::string> written_later;
    if (plan.reaches_the_end) {
        written_later.emplace(INDEX_PAGE_NAME);
        written_later.emplace(TAGS_PAGE_NAME);
    }
    for (auto note = plan.notes.rbegin(); note != plan.notes.rend(); ++note) {
        if (!note->published)
            continue;
        note->replaced_later = !written_later.insert(note->page_name).second;
    }
}

}  // namespace

std::vector<std::string> BuildPlan::written_pages() const {
    std::vector<std::string> pages;
    for (const PlannedNote& note : notes) {
        if (note.published)
            pages.push_back(note.page_name);
    }
    if (reaches_the_end) {
        pages.emplace_back(INDEX_PAGE_NAME);
        pages.emplace_back(TAGS_PAGE_NAME);
    }
    return pages;
}

BuildPlan plan_build(const std::string& notes_root, const std::string& output_dir,
                     const std::optional<std::vector<std::string>>& listed,
                     const TagPattern& tag_pattern) {
    BuildPlan plan;
    bool campaign_published = false;
    Walk walk(notes_root);
    while (auto item = walk.next()) {
        if (item->is_error())
            continue;
        if (!is_note_candidate(item->path)) {
            walk.skip_directory();
            continue;
        }
        if (item->type != FileType::regular)
            continue;
        auto note = read_note(item->path);
        if (!note) {
            plan.unreadable = std::move(note.error());
            break;
        }
        PlannedNote planned{std::move(note->path), page_file_name(item->path), false, false};
        planned.published = !is_for_game_master(note->content, tag_pattern);
        campaign_published =
            campaign_published || (planned.published && planned.page_name == CAMPAIGN_PAGE_NAME);
        plan.notes.push_back(std::move(planned));
    }
    plan.reaches_the_end =
        !plan.unreadable && (campaign_published || campaign_page_left(output_dir, listed));
    mark_replaced_pages(plan);
    return plan;
}

}  // namespace skelda
