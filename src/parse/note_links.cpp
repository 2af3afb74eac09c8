/*
 * Turns what a note writes as a link into what its page needs: an href, an opening tag, a shown
 * text, or the decoded name of a note for the caller to look up. The target functions work on the
 * address alone and return nothing when it is not of their kind, so a caller can try them in turn.
 * Links to resolved notes and links to copied attachments take separate paths, and neither keeps
 * the folder.
 */
#include "parse/note_links.hpp"

#include <algorithm>

#include "markdown/parser.hpp"
#include "parse/notes_style.hpp"
#include "site/html_addresses.hpp"
#include "site/page_names.hpp"
#include "template/html_names.hpp"
#include "template/template.hpp"
#include "types/attachment.hpp"
#include "types/path.hpp"
#include "types/percent_escapes.hpp"

namespace skelda {
namespace {

// The id the page gives the heading or block that `fragment` names: its last part after a
// "#" (a heading below headings), as a heading's id, or "^id" as it stands.
std::string anchor_of(std::string_view fragment) {
    const std::size_t last = fragment.rfind('#');
    const std::string_view part =
        last == std::string_view::npos ? fragment : fragment.substr(last + 1);
    if (!part.empty() && part.front() == '^')
        return std::string(part);
    return heading_id(heading_text_of(part, markdown_options(NotesStyle::Obsidian)));
}

// Needs a character before the extension, so ".md" alone is refused, and compares case exactly, so
// "a.MD" is too.
bool ends_with_note_extension(std::string_view path) {
    return path.size() > 3 && path.substr(path.size() - 3) == ".md";
}

}  // namespace

namespace {

constexpr std::string_view POPOVER_OPENING = "<a href=\"";
constexpr std::string_view POPOVER_MIDDLE = "\" class=\"popover-trigger\" title=\"";

void append_note_link_href(std::string& href, const LinkedNote& linked,
                           std::string_view page_note_path) {
    const bool same_note = linked.note_path == page_note_path;
    // The page is left out only when an anchor follows, so the href is not empty: on Brume's own
    // page "[[Brume]]" gives "Brume.html" and "[[Brume#^id]]" gives "#^id".
    if (!same_note || linked.fragment.empty())
        append_name_href(href, page_href(linked.page_name));
    if (!linked.fragment.empty()) {
        href += '#';
        append_name_href(href, anchor_of(linked.fragment));
    }
}

}  // namespace

std::string note_link_href(const LinkedNote& linked, std::string_view page_note_path) {
    std::string href;
    append_note_link_href(href, linked, page_note_path);
    return href;
}

std::string popover_link_opening(std::string_view href, std::string_view title) {
    std::string html;
    // The 2 is for the closing quote and bracket. Escaping can lengthen the title, and the string
    // then grows past this size.
    html.reserve(POPOVER_OPENING.size() + href.size() + POPOVER_MIDDLE.size() + title.size() + 2);
    html += POPOVER_OPENING;
    html += href;
    html += POPOVER_MIDDLE;
    append_name_text(html, title);
    html += "\">";
    return html;
}

void append_note_link_opening(std::string& html, const LinkedNote& linked,
                              std::string_view page_note_path, std::string_view title) {
    html += POPOVER_OPENING;
    append_note_link_href(html, linked, page_note_path);
    html += POPOVER_MIDDLE;
    append_name_text(html, title);
    html += "\">";
}

std::string heading_text_of(std::string_view heading, MarkdownOptions options) {
    // Cheap for the most common headings: words, blanks and punctuation that the parser
    // leaves as they are.
    if (heading.find_first_of("'\"*_`=~[]<>&\\.-^$%!{") == std::string_view::npos)
        return std::string(heading);
    // The prefix makes the parser read the words as a heading, so that a leading "1." or "+" does
    // not start a list. A character that the parser newly treats as markup must also join the list
    // above, or headings holding it skip this step and their anchors no longer match.
    const std::string line = "## " + std::string(heading);
    MarkdownParser events = parse_markdown(line, options);
    std::string text;
    for (MdEvent event; events.next(event);) {
        if (event.kind == EventKind::Text)
            text += event.text;
    }
    return text;
}

std::string wiki_link_shown_text(std::string_view target) {
    // "#^id" loses two characters and "#Titre" one; a lone "#" leaves an empty text.
    if (!target.empty() && target.front() == '#')
        target.remove_prefix(target.size() > 1 && target[1] == '^' ? 2 : 1);
    std::string shown;
    // Each "#" grows from one character to three, so 8 spare bytes cover four of them.
    shown.reserve(target.size() + 8);
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '#') {
            shown += target[i];
            continue;
        }
        shown += " > ";
        if (i + 1 < target.size() && target[i + 1] == '^')
            ++i;  // a block's id shows without its caret
    }
    return shown;
}

std::optional<std::string> note_file_target(std::string_view target) {
    if (is_absolute_address(target))
        return std::nullopt;
    const std::size_t hash = target.find('#');
    const std::string_view path = target.substr(0, hash);
    // The extension is tested on the decoded path, so "a%2Emd" counts as a note file. A query
    // stays in the path, which is why "a.md?x=1" is refused.
    std::string decoded = percent_decoded(path);
    if (!ends_with_note_extension(decoded))
        return std::nullopt;
    // An empty fragment keeps its sign: "../a.md#" comes back unchanged.
    if (hash != std::string_view::npos) {
        decoded += '#';
        decoded += percent_decoded(target.substr(hash + 1));
    }
    return decoded;
}

std::optional<std::string> extensionless_note_target(std::string_view target) {
    if (is_absolute_address(target) || target.empty() || target.front() == '#' ||
        target.front() == '?')
        return std::nullopt;
    const std::size_t hash = target.find('#');
    const std::string_view path = target.substr(0, hash);
    // Only the part before the "#" is searched, so a heading may hold a question mark: "Note#Qui?"
    // is accepted, "Note?x" is not. A final slash leaves no note name.
    if (path.find('?') != std::string_view::npos || path.ends_with('/'))
        return std::nullopt;
    const std::optional<std::string_view> name = last_path_component(path);
    if (!name || name->find('.') != std::string_view::npos)
        return std::nullopt;
    std::string decoded = percent_decoded(path);
    if (hash != std::string_view::npos) {
        decoded += '#';
        decoded += percent_decoded(target.substr(hash + 1));
    }
    return decoded;
}

std::optional<std::string> attachment_address(std::string_view target,
                                              const AttachmentNames* copied) {
    if (is_absolute_address(target))
        return std::nullopt;
    // Without a fragment or query the search gives npos; the clamp makes it the size, so that
    // substr(end) below is empty instead of throwing.
    const std::size_t end = std::min(target.find_first_of("#?"), target.size());
    const std::string_view path = target.substr(0, end);
    const std::size_t slash = path.rfind('/');
    const std::string_view written_name =
        slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Decoded only to recognise the file and look up its copy; the address returned at the end
    // keeps the escapes as written.
    const std::string name = percent_decoded(written_name);
    if (!is_attachment(name))
        return std::nullopt;
    if (copied != nullptr) {
        // A copy with exactly this name needs no new spelling and falls through to the folder
        // test. Otherwise "../img/CARTE.PNG#x" with the copy "Carte.png" becomes "Carte.png#x",
        // the name escaped anew and the rest kept as written.
        if (const std::optional<std::string_view> found = copied->find(name);
            found && *found != name) {
            std::string address;
            append_name_href(address, *found);
            address += target.substr(end);
            return address;
        }
    }
    // Without a folder the address already fits the flat copy, and nothing tells the caller to
    // leave it.
    if (slash == std::string_view::npos)
        return std::nullopt;
    return std::string(target.substr(slash + 1));
}

std::optional<std::string> html_with_attachment_addresses(std::string_view html,
                                                          const AttachmentNames* copied) {
    std::optional<std::string> changed;
    // Values must come in ascending order, since each step copies from here to the next value. In
    // `<img src="Assets/carte.png" width="200">` the value spans 10 to 26: the first 10 characters
    // are copied, then "carte.png", and the rest from 26 follows after the loop.
    std::size_t kept = 0;  // the end of what `changed` holds of `html`
    for_each_address(html, [&](const AddressValue& at) {
        // Skips a value without quotes, and one that runs to the end of the piece and so has no
        // closing quote.
        if (at.quote == 0 || at.end == html.size())
            return;
        const std::optional<std::string> address =
            attachment_address(html.substr(at.begin, at.end - at.begin), copied);
        if (!address)
            return;
        // Created at the first replacement, so HTML that needs none is not copied and the result
        // stays empty.
        if (!changed)
            changed.emplace();
        changed->append(html.substr(kept, at.begin - kept));
        changed->append(*address);
        kept = at.end;
    });
    if (changed)
        changed->append(html.substr(kept));
    return changed;
}

// The result is a view into `html`, still percent-encoded, and must not outlive the text it points
// into.
std::optional<std::string_view> bracketed_note_file(std::string_view html) {
    if (!html.empty() && html.back() == '\n')
        html.remove_suffix(1);
    // The size test comes first because front and back need a character, and because size minus 2
    // would wrap around for a lone bracket.
    if (html.size() < 2 || html.front() != '<' || html.back() != '>')
        return std::nullopt;
    const std::string_view address = html.substr(1, html.size() - 2);
    // Refusing quotes and "=" keeps real tags with attributes out, such as `<b c.md='x'>`.
    // note_file_target serves only as a test here; its decoded result is dropped.
    if (address.empty() || address.front() == ' ' || address.back() == ' ' ||
        address.find_first_of("<>\"'=\n") != std::string_view::npos || !note_file_target(address))
        return std::nullopt;
    return address;
}

}  // namespace skelda
