// The five template texts of the site, byte for byte. One string literal per line keeps
// every blank visible (two script lines end with one).
#include "template/template.hpp"

namespace skelda {

// The whole document: head with the stylesheet and the site icon (a twenty-sided die),
// the content in its container, the preview popover and the script that fills it.
const std::string_view PAGE_TEMPLATE =
    "<!DOCTYPE html>\n"
    "<html lang=\"fr\">\n"
    "        <head>\n"
    "                <meta charset=\"UTF-8\">\n"
    "                <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "                <title>Vastmoor</title>\n"
    "                <link rel=\"stylesheet\" href=\"jdr.css\">\n"
    "                <link rel=\"icon\" type=\"image/svg+xml\" href=\"data:image/svg+xml,"
    "%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20viewBox='0%200%2016%2016"
    "'%3E%3Cpath%20fill='none'%20stroke='%23862e2e'%20stroke-width='1.3'%20"
    "stroke-linejoin='round'%20d='M8%201l6.5%203.75v6.5L8%2015l-6.5-3.75v-6"
    ".5zM8%204.5l3.5%206h-7z'/%3E%3C/svg%3E\">\n"
    "        </head>\n"
    "\n"
    "        <body>\n"
    "                <main class=\"content\">\n"
    "                        <div class=\"container\">\n"
    "                                {{ content }}\n"
    "                        </div>\n"
    "                </main>\n"
    "                <div id=\"preview-popover\" popover>\n"
    "                        <div id=\"popover-title\">Aperçu</div>\n"
    "                        <div id=\"popover-content\">Chargement...</div>\n"
    "                        <button "
    "onclick=\"document.querySelector('#preview-popover').hidePopover();\">Fermer</button>\n"
    "                </div>\n"
    "        </body>\n"
    "        <script>\n"
    "                document.addEventListener('click', async (e) => {\n"
    "                        const targetLink = e.target.closest('.popover-trigger');\n"
    "                        if (targetLink) {\n"
    "                                e.preventDefault();\n"
    "                        } \n"
    "                });\n"
    "                document.addEventListener('mouseover', async (e) => {\n"
    "                        const targetLink = e.target.closest('.popover-trigger');\n"
    "                        if (!targetLink) return;\n"
    "                        const linkText = targetLink.textContent;\n"
    "\n"
    "                        const url = targetLink.getAttribute('href');\n"
    "                        const popover = document.querySelector('#preview-popover');\n"
    "                        const content = document.querySelector('#popover-content');\n"
    "                        const title = document.querySelector('#popover-title');\n"
    "\n"
    "                        title.textContent = linkText;\n"
    "\n"
    "                        // éviter de recharger si c'est déjà le même contenu\n"
    "                        if (popover.matches(':popover-open') && popover.dataset.currentUrl "
    "=== url) return;\n"
    "\n"
    "                        popover.showPopover();\n"
    "                        popover.dataset.currentUrl = url; \n"
    "                        content.innerHTML = \"Chargement...\";\n"
    "\n"
    "                        try {\n"
    "                                const response = await fetch(url);\n"
    "                                const html = await response.text();\n"
    "                                const doc = new DOMParser().parseFromString(html, "
    "'text/html');\n"
    "                                const article = doc.querySelector('article');\n"
    "\n"
    "                                content.innerHTML = article ? article.innerHTML : \"Contenu "
    "indisponible.\";\n"
    "                        } catch (err) {\n"
    "                                content.innerHTML = \"Erreur de chargement.\";\n"
    "                        }\n"
    "                });\n"
    "        </script>\n"
    "</html>\n";

// The post block of one note page; the preview popover shows its article element.
const std::string_view POST_TEMPLATE =
    "<div class=\"post\">\n"
    "        <h1 class=\"post-title\">{{ title }}</h1>\n"
    "        <div class=\"post-line\"></div>\n"
    "        <div class=\"post-info\">\n"
    "                <div class=\"tags\">\n"
    "                        {{ tags }}\n"
    "                </div>\n"
    "                <br />\n"
    "        </div>\n"
    "<ul>\n"
    "</ul>\n"
    "        <article>\n"
    "                <aside class=\"post-toc\">\n"
    "                        {{ toc }}\n"
    "                </aside>\n"
    "                {{ content }}\n"
    "        </article>\n"
    "</div>\n";

// The link of one tag to its section of the tag index page.
const std::string_view TAG_TEMPLATE =
    "<a href=\"tags.html#{{ tag }}\" id=\"{{ tag }}\" class=\"tag\" style=\"--tag-hue: {{ tag-hue "
    "}}\">{{ tag }}</a>\n";

// A picture with its rendered caption.
const std::string_view FIGURE_TEMPLATE =
    "<figure>\n"
    "        <img src=\"{{ url }}\" alt=\"{{ alt }}\" width=\"{{ size }}\">\n"
    "        <figcaption>{{ title }}</figcaption>\n"
    "</figure>\n";

// A footnote reference mark and its side note.
const std::string_view SIDENOTE_TEMPLATE =
    "<sup id=\"fnref:{{ id }}\"><a href=\"#sn-{{ id }}\" class=\"footnote-ref\" "
    "role=\"doc-noteref\">{{ id }}</a></sup>\n"
    "<span class=\"sidenote sidenote-fn\" aria-hidden=\"true\" data-sn=\"{{ id }}\" id=\"sn-{{ id "
    "}}\">{{ definition }}</span>\n";

}  // namespace skelda
