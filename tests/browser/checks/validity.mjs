// Visits every page of the site once, recording what the browser says about it (console
// errors, requests, failed loads) and what a reader finds in it (article, tag chips,
// preview links, tag sections, links, pictures). The other checks work from this survey.

import fs from 'node:fs';
import path from 'node:path';

import { FIXTURE, tag_hue, site_path } from './common.mjs';

// Records the browser's messages and the network traffic of the page since the last reset.
export class PageMonitor {
  constructor(page) {
    this.reset();
    page.on('Runtime.exceptionThrown', ({ exceptionDetails: d }) =>
      this.errors.push(`uncaught: ${d.exception?.description ?? d.text}`),
    );
    page.on('Runtime.consoleAPICalled', ({ type, args }) => {
      if (type === 'error' || type === 'assert') {
        this.errors.push(`console.${type}: ${args.map((a) => a.value ?? a.description).join(' ')}`);
      }
    });
    page.on('Log.entryAdded', ({ entry }) => {
      const text = `${entry.source}: ${entry.text}${entry.url ? ` (${entry.url})` : ''}`;
      if (entry.level === 'error') this.errors.push(text);
      else if (entry.level === 'warning') this.warnings.push(text);
    });
    page.on('Network.requestWillBeSent', ({ request, type }) =>
      this.requests.push({ url: request.url, type }),
    );
    page.on('Network.responseReceived', ({ response }) => {
      if (response.status >= 400) this.bad_responses.push(`${response.status} ${response.url}`);
    });
    page.on('Network.loadingFailed', ({ errorText, blockedReason, type }) =>
      this.failed_loads.push(`${type}: ${errorText}${blockedReason ? ` (${blockedReason})` : ''}`),
    );
  }

  reset() {
    this.errors = [];
    this.warnings = [];
    this.requests = [];
    this.bad_responses = [];
    this.failed_loads = [];
  }
}

// What a reader finds on the page, with the colours a tag chip should have if its hue
// were the one computed from its text.
const READ_PAGE = `(() => {
  const tag_hue = ${tag_hue.toString()};
  const squeeze = (text) => text.replace(/\\s+/g, ' ').trim();
  const probe = document.createElement('span');
  document.body.append(probe);
  const colour = (value) => { probe.style.color = value; return getComputedStyle(probe).color; };
  const article = document.querySelector('article');
  const chips = [...document.querySelectorAll('a.tag')].map((a) => {
    const style = getComputedStyle(a);
    const hue = tag_hue(a.textContent);
    return {
      text: a.textContent,
      id: a.id,
      href: a.getAttribute('href'),
      in_post_header: !!a.closest('.post-info .tags'),
      hue_property: style.getPropertyValue('--tag-hue').trim(),
      colours: {
        background: style.backgroundColor,
        text: style.color,
        border: [style.borderTopColor, style.borderRightColor, style.borderBottomColor, style.borderLeftColor],
      },
      expected: {
        background: colour('hsl(' + hue + ', 70%, 94%)'),
        text: colour('hsl(' + hue + ', 60%, 25%)'),
        border: colour('hsl(' + hue + ', 40%, 80%)'),
      },
    };
  });
  probe.remove();
  return {
    has_article: !!article,
    article_text: article ? squeeze(article.textContent) : null,
    article_h1: !!document.querySelector('article h1'),
    html: document.documentElement.outerHTML,
    chips,
    triggers: [...document.querySelectorAll('a.popover-trigger')].map((a) => ({
      text: a.textContent, href: a.getAttribute('href'), url: a.href })),
    sections: [...document.querySelectorAll('#tagpage > a.tag')].map((a) => ({
      id: a.id,
      entries: a.nextElementSibling && a.nextElementSibling.tagName === 'UL'
        ? [...a.nextElementSibling.querySelectorAll('a')].map((e) => e.getAttribute('href')) : null,
    })),
    lists_without_tag: [...document.querySelectorAll('#tagpage > ul')]
      .filter((list) => !(list.previousElementSibling && list.previousElementSibling.matches('a.tag')))
      .map((list) => ({ after: list.previousElementSibling?.previousElementSibling?.id ?? null,
                        entries: [...list.querySelectorAll('a')].map((a) => a.textContent) })),
    toc: [...document.querySelectorAll('aside.post-toc a')].map((a) => {
      let id = a.hash.slice(1);
      try { id = decodeURIComponent(id); } catch (error) {}
      const target = document.getElementById(id);
      return { text: a.textContent, href: a.getAttribute('href'),
               target: target ? { tag: target.tagName, text: target.textContent } : null };
    }),
    links: [...document.querySelectorAll('a[href]')].map((a) => ({ href: a.getAttribute('href'), url: a.href })),
    images: [...document.images].map((image) => ({
      src: image.getAttribute('src'), url: image.currentSrc || image.src,
      loaded: image.complete && image.naturalWidth > 0,
      width_asked: image.getAttribute('width'), width_drawn: image.getBoundingClientRect().width })),
    duplicate_ids: (() => {
      const seen = new Set(), twice = new Set();
      for (const element of document.querySelectorAll('[id]')) {
        if (seen.has(element.id)) twice.add(element.id);
        seen.add(element.id);
      }
      return [...twice];
    })(),
  };
})()`;

export async function survey_pages({ page, origin, site }) {
  const monitor = new PageMonitor(page);
  const files = fs
    .readdirSync(site)
    .filter((name) => name.endsWith('.html'))
    .sort();
  const pages = new Map();
  for (const file of files) {
    monitor.reset();
    const url = `${origin}/${encodeURIComponent(file)}`;
    await page.goto(url);
    const reader = await page.evaluate(READ_PAGE);
    // Let late requests (pictures, fonts asked for by layout) show up before moving on.
    await page.evaluate('new Promise((resolve) => setTimeout(resolve, 100))');
    pages.set(file, {
      file,
      url,
      ...reader,
      errors: [...monitor.errors],
      warnings: [...monitor.warnings],
      requests: [...monitor.requests],
      bad_responses: [...monitor.bad_responses],
      failed_loads: [...monitor.failed_loads],
    });
  }
  return { files, pages, monitor };
}

// The campaign's main page, which the build renames to index.html after writing it.
const CAMPAIGN_PAGE = 'Une aventure de Vastmoor.html';

const on_site = (url, origin) =>
  url.startsWith(`${origin}/`) || url.startsWith('data:') || url === 'about:blank';

export function check_validity({ survey, report, origin, site }, fixture) {
  const { pages, files } = survey;
  report.expect(files.length > 0, 'the build wrote no page at all');
  report.expect(pages.has('index.html'), 'the site has no index.html');
  report.expect(pages.has('tags.html'), 'the site has no tags.html');
  for (const [file, found] of pages) {
    for (const error of found.errors) report.fail(`${file}: the browser reports ${error}`);
    for (const request of found.requests) {
      report.expect(on_site(request.url, origin), `${file}: ${request.type} request leaves the site: ${request.url}`);
    }
    for (const response of found.bad_responses) report.fail(`${file}: answer ${response}`);
    for (const failure of found.failed_loads) report.fail(`${file}: a load failed: ${failure}`);
    for (const image of found.images) {
      report.expect(image.loaded, `${file}: the picture ${image.src} does not show`);
      const asked = Number(image.width_asked);
      if (image.width_asked && asked > 0 && Math.abs(image.width_drawn - asked) > 1) {
        report.note(`${file}: the picture ${image.src} asks for a width of ${asked}px and is drawn ${Math.round(image.width_drawn)}px wide`);
      }
    }
    for (const list of found.lists_without_tag) {
      report.note(`${file}: the list ${list.entries.join(', ')} has no tag chip above it and reads as part of ` +
        (list.after ? `the section ${list.after}` : 'nothing'));
    }
    for (const entry of found.toc) {
      report.expect(
        entry.target && /^H[1-6]$/.test(entry.target.tag) && entry.target.text === entry.text,
        `${file}: the table of contents entry "${entry.text}" (${entry.href}) leads to ` +
          (entry.target ? `the ${entry.target.tag} "${entry.target.text}"` : 'nothing'),
      );
    }
    for (const id of found.duplicate_ids) report.note(`${file}: the id ${JSON.stringify(id)} is used twice`);
    for (const warning of found.warnings) report.note(`${file}: the browser warns ${warning}`);
    // A link within the site must lead to a file that the site has.
    for (const link of found.links) {
      if (!link.url.startsWith(`${origin}/`)) {
        if (!/^(mailto:|#)/.test(link.href)) report.note(`${file}: link to outside the site: ${link.href}`);
        continue;
      }
      const target = site_path(link.url).replace(/^\/+/, '') || 'index.html';
      if (target === CAMPAIGN_PAGE && !fs.existsSync(path.join(site, target)) && pages.has('index.html')) {
        report.note(`${file}: the link to ${CAMPAIGN_PAGE} is dead, since the build renames that page to index.html`);
        continue;
      }
      report.expect(
        fs.existsSync(path.join(site, target)),
        `${file}: the link ${JSON.stringify(link.href)} leads to ${target}, which the site does not have`,
      );
    }
  }
  if (!fixture) return;
  for (const expected of FIXTURE.pages) {
    report.expect(pages.has(expected), `the fixture campaign should give the page ${expected}`);
  }
  for (const absent of FIXTURE.absent_pages) {
    report.expect(!fs.existsSync(path.join(site, absent)), `the site should not hold ${absent}`);
  }
  for (const [file, found] of pages) {
    for (const secret of FIXTURE.private_text) {
      report.expect(!found.html.includes(secret), `${file} shows the private text "${secret}"`);
    }
  }
}
