// Tag chips: each chip's colours follow from the hue of its tag, it lifts when the pointer
// is over it, and it leads to the tag's section of tags.html, which lists the page.

import { FIXTURE, tag_hue, near, sleep } from './common.mjs';

export async function check_tag_chips({ page, survey, report }) {
  // Our own hue function against the hues that the definition gives as examples.
  for (const [tag, hue] of Object.entries(FIXTURE.known_hues)) {
    report.expect(tag_hue(tag) === hue, `test helper: tag_hue(${tag}) is ${tag_hue(tag)}, not ${hue}`);
  }

  const tags_page = survey.pages.get('tags.html');
  const sections = new Map((tags_page?.sections ?? []).map((section) => [section.id, section]));
  let chips_seen = 0;
  for (const found of survey.pages.values()) {
    for (const chip of found.chips) {
      chips_seen++;
      const where = `${found.file}: the chip ${chip.text}`;
      const hue = tag_hue(chip.text);
      report.expect(chip.hue_property === String(hue), `${where} has --tag-hue ${chip.hue_property}, expected ${hue}`);
      report.expect(chip.colours.background === chip.expected.background,
        `${where} has the background ${chip.colours.background}, expected hsl(${hue}, 70%, 94%) = ${chip.expected.background}`);
      report.expect(chip.colours.text === chip.expected.text,
        `${where} has the text colour ${chip.colours.text}, expected hsl(${hue}, 60%, 25%) = ${chip.expected.text}`);
      for (const side of chip.colours.border) {
        report.expect(side === chip.expected.border,
          `${where} has a border colour ${side}, expected hsl(${hue}, 40%, 80%) = ${chip.expected.border}`);
      }
      report.expect(chip.href === `tags.html#${chip.text}`, `${where} links to ${chip.href}, expected tags.html#${chip.text}`);
      const section = sections.get(chip.text);
      if (!report.expect(section, `${where}: tags.html has no element with the id ${chip.text}`)) continue;
      if (!chip.in_post_header) continue;
      report.expect(section.entries, `tags.html: the section ${chip.text} is not followed by its list`);
      const listed_as = found.file === 'index.html' ? ['index.html', 'Une aventure de Vastmoor.html'] : [found.file];
      report.expect(
        section.entries?.some((entry) => listed_as.includes(entry)),
        `tags.html: the section ${chip.text} does not list ${found.file} (it lists ${section.entries?.join(', ')})`,
      );
    }
  }
  if (!report.expect(chips_seen > 0, 'no page shows a tag chip')) return;

  // What the reader does with one chip: point at it, then click it.
  const subject = [...survey.pages.values()].find((found) => found.chips.some((chip) => chip.in_post_header));
  if (!report.expect(subject, 'no note page shows a tag chip in its header')) return;
  const chip = subject.chips.find((candidate) => candidate.in_post_header);
  await page.goto(subject.url);
  const chip_element = `[...document.querySelectorAll('.post-info a.tag')].find((a) => a.textContent === ${JSON.stringify(chip.text)})`;
  const centre = await page.centre_of(chip_element);
  const top_at_rest = await page.evaluate(`${chip_element}.getBoundingClientRect().top`);
  await page.mouse_move(centre.x, centre.y);
  await sleep(50);
  await page.settle();
  const top_hovered = await page.evaluate(`${chip_element}.getBoundingClientRect().top`);
  const rem = await page.evaluate('parseFloat(getComputedStyle(document.documentElement).fontSize)');
  report.expect(near(top_at_rest - top_hovered, 0.25 * rem),
    `${subject.file}: the chip ${chip.text} rises by ${top_at_rest - top_hovered}px under the pointer, expected 0.25rem`);

  const loaded = page.wait_for_event('Page.loadEventFired');
  await page.click(centre.x, centre.y);
  await loaded;
  const landed = await page.evaluate(`(() => {
    const target = document.querySelector(':target');
    const box = target ? target.getBoundingClientRect() : null;
    return { path: decodeURIComponent(location.pathname), hash: decodeURIComponent(location.hash),
             target: target ? { tag: target.tagName, cls: target.className, text: target.textContent } : null,
             visible: box ? box.bottom > 0 && box.top < innerHeight : false };
  })()`);
  report.expect(landed.path === '/tags.html', `clicking the chip ${chip.text} led to ${landed.path}, not /tags.html`);
  report.expect(landed.hash === `#${chip.text}`, `clicking the chip ${chip.text} led to the fragment ${landed.hash}`);
  report.expect(
    landed.target?.tag === 'A' && landed.target.cls === 'tag' && landed.target.text === chip.text,
    `clicking the chip ${chip.text}: the targeted element of tags.html is ${JSON.stringify(landed.target)}, not its chip`,
  );
  report.expect(landed.visible, `clicking the chip ${chip.text}: its section is not scrolled into view`);
}
