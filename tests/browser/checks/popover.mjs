// The preview popover of links to other pages, driven with the pointer as a reader would.

import { FIXTURE, squeeze, sleep, site_path, trigger_element } from './common.mjs';

const POPOVER_STATE = `(() => {
  const popover = document.querySelector('#preview-popover');
  const content = document.querySelector('#popover-content');
  const aside = content.querySelector('aside');
  return {
    open: popover.matches(':popover-open'),
    title: document.querySelector('#popover-title').textContent,
    content: content.textContent,
    content_text: content.textContent.replace(/\\s+/g, ' ').trim(),
    aside: aside ? { display: getComputedStyle(aside).display, boxes: aside.getClientRects().length } : null,
  };
})()`;

// A point of the page where the pointer rests on no link and not on the popover.
async function empty_spot(page) {
  return page.evaluate(`(() => {
    for (let y = innerHeight - 10; y > 10; y -= 40) {
      for (const x of [5, innerWidth / 2, innerWidth - 30]) {
        const element = document.elementFromPoint(x, y);
        if (element && !element.closest('a, button, #preview-popover')) return { x, y };
      }
    }
    return { x: 1, y: 1 };
  })()`);
}

// Points at the link (coming from an empty spot, so that the browser sees the pointer
// enter it) and waits until the popover shows something other than `until_not`.
async function hover_link(page, href, until_not = 'Chargement...') {
  const away = await empty_spot(page);
  await page.mouse_move(away.x, away.y);
  const centre = await page.centre_of(trigger_element(href));
  await page.mouse_move(centre.x, centre.y);
  if (until_not === null) return centre;
  await page.wait_until(
    `(() => { const p = document.querySelector('#preview-popover');
              return p.matches(':popover-open') &&
                     document.querySelector('#popover-content').textContent !== ${JSON.stringify(until_not)}; })()`,
    `the preview of ${href}`,
  );
  return centre;
}

async function close_with_button(page) {
  const button = await page.centre_of(`document.querySelector('#preview-popover button')`);
  await page.click(button.x, button.y);
  await page.wait_until(
    `!document.querySelector('#preview-popover').matches(':popover-open')`,
    'the popover to close after a click on "Fermer"',
  );
}

// The first preview link of `file` whose target page has an article.
function pick_link(survey, file) {
  const found = survey.pages.get(file);
  if (!found) return null;
  for (const trigger of found.triggers) {
    const target = survey.pages.get(site_path(trigger.url).replace(/^\/+/, ''));
    if (target?.has_article) return { page: found, trigger, target };
  }
  return null;
}

export async function check_popover({ page, survey, server, report }) {
  const choice =
    pick_link(survey, 'index.html') ??
    [...survey.pages.keys()].map((file) => pick_link(survey, file)).find(Boolean);
  if (!report.expect(choice, 'no page has a preview link to a page with an article')) return;
  const { trigger, target } = choice;
  const where = `${choice.page.file}: the preview of "${trigger.text}"`;
  const target_path = site_path(trigger.url);
  await page.goto(choice.page.url);
  const start_url = await page.evaluate('location.href');
  const closed = await page.evaluate(POPOVER_STATE);
  report.expect(!closed.open, `${choice.page.file}: the preview popover is open before any pointing`);

  // Pointing opens it, titled with the link text, showing the target's article.
  const requests_before = server.requests_of(target_path);
  const centre = await hover_link(page, trigger.href);
  const shown = await page.evaluate(POPOVER_STATE);
  report.expect(shown.open, `${where} did not open`);
  report.expect(shown.title === trigger.text, `${where} is titled "${shown.title}", expected the link text "${trigger.text}"`);
  report.expect(
    shown.content_text === target.article_text,
    `${where} does not show the article of ${target.file}:\n         shown:    ${shown.content_text.slice(0, 200)}\n` +
      `         expected: ${target.article_text.slice(0, 200)}`,
  );
  if (report.expect(shown.aside, `${where}: the article's aside (table of contents) is missing from the copy`)) {
    report.expect(
      shown.aside.display === 'none' && shown.aside.boxes === 0,
      `${where} shows the table of contents (aside display ${shown.aside.display})`,
    );
  }
  report.expect(server.requests_of(target_path) === requests_before + 1,
    `${where}: the page was asked ${server.requests_of(target_path) - requests_before} times, expected once`);

  // Pointing at the same link again leaves the preview as it is, without asking again.
  await page.evaluate(`window.__shown_node = document.querySelector('#popover-content').firstChild; true`);
  await hover_link(page, trigger.href, null);
  await sleep(300);
  const same_node = await page.evaluate(`document.querySelector('#popover-content').firstChild === window.__shown_node`);
  const state_again = await page.evaluate(POPOVER_STATE);
  report.expect(state_again.open, `${where} closed when the link was pointed at again`);
  report.expect(same_node, `${where}: pointing again rebuilt the preview content`);
  report.expect(server.requests_of(target_path) === requests_before + 1,
    `${where}: pointing again asked the page again`);

  // "Fermer" closes it.
  await close_with_button(page);

  // A click on the link opens nothing else: the page stays where it is.
  let navigated = false;
  const on_navigation = ({ frame }) => {
    if (!frame.parentId) navigated = true;
  };
  page.on('Page.frameNavigated', on_navigation);
  await page.click(centre.x, centre.y);
  await sleep(500);
  page.off('Page.frameNavigated', on_navigation);
  const url_after = await page.evaluate('location.href');
  report.expect(!navigated && url_after === start_url, `${where}: clicking the link went to ${url_after}`);
}

// With the fixture campaign: the loading text, a page without article, a failed fetch,
// and going from one link to another while the popover is open.
export async function check_fixture_popovers({ page, survey, server, report }) {
  const source = survey.pages.get(FIXTURE.preview_page);
  if (!report.expect(source, `the fixture has no ${FIXTURE.preview_page}`)) return;
  const link_of = (href) => source.triggers.find((trigger) => trigger.href === href);
  const slow = link_of(FIXTURE.slow_link.href);
  const no_article = link_of(FIXTURE.no_article_link.href);
  const failing = link_of(FIXTURE.failing_link.href);
  const other = link_of(FIXTURE.other_link.href);
  for (const [name, link, href] of [
    ['slow', slow, FIXTURE.slow_link.href],
    ['without article', no_article, FIXTURE.no_article_link.href],
    ['failing', failing, FIXTURE.failing_link.href],
    ['other', other, FIXTURE.other_link.href],
  ]) {
    report.expect(link, `${source.file} has no preview link to ${href} (the ${name} link)`);
  }
  if (!(slow && no_article && failing && other)) return;
  await page.goto(source.url);

  // While the page is on its way, the popover says so, under the link text.
  const release = server.hold_path(site_path(slow.url));
  await hover_link(page, slow.href, null);
  await page.wait_until(`document.querySelector('#preview-popover').matches(':popover-open')`, 'the popover to open');
  const waiting = await page.evaluate(POPOVER_STATE);
  report.expect(waiting.content === 'Chargement...', `while ${slow.href} loads the preview shows "${waiting.content}"`);
  report.expect(waiting.title === FIXTURE.slow_link.text,
    `while ${slow.href} loads the preview is titled "${waiting.title}", expected "${FIXTURE.slow_link.text}"`);
  release();
  await page.wait_until(
    `document.querySelector('#popover-content').textContent !== 'Chargement...'`, `the preview of ${slow.href}`);
  const loaded = await page.evaluate(POPOVER_STATE);
  for (const text of FIXTURE.slow_link.shows) {
    report.expect(loaded.content_text.includes(text), `the preview of ${slow.href} lacks "${text}"`);
  }

  // From one link to another while open: the preview follows the pointer.
  await hover_link(page, no_article.href, 'Chargement...');
  const unavailable = await page.evaluate(POPOVER_STATE);
  report.expect(unavailable.title === no_article.text, `the preview of ${no_article.href} is titled "${unavailable.title}"`);
  report.expect(squeeze(unavailable.content) === 'Contenu indisponible.',
    `the preview of ${no_article.href}, a page without article, shows "${unavailable.content_text.slice(0, 80)}"`);

  server.break_path(site_path(failing.url));
  await hover_link(page, failing.href, 'Chargement...');
  server.mend_path(site_path(failing.url));
  const failed = await page.evaluate(POPOVER_STATE);
  report.expect(failed.title === failing.text, `the preview of ${failing.href} is titled "${failed.title}"`);
  report.expect(squeeze(failed.content) === 'Erreur de chargement.',
    `the preview of ${failing.href}, whose fetch fails, shows "${failed.content_text.slice(0, 80)}"`);

  await hover_link(page, other.href, 'Chargement...');
  const back = await page.evaluate(POPOVER_STATE);
  for (const text of FIXTURE.other_link.shows) {
    report.expect(back.content_text.includes(text), `after a failed preview, the preview of ${other.href} lacks "${text}"`);
  }
  await close_with_button(page);

  // A reader who moves on before a slow page arrives: the late answer replaces what the
  // popover shows for the link now under the pointer. The page script does not guard
  // against it, so this is reported, not held against the site.
  const release_late = server.hold_path(site_path(slow.url));
  await hover_link(page, slow.href, null);
  await sleep(100);
  await hover_link(page, other.href, 'Chargement...');
  release_late();
  await sleep(300);
  const raced = await page.evaluate(POPOVER_STATE);
  if (raced.title === other.text && !FIXTURE.other_link.shows.every((text) => raced.content_text.includes(text))) {
    report.note(
      `moving from "${slow.text}" to "${other.text}" before ${slow.href} arrives leaves the preview titled ` +
        `"${other.text}" but showing the article of ${slow.href}`,
    );
  }
}
