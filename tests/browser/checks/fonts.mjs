// The site's four font faces load from its own files, and the page title, the headings of
// a note and its text are drawn with them, without falling back to a font of the machine.

const FACES = [
  { family: 'Atkinson Hyperlegible Next', weight: '400', file: 'AtkinsonHyperlegibleNext-Regular.woff2' },
  { family: 'Atkinson Hyperlegible Next', weight: '700', file: 'AtkinsonHyperlegibleNext-Bold.woff2' },
  { family: "Wolf's bane II", weight: '400', file: 'wolfsbane2ii.ttf' },
  { family: "Wolf's bane II Border", weight: '400', file: 'wolfsbane2iiacad.ttf' },
];

// Which family each part of a note page is drawn in.
const USES = [
  { what: 'the page title', selector: '.post .post-title', family: "Wolf's bane II Border" },
  { what: 'a level-1 heading of the note', selector: '.post article h1', family: "Wolf's bane II" },
  { what: 'the body text', selector: '.post article p', family: 'Atkinson Hyperlegible Next' },
  { what: 'bold body text', selector: '.post article strong', family: 'Atkinson Hyperlegible Next', optional: true },
];

const unquote = (family) => family.trim().replace(/^(["'])(.*)\1$/, '$2');
const weight_number = (weight) => ({ normal: '400', bold: '700' })[weight] ?? weight;

export async function check_fonts({ page, survey, server, origin, report }) {
  const pages = [...survey.pages.values()];
  const subject = survey.pages.get('index.html')?.article_h1
    ? survey.pages.get('index.html')
    : pages.find((found) => found.article_h1);
  if (!report.expect(subject, 'no page has a level-1 heading in its article to check the fonts on')) return;
  const requests_before = server.log.length;
  await page.goto(subject.url);

  // Faces the page needed by itself, then every face asked for explicitly: each one must
  // load from its file (a face that fails to load would leave the text in a fallback).
  const faces = await page.evaluate(`(async () => {
    const before = [...document.fonts].map((face) => face.status);
    const faces = [...document.fonts];
    await Promise.all(faces.map((face) => face.load().catch(() => null)));
    return faces.map((face, i) => ({
      family: face.family, weight: face.weight, style: face.style,
      status_before: before[i], status: face.status }));
  })()`);
  report.expect(
    faces.length === FACES.length,
    `${subject.file}: document.fonts lists ${faces.length} faces, expected ${FACES.length}: ` +
      faces.map((face) => `${face.family} ${face.weight}`).join(', '),
  );
  for (const expected of FACES) {
    const face = faces.find(
      (candidate) =>
        unquote(candidate.family) === expected.family && weight_number(candidate.weight) === expected.weight,
    );
    if (!report.expect(face, `no font face "${expected.family}" of weight ${expected.weight}`)) continue;
    report.expect(face.style === 'normal', `the face "${expected.family}" ${expected.weight} has style ${face.style}`);
    report.expect(
      face.status === 'loaded',
      `the face "${expected.family}" ${expected.weight} did not load (status ${face.status})`,
    );
    const served = server.log
      .slice(requests_before)
      .filter((entry) => entry.path === `/${expected.file}` && entry.status === 200);
    report.expect(
      served.length > 0,
      `the face "${expected.family}" ${expected.weight} was not loaded from ${origin}/${expected.file}`,
    );
  }

  for (const [index, use] of USES.entries()) {
    // The first such element that holds text (a paragraph emptied of its tags holds none),
    // marked so that the renderer can be asked about that very element.
    const mark = `font-probe-${index}`;
    const found = await page.evaluate(`(() => {
      const element = [...document.querySelectorAll(${JSON.stringify(use.selector)})]
        .find((candidate) => candidate.textContent.trim() !== '');
      if (!element) return null;
      element.setAttribute('data-skelda-probe', ${JSON.stringify(mark)});
      const style = getComputedStyle(element);
      const font = style.fontStyle + ' ' + style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
      return { family: style.fontFamily, font, ready: document.fonts.check(font, element.textContent) };
    })()`);
    if (!found) {
      report.expect(use.optional, `${subject.file} has no ${use.what} with text (${use.selector})`);
      continue;
    }
    report.expect(
      unquote(found.family) === use.family,
      `${use.what} has the font family ${found.family}, expected "${use.family}" alone`,
    );
    report.expect(found.ready, `document.fonts.check says ${use.what} (${found.font}) cannot be drawn yet`);
    // What the renderer really used for the element's text: only the site's faces.
    const used = await page.platform_fonts(`[data-skelda-probe="${mark}"]`);
    report.expect(used.length > 0, `${use.what}: the renderer reports no font at all`);
    for (const font of used) {
      report.expect(
        font.isCustomFont,
        `${use.what}: ${font.glyphCount} glyph(s) drawn with the machine's font ${font.familyName} instead of "${use.family}"`,
      );
    }
  }
}
