// Builds a campaign with the real site build, serves the output over HTTP on 127.0.0.1
// and reads it in headless Chromium as a reader would: fonts, tag chips, link previews,
// every page at five widths from a phone's to a desktop's (with screenshots), contrast in
// the light and dark schemes, print, and the validity of every page.
//
//   node site_test.mjs --builder BUILD_SITE --notes NOTES_DIR --screenshots DIR
//                      [--label NAME] [--fixture] [--site PREBUILT_DIR] [--run RUN_SCRIPT]
//                      [--style NOTES_STYLE] [--keep]
//
// --fixture adds the checks that rely on the notes of tests/browser/fixture (a link to a
// page without an article, a link whose fetch fails, private text that must not show, a
// note with a long code line, a wide table, sized pictures and alerts).
// --site reads an already built site instead of building one.
// --style builds the notes in that notes style (skelda or obsidian) rather than the builder's
// default, skelda.
// --run serves the site a second time with the project's `RUN_SCRIPT view` and reads a
// link preview through it.
// The Chromium executable is /usr/bin/chromium, or $SKELDA_CHROMIUM.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';

import { Browser, DEFAULT_CHROMIUM } from './lib/chromium.mjs';
import { SiteServer } from './lib/site_server.mjs';
import { check_fonts } from './checks/fonts.mjs';
import { check_tag_chips } from './checks/tag_chips.mjs';
import { check_popover, check_fixture_popovers } from './checks/popover.mjs';
import { check_layout } from './checks/layout.mjs';
import { check_contrast } from './checks/contrast.mjs';
import { check_print } from './checks/print.mjs';
import { check_view_server } from './checks/view_server.mjs';
import { FIXTURE } from './checks/common.mjs';
import { survey_pages, check_validity } from './checks/validity.mjs';

function parse_arguments(argv) {
  const options = { label: 'site', fixture: false, keep: false };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${name} needs a value`);
      return argv[++i];
    };
    switch (name) {
      case '--builder': options.builder = value(); break;
      case '--notes': options.notes = value(); break;
      case '--site': options.site = value(); break;
      case '--screenshots': options.screenshots = value(); break;
      case '--label': options.label = value(); break;
      case '--run': options.run = value(); break;
      case '--style': options.style = value(); break;
      case '--fixture': options.fixture = true; break;
      case '--keep': options.keep = true; break;
      default: throw new Error(`unknown argument ${name}`);
    }
  }
  if (!options.site && !(options.builder && options.notes)) {
    throw new Error('give --builder and --notes, or --site');
  }
  if (!options.screenshots) throw new Error('give --screenshots');
  return options;
}

const with_slash = (directory) => (directory.endsWith('/') ? directory : directory + '/');

// Runs the build twice into the same output directory: the second pass finds every page
// of the first, so that each wiki link to a published note (and to the tag index, which
// the first pass writes last) becomes a preview link whatever order the walk takes.
function build_site(builder, notes, output, style) {
  const style_argument = style ? [style] : [];
  for (const pass of [1, 2]) {
    const run = spawnSync(builder, [with_slash(path.resolve(notes)), with_slash(output), ...style_argument], {
      encoding: 'utf8',
      timeout: 60000,
    });
    if (run.error) throw new Error(`could not run the site build ${builder}: ${run.error.message}`);
    if (run.status !== 0) {
      throw new Error(
        `the site build (pass ${pass}) ended with status ${run.status}:\n${run.stderr}${run.stdout}`,
      );
    }
  }
}

// A named group of assertions: failures are collected, not thrown, so one run reports
// every broken behaviour at once.
class Report {
  constructor() {
    this.failures = [];
    this.notes = [];
    this.current = null;
  }

  async run(name, body) {
    this.current = name;
    const before = this.failures.length;
    const started = Date.now();
    try {
      await body();
    } catch (error) {
      this.fail(`stopped: ${error.message}`);
    }
    const elapsed = ((Date.now() - started) / 1000).toFixed(1);
    const failed = this.failures.length - before;
    console.log(`${failed ? 'FAIL' : 'ok  '} ${name} (${elapsed} s)`);
    for (const failure of this.failures.slice(before)) console.log(`       - ${failure.message}`);
  }

  fail(message) {
    this.failures.push({ check: this.current, message });
  }

  expect(condition, message) {
    if (!condition) this.fail(message);
    return condition;
  }

  // Something a reader would notice that the tests do not hold against the site.
  note(message) {
    if (!this.notes.includes(message)) this.notes.push(message);
  }
}

async function main() {
  const options = parse_arguments(process.argv.slice(2));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'skelda-browser-'));
  const screenshots = path.resolve(options.screenshots);
  fs.mkdirSync(screenshots, { recursive: true });
  const report = new Report();
  let server = null;
  let browser = null;
  try {
    let site = options.site ? path.resolve(options.site) : path.join(work, 'site');
    if (!options.site) build_site(options.builder, options.notes, site, options.style);

    server = new SiteServer(site);
    const origin = await server.start();
    const executable = process.env.SKELDA_CHROMIUM || DEFAULT_CHROMIUM;
    browser = await Browser.launch({ executable, user_data_dir: path.join(work, 'profile') });
    console.log(`# ${options.label}: ${browser.version}, site ${site} served at ${origin}`);

    const page = await browser.new_page(1280, 900);
    const context = { page, server, origin, site, report, screenshots, label: options.label };

    await report.run('every page loads without console errors and asks nothing outside the site', async () => {
      context.survey = await survey_pages(context);
      check_validity(context, options.fixture);
    });
    await report.run('fonts come from the site and the title, headings and text use them', () =>
      check_fonts(context),
    );
    await report.run('tag chips take their colours from their hue and lead to their section', () =>
      check_tag_chips(context),
    );
    await report.run('a preview link opens, keeps and closes the preview popover', () =>
      check_popover(context),
    );
    if (options.fixture) {
      await report.run('previews show loading, a page without article, and a failed fetch', () =>
        check_fixture_popovers(context),
      );
    }
    const showcase = options.fixture ? [FIXTURE.showcase] : [];
    await report.run('every page at 320, 390, 800, 1000 and 1280 pixels wide, and the longest preview', () =>
      check_layout(context, showcase),
    );
    await report.run('text, links, tag chips of every hue and focus are readable in light and dark', () =>
      check_contrast(context),
    );
    await report.run('printed pages are black on white, without preview or table of contents', () =>
      check_print(context, showcase),
    );
    if (options.run) {
      await report.run('./run view serves the site with working previews', () => check_view_server(context, options.run));
    }
  } catch (error) {
    report.current = 'set-up';
    report.fail(error.message);
    console.log(`FAIL set-up: ${error.message}`);
  } finally {
    if (browser) await browser.close();
    if (server) await server.stop();
    if (options.keep) console.log(`# kept ${work}`);
    else fs.rmSync(work, { recursive: true, force: true });
  }

  for (const note of report.notes) console.log(`note: ${note}`);
  console.log(`# screenshots in ${screenshots}`);
  if (report.failures.length) {
    console.log(`# ${report.failures.length} failure(s)`);
    process.exitCode = 1;
  } else {
    console.log('# all checks passed');
  }
}

main().catch((error) => {
  console.error(`site_test: ${error.stack ?? error}`);
  process.exitCode = 1;
});
