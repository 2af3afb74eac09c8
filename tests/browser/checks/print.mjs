// On paper: black text on white, no preview popover and no table of contents, pictures
// within the page, and no page break inside a figure or right after a heading.

import path from 'node:path';

import { point_at_preview, px, sleep } from './common.mjs';
import { set_width } from './layout.mjs';

const READ_PRINT = `(() => {
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const not_black = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !shown(element)) continue;
    const colour = getComputedStyle(element).color;
    if (colour !== 'rgb(0, 0, 0)') not_black.push(element.tagName.toLowerCase() + ' "' + node.textContent.trim().slice(0, 30) + '" ' + colour);
  }
  const container = document.querySelector('.container').getBoundingClientRect();
  return {
    background: getComputedStyle(document.body).backgroundColor,
    not_black,
    popover_open: document.querySelector('#preview-popover').matches(':popover-open'),
    popover_shown: shown(document.querySelector('#preview-popover')),
    toc_shown: [...document.querySelectorAll('.post-toc')].some(shown),
    pictures: [...document.images].filter(shown).map((image) => ({
      src: image.getAttribute('src'), left: image.getBoundingClientRect().left, right: image.getBoundingClientRect().right })),
    container: { left: container.left, right: container.right },
    unbroken: [...document.querySelectorAll('figure, h1, h2, h3, h4, h5, h6')].map((element) => ({
      tag: element.tagName.toLowerCase(),
      inside: getComputedStyle(element).breakInside,
      after: getComputedStyle(element).breakAfter })),
  };
})()`;

export async function check_print({ page, survey, report, screenshots, label }, showcase = []) {
  await set_width(page, 800);
  for (const file of ['index.html', ...showcase]) {
    const found = survey.pages.get(file);
    if (!report.expect(found, `no ${file} to print`)) continue;
    await page.emulate_media({ media: 'screen' });
    await page.goto(found.url);
    // A reader who prints with a preview open.
    const trigger = found.triggers[0];
    if (trigger) {
      await point_at_preview(page, trigger.href, 'the popover to open');
      await sleep(50);
    }
    // In the dark scheme, so that paper does not inherit the dark palette.
    await page.emulate_media({ media: 'print', scheme: 'dark' });
    await page.settle();
    const m = await page.evaluate(READ_PRINT);
    const at = `${file} printed`;
    report.expect(m.background === 'rgb(255, 255, 255)', `${at}: the page's background is ${m.background}, not white`);
    for (const text of m.not_black.slice(0, 5)) report.fail(`${at}: text not in black: ${text}`);
    report.expect(!trigger || m.popover_open, `${at}: the preview did not open before printing`);
    report.expect(!m.popover_shown, `${at}: the preview popover is printed`);
    report.expect(!m.toc_shown, `${at}: the table of contents is printed`);
    for (const picture of m.pictures) {
      report.expect(picture.left >= m.container.left - 1 && picture.right <= m.container.right + 1,
        `${at}: the picture ${picture.src} (${px(picture.left)} to ${px(picture.right)}) leaves the page (${px(m.container.left)} to ${px(m.container.right)})`);
    }
    for (const element of m.unbroken) {
      if (element.tag === 'figure') {
        report.expect(element.inside === 'avoid', `${at}: a page break may fall inside a figure (break-inside ${element.inside})`);
      } else {
        report.expect(element.inside === 'avoid' && element.after === 'avoid',
          `${at}: a page break may fall inside or right after a ${element.tag} (${element.inside}, ${element.after})`);
      }
    }
    if (file === 'index.html') {
      await page.evaluate('scrollTo(0, 0), true');
      await page.screenshot(path.join(screenshots, `${label}-print-800.png`));
    }
  }
  await page.emulate_media({ media: 'screen' });
}
