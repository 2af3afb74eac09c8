// The page at three window widths: measured boxes, not pixels, and a screenshot of each
// (with and without the preview popover) for a person to look at.

import path from 'node:path';

import { near, px, sleep } from './common.mjs';

const WIDTHS = [1280, 1000, 800];
const HEIGHT = 900;

const MEASURE = `(() => {
  const box = (element) => {
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  };
  const container = document.querySelector('.container');
  const style = getComputedStyle(container);
  const popover = document.querySelector('#preview-popover');
  return {
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
    inner_width: innerWidth,
    client_width: document.documentElement.clientWidth,
    scroll_width: document.documentElement.scrollWidth,
    container: box(container),
    padding_left: parseFloat(style.paddingLeft),
    padding_right: parseFloat(style.paddingRight),
    article: box(document.querySelector('.post article')),
    text: box(document.querySelector('.post article p')),
    toc: box(document.querySelector('.post aside.post-toc')),
    toc_entries: document.querySelectorAll('.post aside.post-toc li').length,
    // The table of contents' visible text: the union of its links' boxes.
    toc_text: (() => {
      const boxes = [...document.querySelectorAll('.post aside.post-toc a')].map((a) => a.getBoundingClientRect());
      if (!boxes.length) return null;
      return { left: Math.min(...boxes.map((b) => b.left)), right: Math.max(...boxes.map((b) => b.right)),
               top: Math.min(...boxes.map((b) => b.top)), bottom: Math.max(...boxes.map((b) => b.bottom)) };
    })(),
    popover_open: popover.matches(':popover-open'),
    popover: box(popover),
  };
})()`;

export async function check_layout({ page, survey, report, screenshots, label }) {
  const subject = survey.pages.get('index.html');
  if (!report.expect(subject, 'the site has no index.html to lay out')) return;
  const link = subject.triggers[0];
  report.expect(link, 'index.html has no preview link to open the popover with');
  for (const width of WIDTHS) {
    await page.set_viewport(width, HEIGHT);
    await page.goto(subject.url);
    await page.settle();
    const shot = path.join(screenshots, `${label}-${width}.png`);
    await page.screenshot(shot);
    const m = await page.evaluate(MEASURE);
    const at = `at ${width}px`;
    const rem = m.rem;

    if (m.scroll_width > m.client_width) {
      report.note(`${at} index.html scrolls sideways: ${m.scroll_width}px of content in ${m.client_width}px`);
    }
    if (width > 1100) {
      // A 42rem column in the middle, the table of contents in the left margin.
      report.expect(near(m.container.width, 42 * rem),
        `${at} the content column is ${px(m.container.width)} wide, expected 42rem = ${px(42 * rem)}`);
      report.expect(near(m.container.left, (m.client_width - m.container.right)),
        `${at} the content column is not centred (${px(m.container.left)} | ${px(m.client_width - m.container.right)})`);
      if (report.expect(m.toc && m.toc_entries > 0, `${at} index.html has no table of contents to place`)) {
        report.expect(near(m.toc.width, 20 * rem), `${at} the table of contents is ${px(m.toc.width)} wide, expected 20rem`);
        report.expect(m.toc.right <= m.article.left + 1,
          `${at} the table of contents (right edge ${px(m.toc.right)}) runs into the text (left edge ${px(m.article.left)})`);
        report.expect(m.toc_text.left >= 0 && m.toc_text.top >= 0 && m.toc_text.bottom <= HEIGHT,
          `${at} the table of contents' entries (${px(m.toc_text.left)} to ${px(m.toc_text.right)}) are not all in the window`);
        if (m.toc.left < 0) {
          report.note(`${at} the table of contents' box starts ${px(-m.toc.left)} left of the window (its entries are in view)`);
        }
        report.expect(m.toc.top < m.article.top + 4 * rem,
          `${at} the table of contents is not beside the start of the article (top ${px(m.toc.top)} vs ${px(m.article.top)})`);
      }
    } else {
      // The whole width, with 1rem on each side.
      report.expect(near(m.container.left, 0) && near(m.container.width, m.client_width),
        `${at} the content spans ${px(m.container.left)} to ${px(m.container.right)}, expected the full width ${px(m.client_width)}`);
      report.expect(near(m.padding_left, rem) && near(m.padding_right, rem),
        `${at} the content's side padding is ${px(m.padding_left)} / ${px(m.padding_right)}, expected 1rem`);
      report.expect(m.text && near(m.text.left, rem) && near(m.text.right, m.client_width - rem),
        `${at} the text runs from ${px(m.text?.left)} to ${px(m.text?.right)}, expected 1rem from each edge`);
      if (m.toc_text && m.toc_text.right <= 0) {
        report.note(`${at} the table of contents lies outside the window (its entries span ${px(m.toc_text.left)} to ${px(m.toc_text.right)}): a reader cannot see it`);
      } else if (m.toc_text && m.text && m.toc_text.right > m.text.left) {
        report.note(`${at} the table of contents (${px(m.toc_text.left)} to ${px(m.toc_text.right)}) overlaps the text`);
      }
    }

    if (!link) continue;
    const centre = await page.centre_of(
      `[...document.querySelectorAll('a.popover-trigger')].find((a) => a.getAttribute('href') === ${JSON.stringify(link.href)})`,
    );
    await page.mouse_move(centre.x, centre.y);
    await page.wait_until(
      `document.querySelector('#preview-popover').matches(':popover-open') &&
       document.querySelector('#popover-content').textContent !== 'Chargement...'`,
      `the preview of ${link.href} ${at}`,
    );
    await sleep(50);
    await page.settle();
    await page.screenshot(path.join(screenshots, `${label}-${width}-popover.png`));
    const p = (await page.evaluate(MEASURE)).popover;
    if (width > 900) {
      // A panel at the top right, half as wide as what the content column leaves free.
      const expected = (0.98 * m.inner_width - 42 * rem) / 2;
      report.expect(near(p.width, expected),
        `${at} the popover is ${px(p.width)} wide, expected (98vw - 42rem) / 2 = ${px(expected)}`);
      report.expect(near(p.right, m.client_width - 1.25 * rem) && near(p.top, 1.25 * rem),
        `${at} the popover's top right corner is at (${px(p.right)}, ${px(p.top)}), expected 1.25rem from the top and right edges`);
      if (width > 1100) {
        report.expect(p.left >= m.text.right,
          `${at} the popover (from ${px(p.left)}) covers the text column (to ${px(m.text.right)})`);
      } else if (p.left < m.text.right) {
        report.note(`${at} the popover (${px(p.left)} to ${px(p.right)}) covers the right of the text (which ends at ${px(m.text.right)})`);
      }
    } else {
      // 90% of the width, centred, 2rem lower than the top gap.
      report.expect(near(p.width, 0.9 * m.client_width),
        `${at} the popover is ${px(p.width)} wide, expected 90% of ${px(m.client_width)} = ${px(0.9 * m.client_width)}`);
      report.expect(near(p.left, m.client_width - p.right),
        `${at} the popover is not centred (${px(p.left)} | ${px(m.client_width - p.right)})`);
      report.expect(near(p.top, 3.25 * rem), `${at} the popover's top is at ${px(p.top)}, expected 1.25rem + 2rem`);
    }
    if (p.bottom > HEIGHT) {
      report.note(`${at} the preview runs ${px(p.bottom - HEIGHT)} below the window and cannot be scrolled`);
    }
  }
  // The tag index, for a person to look at.
  await page.set_viewport(1280, HEIGHT);
  const tags_page = survey.pages.get('tags.html');
  if (tags_page) {
    await page.goto(tags_page.url);
    await page.screenshot(path.join(screenshots, `${label}-tags-1280.png`));
  }
}
