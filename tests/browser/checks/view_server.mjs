// `./run view` serves the built site as the README tells a newcomer to read it: the
// stylesheet and fonts arrive, and a link preview shows the linked page's article (which
// a page opened from disk cannot fetch).

import { spawn } from 'node:child_process';

import { point_at_preview, sleep, site_path } from './common.mjs';

const START_TIMEOUT_MS = 15000;

// Starts `bash RUN view SITE` and resolves with the address it prints.
function start_view(run_script, site) {
  const child = spawn('bash', [run_script, 'view', site], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  let errors = '';
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`./run view printed no address within ${START_TIMEOUT_MS / 1000} s: ${output}${errors}`)),
      START_TIMEOUT_MS,
    );
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    });
    child.stderr.on('data', (chunk) => (errors += chunk));
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`./run view ended (status ${code}) before printing an address: ${output}${errors}`));
    });
  });
  address.catch(() => {});
  return { child, address };
}

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(5000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

export async function check_view_server({ page, survey, site, report }, run_script) {
  const index = survey.pages.get('index.html');
  const trigger = index?.triggers.find((candidate) => survey.pages.get(site_path(candidate.url).replace(/^\/+/, ''))?.has_article);
  if (!report.expect(trigger, 'index.html has no preview link to a page with an article')) return;
  const target = survey.pages.get(site_path(trigger.url).replace(/^\/+/, ''));

  const { child, address } = start_view(run_script, site);
  try {
    const origin = await address;
    report.expect(/^http:\/\/127\.0\.0\.1:\d+\/$/.test(origin), `./run view printed the address ${origin}`);
    await page.goto(`${origin}index.html`);
    const styled = await page.evaluate(`(async () => {
      const faces = [...document.fonts];
      await Promise.all(faces.map((face) => face.load().catch(() => null)));
      return { rules: document.styleSheets[0]?.cssRules.length ?? 0,
               faces: faces.map((face) => face.family + ' ' + face.status) };
    })()`);
    report.expect(styled.rules > 0, './run view: the page has no stylesheet rules (jdr.css not served as CSS)');
    for (const face of styled.faces) report.expect(face.endsWith(' loaded'), `./run view: the font ${face}`);

    await point_at_preview(page, trigger.href, `the preview of ${trigger.href} served by ./run view`);
    const shown = await page.evaluate(`document.querySelector('#popover-content').textContent.replace(/\\s+/g, ' ').trim()`);
    report.expect(shown === target.article_text,
      `./run view: the preview of ${trigger.href} shows "${shown.slice(0, 80)}", not the article of ${target.file}`);
  } finally {
    await stop(child);
  }
}
