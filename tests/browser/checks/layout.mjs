// Every page at five window widths, from a small phone to a desktop: measured boxes, not
// pixels, and screenshots for a person to look at. Nothing may widen the page or leave
// the window; the table of contents sits beside the text or above it; pictures keep the
// width they ask for up to the column's and their proportions; the preview popover stays
// usable with its longest content.

import path from 'node:path';

import { near, point_at_preview, px, sleep } from './common.mjs';

export const WIDTHS = [320, 390, 800, 1000, 1280];
export const HEIGHT = 800;
// Below this width the window is a phone's: its scrollbars float over the page.
export const is_phone = (width) => width < 600;
// Above this width the content column is 42rem wide, with the table of contents beside it.
const WIDE = 1100;

export async function set_width(page, width) {
  await page.set_viewport(width, HEIGHT, { mobile: is_phone(width) });
}

const MEASURE = `(() => {
  const box = (element) => {
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  };
  const union = (boxes) => boxes.length === 0 ? null : {
    left: Math.min(...boxes.map((b) => b.left)), right: Math.max(...boxes.map((b) => b.right)),
    top: Math.min(...boxes.map((b) => b.top)), bottom: Math.max(...boxes.map((b) => b.bottom)) };
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const content_box = (element) => {
    const r = element.getBoundingClientRect();
    const s = getComputedStyle(element);
    const left = r.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
    const right = r.right - parseFloat(s.borderRightWidth) - parseFloat(s.paddingRight);
    return { left, right, width: right - left };
  };
  const scrolls_itself = (element) => {
    const s = getComputedStyle(element);
    return ['auto', 'scroll'].includes(s.overflowX) || ['auto', 'scroll'].includes(s.overflowY) ||
      element.matches('#preview-popover, #preview-popover *');
  };
  const container = document.querySelector('.container');
  const style = getComputedStyle(container);
  const article = document.querySelector('.post article');
  const toc = document.querySelector('.post aside.post-toc');
  const toc_links = toc ? [...toc.querySelectorAll('a')] : [];

  // Every piece of text that lies outside the window, other than inside a box that
  // scrolls by itself (code, tables, the popover).
  const outside = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !shown(element)) continue;
    let inside_scroller = false;
    for (let up = element; up && up !== document.body; up = up.parentElement) {
      if (scrolls_itself(up)) { inside_scroller = true; break; }
    }
    if (inside_scroller) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      if (r.width > 0 && (r.left < -1 || r.right > document.documentElement.clientWidth + 1)) {
        outside.push({ text: node.textContent.trim().slice(0, 40), left: r.left, right: r.right });
        break;
      }
    }
  }

  // Words of the page title cut in two: a word whose characters lie on two lines (the
  // parts of a compound may go to two lines at their hyphen).
  const title = document.querySelector('.post .post-title');
  const broken_words = [];
  if (title && title.firstChild) {
    const text = title.firstChild.textContent;
    for (const match of text.matchAll(/[^\\s\\-‐]+/g)) {
      const range = document.createRange();
      range.setStart(title.firstChild, match.index);
      range.setEnd(title.firstChild, match.index + match[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (tops.size > 1) broken_words.push(match[0]);
    }
  }

  const pictures = [...document.querySelectorAll('.post img')].filter(shown).map((image) => {
    const parent = content_box(image.parentElement);
    return {
      src: image.getAttribute('src'),
      box: box(image),
      natural: { width: image.naturalWidth, height: image.naturalHeight },
      asked: image.getAttribute('width') ? Number(image.getAttribute('width')) : null,
      parent,
      alone: image.parentElement.querySelectorAll(':scope > img').length === 1,
    };
  });
  const wide_blocks = [...document.querySelectorAll('.post article :is(pre, table)')].filter(shown).map((element) => ({
    tag: element.tagName.toLowerCase(),
    box: box(element),
    overflows: element.scrollWidth > element.clientWidth + 1,
    scrolls: ['auto', 'scroll'].includes(getComputedStyle(element).overflowX),
  }));
  const first_heading = article ? article.querySelector('h1, h2, h3, h4, h5, h6') : null;
  const text = article ? [...article.querySelectorAll(':scope > p')].find((p) => p.textContent.trim() !== '' && !p.querySelector('img')) : null;
  return {
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
    inner_width: innerWidth,
    client_width: document.documentElement.clientWidth,
    scroll_width: document.documentElement.scrollWidth,
    container: box(container),
    padding_left: parseFloat(style.paddingLeft),
    padding_right: parseFloat(style.paddingRight),
    article: article ? content_box(article) : null,
    article_top: article ? article.getBoundingClientRect().top : null,
    text: box(text),
    toc: toc && toc_links.length ? box(toc) : null,
    toc_entries: toc_links.length,
    toc_text: union(toc_links.filter(shown).map((a) => a.getBoundingClientRect())),
    first_heading: box(first_heading),
    outside,
    broken_words,
    title: title ? title.textContent : null,
    pictures,
    wide_blocks,
  };
})()`;

function check_page(report, file, width, m) {
  const at = `${file} at ${width}px`;
  const rem = m.rem;
  report.expect(m.scroll_width <= m.inner_width && m.scroll_width <= m.client_width,
    `${at} scrolls sideways: ${m.scroll_width}px of content in a ${m.client_width}px window`);
  for (const piece of m.outside.slice(0, 3)) {
    report.fail(`${at}: the text "${piece.text}" lies outside the window (${px(piece.left)} to ${px(piece.right)})`);
  }
  if (m.broken_words.length) {
    report.fail(`${at}: the title "${m.title}" breaks inside the word(s) ${m.broken_words.join(', ')}`);
  }

  if (width > WIDE) {
    // A 42rem column in the middle.
    report.expect(near(m.container.width, 42 * rem),
      `${at}: the content column is ${px(m.container.width)} wide, expected 42rem = ${px(42 * rem)}`);
    report.expect(near(m.container.left, m.client_width - m.container.right),
      `${at}: the content column is not centred (${px(m.container.left)} | ${px(m.client_width - m.container.right)})`);
  } else {
    // The whole width, with 1rem on each side.
    report.expect(near(m.container.left, 0) && near(m.container.width, m.client_width),
      `${at}: the content spans ${px(m.container.left)} to ${px(m.container.right)}, expected the full width ${px(m.client_width)}`);
    report.expect(near(m.padding_left, rem) && near(m.padding_right, rem),
      `${at}: the content's side padding is ${px(m.padding_left)} / ${px(m.padding_right)}, expected 1rem`);
    if (m.text) {
      report.expect(near(m.text.left, rem) && near(m.text.right, m.client_width - rem),
        `${at}: the text runs from ${px(m.text.left)} to ${px(m.text.right)}, expected 1rem from each edge`);
    }
  }

  if (m.toc) {
    const t = m.toc_text;
    report.expect(t && t.left >= 0 && t.right <= m.client_width && t.top >= 0,
      `${at}: the table of contents' entries (${px(t?.left)} to ${px(t?.right)}, top ${px(t?.top)}) are not in the window`);
    if (width > WIDE) {
      // Beside the text, in the left margin, and no taller than the window.
      report.expect(m.toc.right <= m.article.left + 1,
        `${at}: the table of contents (right edge ${px(m.toc.right)}) runs into the text (left edge ${px(m.article.left)})`);
      report.expect(m.toc.top < m.article_top + 4 * rem,
        `${at}: the table of contents is not beside the start of the article (top ${px(m.toc.top)} vs ${px(m.article_top)})`);
    } else {
      // Above the note's first heading, within the column.
      report.expect(m.toc.left >= m.article.left - 1 && m.toc.right <= m.article.right + 1,
        `${at}: the table of contents (${px(m.toc.left)} to ${px(m.toc.right)}) is not within the column (${px(m.article.left)} to ${px(m.article.right)})`);
      if (m.first_heading) {
        report.expect(m.toc.bottom <= m.first_heading.top + 1,
          `${at}: the table of contents (bottom ${px(m.toc.bottom)}) is not above the first heading (top ${px(m.first_heading.top)})`);
      }
    }
  }

  for (const picture of m.pictures) {
    const where = `${at}: the picture ${picture.src}`;
    const b = picture.box;
    report.expect(b.left >= m.article.left - 1 && b.right <= m.article.right + 1,
      `${where} (${px(b.left)} to ${px(b.right)}) leaves the column (${px(m.article.left)} to ${px(m.article.right)})`);
    if (picture.natural.width > 0 && b.width > 0) {
      const drawn = b.height / b.width;
      const natural = picture.natural.height / picture.natural.width;
      report.expect(Math.abs(drawn - natural) <= 0.02 * natural + 1 / b.width,
        `${where} is drawn ${px(b.width)} x ${px(b.height)}, not in its proportions ${picture.natural.width} x ${picture.natural.height}`);
    }
    if (picture.asked) {
      // The width it asks for, or the room there is when that is less.
      const room = picture.alone ? Math.min(picture.asked, picture.parent.width) : picture.asked;
      report.expect(b.width <= picture.asked + 1 && (!picture.alone || b.width >= room - 1),
        `${where} asks for ${picture.asked}px and is drawn ${px(b.width)} wide (room: ${px(picture.parent.width)})`);
    }
  }

  for (const block of m.wide_blocks) {
    report.expect(block.box.left >= m.article.left - 1 && block.box.right <= m.article.right + 1,
      `${at}: a ${block.tag} (${px(block.box.left)} to ${px(block.box.right)}) leaves the column`);
    report.expect(!block.overflows || block.scrolls, `${at}: a ${block.tag} wider than the column does not scroll`);
  }
}

// Scrolled past the start of the article, the table of contents beside it stays in view:
// wholly inside the window, scrolling by itself when its entries are more than it holds.
const TOC_SCROLLED = `(async () => {
  const toc = document.querySelector('.post aside.post-toc');
  scrollTo(0, scrollY + document.querySelector('.post article').getBoundingClientRect().top + 200);
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const r = toc.getBoundingClientRect();
  const result = { top: r.top, bottom: r.bottom, scrolled_by: scrollY,
                   overflows: toc.scrollHeight > toc.clientHeight + 1,
                   scrolls: ['auto', 'scroll'].includes(getComputedStyle(toc).overflowY) };
  scrollTo(0, 0);
  return result;
})()`;

function check_scrolled_toc(report, file, width, t) {
  const at = `${file} at ${width}px, scrolled down ${px(t.scrolled_by)}`;
  report.expect(t.top >= 0 && t.bottom <= HEIGHT + 1,
    `${at}: the table of contents (${px(t.top)} to ${px(t.bottom)}) is not within the window`);
  report.expect(!t.overflows || t.scrolls, `${at}: the table of contents holds more than it shows and does not scroll`);
}

const POPOVER = `(() => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  };
  const popover = document.querySelector('#preview-popover');
  const content = document.querySelector('#popover-content');
  const button = popover.querySelector('button');
  const b = button.getBoundingClientRect();
  const on_top = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
  return {
    open: popover.matches(':popover-open'),
    popover: box(popover),
    title: box(document.querySelector('#popover-title')),
    button: box(button),
    button_on_top: on_top === button,
    content_scrolls: content.scrollHeight > content.clientHeight + 1,
    content_overflow: getComputedStyle(content).overflowY,
    client_width: document.documentElement.clientWidth,
    inner_width: innerWidth,
    inner_height: innerHeight,
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
  };
})()`;

const within = (b, width, height) => b.left >= -0.5 && b.top >= -0.5 && b.right <= width + 0.5 && b.bottom <= height + 0.5;

function check_popover_box(report, where, width, p) {
  if (!report.expect(p.open, `${where}: the popover did not open`)) return;
  const minimum = Math.min(32 * p.rem, 0.92 * p.inner_width);
  report.expect(p.popover.width >= minimum - 1,
    `${where}: the popover is ${px(p.popover.width)} wide, expected at least min(32rem, 92vw) = ${px(minimum)}`);
  report.expect(within(p.popover, p.client_width, p.inner_height),
    `${where}: the popover (${px(p.popover.left)}, ${px(p.popover.top)}) to (${px(p.popover.right)}, ${px(p.popover.bottom)}) leaves the window`);
  report.expect(within(p.title, p.client_width, p.inner_height), `${where}: the popover's title is not in the window`);
  report.expect(within(p.button, p.client_width, p.inner_height) && p.button_on_top,
    `${where}: the "Fermer" button (${px(p.button.top)} to ${px(p.button.bottom)}) is not in view`);
  if (p.content_scrolls) {
    report.expect(['auto', 'scroll'].includes(p.content_overflow),
      `${where}: the preview is taller than the popover but does not scroll (overflow ${p.content_overflow})`);
  }
  if (width > 900) {
    report.expect(near(p.popover.right, p.client_width - 1.25 * p.rem) && near(p.popover.top, 1.25 * p.rem),
      `${where}: the popover's top right corner is at (${px(p.popover.right)}, ${px(p.popover.top)}), expected 1.25rem from the top and right edges`);
  } else {
    report.expect(near(p.popover.left, p.client_width - p.popover.right),
      `${where}: the popover is not centred (${px(p.popover.left)} | ${px(p.client_width - p.popover.right)})`);
  }
}

// The preview link (and its page) whose target article is the longest of the site.
function longest_preview(survey) {
  let best = null;
  for (const found of survey.pages.values()) {
    for (const trigger of found.triggers) {
      const target = survey.pages.get(decodeURIComponent(new URL(trigger.url).pathname).replace(/^\/+/, ''));
      if (!target?.has_article) continue;
      if (!best || target.article_text.length > best.target.article_text.length) best = { page: found, trigger, target };
    }
  }
  return best;
}

async function open_preview(page, href) {
  await point_at_preview(page, href);
  await sleep(50);
  await page.settle();
}

export async function check_layout({ page, survey, report, screenshots, label }, showcase = []) {
  const longest = longest_preview(survey);
  report.expect(longest, 'no page has a preview link to a page with an article');
  const shots = ['index.html', ...showcase];
  // Each page is loaded once and laid out again at every width, as a window being resized.
  for (const file of survey.files) {
    const found = survey.pages.get(file);
    await set_width(page, WIDTHS[0]);
    await page.goto(found.url);
    for (const width of WIDTHS) {
      await set_width(page, width);
      await page.evaluate('scrollTo(0, 0), new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
      const measured = await page.evaluate(MEASURE);
      check_page(report, file, width, measured);
      if (width > WIDE && measured.toc) check_scrolled_toc(report, file, width, await page.evaluate(TOC_SCROLLED));
      if (shots.includes(file)) {
        const name = file === 'index.html' ? `${label}-${width}.png` : `${label}-${path.parse(file).name}-${width}.png`;
        await page.screenshot(path.join(screenshots, name));
      }
    }
  }

  if (longest) {
    for (const width of WIDTHS) {
      const where = `${longest.page.file} at ${width}px, the preview of ${longest.trigger.href}`;
      await set_width(page, width);
      await page.goto(longest.page.url);
      await open_preview(page, longest.trigger.href);
      await page.screenshot(path.join(screenshots, `${label}-${width}-popover.png`));
      check_popover_box(report, where, width, await page.evaluate(POPOVER));
      // Read to its end, the button is still there.
      await page.evaluate(`(() => { const c = document.querySelector('#popover-content'); c.scrollTop = c.scrollHeight; return true; })()`);
      const scrolled = await page.evaluate(POPOVER);
      report.expect(scrolled.button_on_top && within(scrolled.button, scrolled.client_width, scrolled.inner_height),
        `${where}: scrolled to its end, the "Fermer" button is not in view`);
    }
  }
  // The tag index, for a person to look at.
  await set_width(page, 1280);
  const tags_page = survey.pages.get('tags.html');
  if (tags_page) {
    await page.goto(tags_page.url);
    await page.screenshot(path.join(screenshots, `${label}-tags-1280.png`));
  }
}
