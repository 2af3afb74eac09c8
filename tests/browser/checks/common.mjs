// Helpers shared by the checks.

// The hue of a tag as the site computes it: h := h * 31 + code point over the whole tag,
// "#" included, on 32 unsigned bits; the hue is h modulo 360. Kept as a self-contained
// function so that it can also be sent into the page.
export function tag_hue(tag) {
  let h = 0;
  for (const character of tag) h = (Math.imul(h, 31) + character.codePointAt(0)) >>> 0;
  return h % 360;
}

export const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Two lengths in CSS pixels agree when they differ by less than one device pixel.
export const near = (a, b, tolerance = 1) => Math.abs(a - b) <= tolerance;

export const px = (value) => `${Math.round(value * 10) / 10}px`;

// The expression of the preview link to `href` on the page.
export const trigger_element = (href) =>
  `[...document.querySelectorAll('a.popover-trigger')].find((a) => a.getAttribute('href') === ${JSON.stringify(href)})`;

// Points at the preview link to `href` and waits until the popover is open and shows more
// than its loading text; `what` names the wait if it times out. Returns the point.
export async function point_at_preview(page, href, what = `the preview of ${href}`) {
  const centre = await page.centre_of(trigger_element(href));
  await page.mouse_move(centre.x, centre.y);
  await page.wait_until(
    `document.querySelector('#preview-popover').matches(':popover-open') &&
     document.querySelector('#popover-content').textContent !== 'Chargement...'`,
    what,
  );
  return centre;
}

// The decoded path of a site URL ("/Taverne du Pendu.html"), without query or fragment.
export function site_path(url) {
  return decodeURIComponent(new URL(url).pathname);
}

// The notes of tests/browser/fixture and what the checks expect of them.
export const FIXTURE = {
  // Pages that must exist, and one note for the game master only that must not.
  // Chroniques.html has a table of contents taller than the window.
  pages: ['index.html', 'Grom.html', 'Taverne du Pendu.html', 'Archives.html', 'Grimoire.html', 'Chroniques.html', 'tags.html'],
  absent_pages: ['Secret du MJ.html', 'Une aventure de Vastmoor.html'],
  // Text that only the game master may read: a #MJ note and the tail after {HIDE}.
  private_text: ['ancien espion', 'trésor caché sous le comptoir'],
  // Hues given for these tags by the definition of the hue, against our own tag_hue.
  known_hues: { '#MJ': 96, '#Lieu': 104, '#personnage': 81, '#été': 347 },
  // The campaign page's preview links.
  preview_page: 'index.html',
  slow_link: { href: 'Grom.html', text: 'le tavernier', shows: ['Apparence', 'Grom est un demi-orc massif'] },
  no_article_link: { href: 'tags.html' },
  failing_link: { href: 'Archives.html' },
  other_link: { href: 'Taverne du Pendu.html', shows: ['La taverne sent le houblon'] },
  // A note that tries the layout: a long word, a long code line, a wide table, pictures
  // that ask for a width, a picture with its caption, and the five kinds of alert.
  showcase: 'Grimoire.html',
};
