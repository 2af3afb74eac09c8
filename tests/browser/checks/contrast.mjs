// Readable in both colour schemes: every piece of text against what lies behind it, from
// the colours the browser renders, at WCAG AA (4.5:1), tag chips of every hue, the titles
// of the alerts, the bars of the alerts and callouts; links that show without their colour;
// keyboard focus that shows.

import path from 'node:path';

import { point_at_preview, sleep } from './common.mjs';
import { set_width } from './layout.mjs';

const TEXT_RATIO = 4.5;
// A focus outline is not text: it needs 3:1 against what surrounds it.
const OUTLINE_RATIO = 3;

// Colour arithmetic run in the page: any CSS colour to RGBA through a one-pixel canvas,
// alpha compositing, and the WCAG contrast ratio.
const COLOUR_HELPERS = `
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 1;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  const rgba = (css) => {
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = 'rgba(0, 0, 0, 0)';
    ctx.fillStyle = css;
    ctx.fillRect(0, 0, 1, 1);
    const d = ctx.getImageData(0, 0, 1, 1).data;
    return [d[0], d[1], d[2], d[3] / 255];
  };
  const over = (top, bottom) => {
    const a = top[3] + bottom[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    return [0, 1, 2].map((i) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a).concat(a);
  };
  // What lies behind an element's text: its background and its ancestors', down to the
  // first opaque one (a white canvas when none is).
  const background_of = (element) => {
    const layers = [];
    for (let e = element; e; e = e.parentElement) {
      const layer = rgba(getComputedStyle(e).backgroundColor);
      layers.push(layer);
      if (layer[3] === 1) break;
    }
    return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255, 1]);
  };
  const luminance = ([r, g, b]) => {
    const linear = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const ratio = (fg, bg) => {
    const seen = over(fg, bg);
    const [hi, lo] = [luminance(seen), luminance(bg)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const css = (c) => 'rgb(' + c.slice(0, 3).map(Math.round).join(', ') + ')';
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
`;

// Every element that shows text, with its text colour against its background; the alerts'
// title lines; the links and whether they show without their colour.
const READ_COLOURS = `(() => {
  ${COLOUR_HELPERS}
  const texts = [];
  const seen = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || seen.has(element) || !shown(element)) continue;
    seen.add(element);
    const bg = background_of(element);
    const fg = rgba(getComputedStyle(element).color);
    texts.push({ text: node.textContent.trim().slice(0, 40), tag: element.tagName.toLowerCase(),
                 fg: css(fg), bg: css(bg), ratio: ratio(fg, bg) });
  }
  const alerts = [...document.querySelectorAll('blockquote[class^="markdown-alert-"]')].filter(shown).map((quote) => {
    const before = getComputedStyle(quote, '::before');
    const bg = background_of(quote);
    const fg = rgba(before.color);
    return { kind: quote.className, title: before.content, display: before.display,
             fg: css(fg), bg: css(bg), ratio: ratio(fg, bg), bar_colour: css(rgba(getComputedStyle(quote).borderLeftColor)),
             bar: getComputedStyle(quote).borderLeftStyle + ' ' + getComputedStyle(quote).borderLeftWidth,
             bar_ratio: ratio(rgba(getComputedStyle(quote).borderLeftColor), bg) };
  });
  const callouts = [...document.querySelectorAll('.callout')].filter(shown).map((callout) => {
    const title = callout.querySelector(':scope > .callout-title');
    const bg = background_of(callout.parentElement);
    const bar = rgba(getComputedStyle(callout).borderLeftColor);
    return { type: callout.dataset.callout, title: title ? title.textContent.trim().slice(0, 40) : null,
             title_colour: title ? css(rgba(getComputedStyle(title).color)) : null, bar_colour: css(bar),
             bar: getComputedStyle(callout).borderLeftStyle + ' ' + getComputedStyle(callout).borderLeftWidth,
             bar_ratio: ratio(bar, bg) };
  });
  const links = [...document.querySelectorAll('a[href]:not(.tag)')].filter(shown).map((a) => {
    const style = getComputedStyle(a);
    const around = getComputedStyle(a.parentElement);
    return { text: a.textContent.trim().slice(0, 40),
             underlined: style.textDecorationLine.includes('underline'),
             bolder: Number(style.fontWeight) >= 600 && Number(around.fontWeight) < 600 };
  });
  const page_background = background_of(document.body);
  return { texts, alerts, callouts, links, page_background: css(page_background), page_luminance: luminance(page_background) };
})()`;

// Tag chips of every hue, added to the page where its chips are, measured and removed.
const READ_HUES = `(() => {
  ${COLOUR_HELPERS}
  const home = document.querySelector('.post-info .tags, #tagpage') ?? document.body;
  const box = document.createElement('div');
  for (let hue = 0; hue < 360; hue++) {
    const chip = document.createElement('a');
    chip.className = 'tag';
    chip.href = '#';
    chip.style.setProperty('--tag-hue', String(hue));
    chip.textContent = '#teinte' + hue;
    box.append(chip);
  }
  home.append(box);
  const low = [];
  let worst = Infinity;
  for (const chip of box.children) {
    const fg = rgba(getComputedStyle(chip).color);
    const bg = background_of(chip);
    const r = ratio(fg, bg);
    worst = Math.min(worst, r);
    if (r < ${TEXT_RATIO}) low.push({ hue: chip.style.getPropertyValue('--tag-hue'), fg: css(fg), bg: css(bg), ratio: r });
  }
  box.remove();
  return { worst, low };
})()`;

// The focused element: whether it shows as focused, and its outline against what is around.
const READ_FOCUS = `(() => {
  ${COLOUR_HELPERS}
  const element = document.activeElement;
  if (!element || element === document.body) return null;
  const style = getComputedStyle(element);
  const around = background_of(element.parentElement);
  return {
    what: element.tagName.toLowerCase() + (element.className ? '.' + element.className : '') +
          ' "' + element.textContent.trim().slice(0, 30) + '"',
    focus_visible: element.matches(':focus-visible'),
    outline: style.outlineStyle + ' ' + style.outlineWidth,
    outline_width: parseFloat(style.outlineWidth),
    outline_style: style.outlineStyle,
    ratio: ratio(rgba(style.outlineColor), around),
  };
})()`;

function check_colours(report, where, found) {
  const low = found.texts.filter((t) => t.ratio < TEXT_RATIO);
  for (const t of low.slice(0, 5)) {
    report.fail(`${where}: the ${t.tag} "${t.text}" is ${t.fg} on ${t.bg}, contrast ${t.ratio.toFixed(2)}:1 < ${TEXT_RATIO}:1`);
  }
  if (low.length > 5) report.fail(`${where}: and ${low.length - 5} more pieces of text below ${TEXT_RATIO}:1`);
  for (const alert of found.alerts) {
    report.expect(alert.display === 'block' && alert.title !== 'none' && alert.title !== 'normal',
      `${where}: the ${alert.kind} alert has no title line (${alert.title}, ${alert.display})`);
    report.expect(alert.ratio >= TEXT_RATIO,
      `${where}: the title of the ${alert.kind} alert is ${alert.fg} on ${alert.bg}, contrast ${alert.ratio.toFixed(2)}:1`);
    report.expect(alert.bar.startsWith('solid') && alert.bar_ratio >= OUTLINE_RATIO,
      `${where}: the ${alert.kind} alert has no visible coloured bar (${alert.bar}, contrast ${alert.bar_ratio.toFixed(2)}:1)`);
  }
  // Each kind its own colour, the same for its bar and its title.
  const colours = new Map(found.alerts.map((alert) => [alert.kind, alert.bar_colour]));
  report.expect(new Set(colours.values()).size === colours.size,
    `${where}: alerts of different kinds share a colour: ${[...colours].map(([kind, colour]) => `${kind} ${colour}`).join(', ')}`);
  for (const alert of found.alerts) {
    report.expect(alert.fg === alert.bar_colour,
      `${where}: the ${alert.kind} alert's title is ${alert.fg} and its bar ${alert.bar_colour}`);
  }
  // Callouts: a bar that shows, in the colour of the title line.
  for (const callout of found.callouts) {
    report.expect(callout.title !== null && callout.title !== '',
      `${where}: the ${callout.type} callout has no title line`);
    report.expect(callout.bar.startsWith('solid') && callout.bar_ratio >= OUTLINE_RATIO,
      `${where}: the ${callout.type} callout has no visible coloured bar (${callout.bar}, contrast ${callout.bar_ratio.toFixed(2)}:1)`);
    report.expect(callout.title_colour === callout.bar_colour,
      `${where}: the ${callout.type} callout's title is ${callout.title_colour} and its bar ${callout.bar_colour}`);
  }
  for (const link of found.links) {
    report.expect(link.underlined || link.bolder,
      `${where}: the link "${link.text}" is told from the text by its colour alone (no underline, not bolder)`);
  }
}

async function check_focus(page, report, where, expected_what) {
  const focus = await page.evaluate(READ_FOCUS);
  if (!report.expect(focus, `${where}: nothing took the focus (${expected_what})`)) return;
  report.expect(focus.focus_visible && focus.outline_style !== 'none' && focus.outline_width >= 2,
    `${where}: ${focus.what} has the focus without a visible outline (${focus.outline})`);
  report.expect(focus.ratio >= OUTLINE_RATIO,
    `${where}: the focus outline of ${focus.what} has a contrast of ${focus.ratio.toFixed(2)}:1 < ${OUTLINE_RATIO}:1`);
}

const SCHEMES = ['light', 'dark'];

export async function check_contrast({ page, survey, report, screenshots, label }) {
  await set_width(page, 1280);
  // Each page once, read in one scheme and then the other.
  const alerts_seen = new Map(SCHEMES.map((scheme) => [scheme, 0]));
  for (const file of survey.files) {
    await page.goto(survey.pages.get(file).url);
    for (const scheme of SCHEMES) {
      await page.emulate_media({ scheme });
      const colours = await page.evaluate(READ_COLOURS);
      alerts_seen.set(scheme, alerts_seen.get(scheme) + colours.alerts.length);
      check_colours(report, `${file} (${scheme})`, colours);
      // The dark rooms' palette is dark, the light one light.
      report.expect(scheme === 'dark' ? colours.page_luminance < 0.1 : colours.page_luminance > 0.5,
        `${file} (${scheme}): the page's background is ${colours.page_background}`);
    }
  }
  if (label === 'fixture') {
    for (const [scheme, seen] of alerts_seen) {
      report.expect(seen === 5, `the fixture's alerts: ${seen} shown (${scheme}), expected the five kinds`);
    }
  }
  for (const scheme of SCHEMES) {
    await page.emulate_media({ scheme });
    const hues = await page.evaluate(READ_HUES);
    for (const chip of hues.low) {
      report.fail(`a tag chip of hue ${chip.hue} (${scheme}) is ${chip.fg} on ${chip.bg}, contrast ${chip.ratio.toFixed(2)}:1`);
    }
  }

  const index = survey.pages.get('index.html');
  const preview = index?.triggers[0];
  for (const scheme of index ? SCHEMES : []) {
    await page.emulate_media({ scheme });
    // The keyboard: the first stops of the page (tag chips, then links), then the button.
    await page.goto(index.url);
    for (let stop = 1; stop <= 3; stop++) {
      await page.press_key('Tab');
      await check_focus(page, report, `index.html (${scheme}), Tab ${stop}`, 'a tag chip or a link');
    }
    if (preview) {
      // The popover with its content, in the colours of the scheme.
      await point_at_preview(page, preview.href, `the preview of ${preview.href} (${scheme})`);
      await sleep(50);
      await page.settle();
      check_colours(report, `index.html, the preview of ${preview.href} (${scheme})`, await page.evaluate(READ_COLOURS));
      await page.press_key('Tab');
      await page.evaluate(`document.querySelector('#preview-popover button').focus(), true`);
      await check_focus(page, report, `index.html (${scheme}), the popover's button`, 'the "Fermer" button');
      if (scheme === 'dark') await page.screenshot(path.join(screenshots, `${label}-dark-1280-popover.png`));
    }
    if (scheme === 'dark') {
      await set_width(page, 390);
      await page.goto(index.url);
      await page.screenshot(path.join(screenshots, `${label}-dark-390.png`));
    }
  }
  await page.emulate_media({ scheme: 'light' });
  await set_width(page, 1280);
}
