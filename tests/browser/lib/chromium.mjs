// Headless Chromium driven over the DevTools protocol on its debugging pipe: the browser
// reads NUL-terminated JSON commands on its fd 3 and writes responses and events on its
// fd 4. Node's standard library only, so the tests need no package download.

import { spawn } from 'node:child_process';
import { EventEmitter } from 'node:events';
import fs from 'node:fs';

export const DEFAULT_CHROMIUM = '/usr/bin/chromium';

const LAUNCH_TIMEOUT_MS = 30000;
const COMMAND_TIMEOUT_MS = 20000;
const STDERR_KEEP_BYTES = 4000;

// Every request of the browser's own (updates, safe browsing, DNS prefetch) is switched
// off, and any host name other than the local server fails to resolve, so that a page
// that refers to the outside world shows it as a request we can see and fail on.
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  '--no-default-browser-check',
  '--disable-dev-shm-usage',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--remote-debugging-pipe',
];

export class Browser extends EventEmitter {
  constructor(child) {
    super();
    this.child = child;
    this.next_id = 1;
    this.pending = new Map();
    this.closed = false;
    this.stderr_tail = '';
    this.exit_description = null;
    let buffer = '';
    child.stderr.on('data', (chunk) => {
      this.stderr_tail = (this.stderr_tail + chunk).slice(-STDERR_KEEP_BYTES);
    });
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const text = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    child.stdio[3].on('error', () => {});
    child.on('exit', (code, signal) => {
      this.closed = true;
      this.exit_description = signal ? `killed by ${signal}` : `exit status ${code}`;
      for (const { reject, method } of this.pending.values()) {
        reject(new Error(`chromium ended (${this.exit_description}) while waiting for ${method}`));
      }
      this.pending.clear();
      this.emit('exit');
    });
  }

  // Starts Chromium with a fresh profile in `user_data_dir`. Fails with a message that
  // says what is missing when the browser cannot be started or does not answer.
  static async launch({ executable = DEFAULT_CHROMIUM, user_data_dir }) {
    if (!fs.existsSync(executable)) {
      throw new Error(
        `Chromium is missing: ${executable} does not exist. Install the Debian package ` +
          `"chromium" (scripts/install-deps installs it), or point SKELDA_CHROMIUM at a ` +
          `Chromium executable.`,
      );
    }
    const child = spawn(executable, [...CHROMIUM_FLAGS, `--user-data-dir=${user_data_dir}`, 'about:blank'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    const spawn_error = new Promise((_, reject) => {
      child.on('error', (error) =>
        reject(new Error(`Chromium could not be started (${executable}): ${error.message}`)),
      );
    });
    spawn_error.catch(() => {});
    const browser = new Browser(child);
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(
        () =>
          reject(
            new Error(
              `Chromium (${executable}) did not answer on its debugging pipe within ` +
                `${LAUNCH_TIMEOUT_MS / 1000} s. Its last messages:\n${browser.stderr_tail}`,
            ),
          ),
        LAUNCH_TIMEOUT_MS,
      );
    });
    try {
      const version = await Promise.race([browser.send('Browser.getVersion'), spawn_error, timeout]);
      browser.version = version.product;
      return browser;
    } catch (error) {
      browser.kill();
      if (browser.exit_description && !/could not be started/.test(error.message)) {
        throw new Error(
          `Chromium (${executable}) ended at start-up (${browser.exit_description}). ` +
            `Its last messages:\n${browser.stderr_tail}`,
        );
      }
      throw error;
    } finally {
      clearTimeout(timer);
    }
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      if (!waiter) return;
      this.pending.delete(message.id);
      clearTimeout(waiter.timer);
      if (message.error) {
        waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      } else {
        waiter.resolve(message.result);
      }
      return;
    }
    this.emit('event', message.method, message.params, message.sessionId);
  }

  send(method, params = {}, session_id = undefined) {
    if (this.closed) {
      return Promise.reject(new Error(`chromium has ended (${this.exit_description}); cannot send ${method}`));
    }
    const id = this.next_id++;
    const message = { id, method, params };
    if (session_id) message.sessionId = session_id;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`chromium did not answer ${method} within ${COMMAND_TIMEOUT_MS / 1000} s`));
      }, COMMAND_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, method, timer });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // A new tab of the given viewport size, attached in flat mode.
  async new_page(width, height) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.start(width, height);
    return page;
  }

  async close() {
    if (this.closed) return;
    const exited = new Promise((resolve) => this.once('exit', resolve));
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.kill(), 5000);
    await exited;
    clearTimeout(timer);
  }

  kill() {
    if (!this.closed) this.child.kill('SIGKILL');
  }
}

// One tab: commands go to its session, and its events are handed to listeners.
export class Page extends EventEmitter {
  constructor(browser, session_id) {
    super();
    this.browser = browser;
    this.session_id = session_id;
    browser.on('event', (method, params, session) => {
      if (session === session_id) this.emit(method, params);
    });
  }

  async start(width, height) {
    await Promise.all([
      this.send('Page.enable'),
      this.send('Runtime.enable'),
      this.send('Log.enable'),
      this.send('Network.enable'),
      this.send('DOM.enable'),
    ]);
    await this.send('CSS.enable');
    // Every fetch reaches the server, so that counting requests tells whether the page
    // asked again.
    await this.send('Network.setCacheDisabled', { cacheDisabled: true });
    await this.set_viewport(width, height);
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.session_id);
  }

  // A window of `width` by `height` CSS pixels. A phone (`mobile`) has scrollbars that
  // float over the page instead of taking a strip of its width.
  async set_viewport(width, height, { mobile = false } = {}) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width,
      height,
      deviceScaleFactor: 1,
      mobile,
    });
  }

  // The media type ('screen' or 'print') and colour scheme ('light' or 'dark') that the
  // page's media queries see. Motion is reduced too, so that colours switch at once: a
  // check that reads them right after a change of scheme must not catch a tag chip halfway
  // through its transition (a loaded machine stretches that moment).
  async emulate_media({ media = 'screen', scheme = 'light' } = {}) {
    await this.send('Emulation.setEmulatedMedia', {
      media,
      features: [
        { name: 'prefers-color-scheme', value: scheme },
        { name: 'prefers-reduced-motion', value: 'reduce' },
      ],
    });
  }

  // One press of a key that moves the focus or acts on it ('Tab', 'Enter').
  async press_key(key) {
    const codes = { Tab: 9, Enter: 13 };
    const event = { key, code: key, windowsVirtualKeyCode: codes[key], nativeVirtualKeyCode: codes[key] };
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  }

  // Resolves with the first `method` event whose parameters satisfy `predicate`. A caller
  // that gives up before awaiting it does not leave an unhandled rejection behind.
  wait_for_event(method, predicate = () => true, timeout_ms = 20000) {
    const waiting = new Promise((resolve, reject) => {
      const listener = (params) => {
        if (!predicate(params)) return;
        clearTimeout(timer);
        this.off(method, listener);
        resolve(params);
      };
      const timer = setTimeout(() => {
        this.off(method, listener);
        reject(new Error(`no ${method} event within ${timeout_ms / 1000} s`));
      }, timeout_ms);
      this.on(method, listener);
    });
    waiting.catch(() => {});
    return waiting;
  }

  // Loads `url` and waits for its load event and for its fonts.
  async goto(url) {
    const loaded = this.wait_for_event('Page.loadEventFired');
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`navigation to ${url} failed: ${result.errorText}`);
    await loaded;
    await this.evaluate('document.fonts.ready.then(() => true)');
  }

  // Evaluates an expression in the page (promises awaited) and returns its JSON value.
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
      userGesture: true,
    });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      const text = details.exception?.description ?? details.text;
      throw new Error(`page script failed: ${text}\n  in: ${expression.slice(0, 200)}`);
    }
    return result.result.value;
  }

  // Polls `expression` until it is truthy; returns its value.
  async wait_until(expression, what, timeout_ms = 10000) {
    const deadline = Date.now() + timeout_ms;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out after ${timeout_ms / 1000} s waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Ends every running CSS animation and transition, so that boxes are measured at rest.
  async settle() {
    await this.evaluate(
      `(async () => {
         for (const animation of document.getAnimations()) animation.finish();
         await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
         return true;
       })()`,
    );
  }

  async mouse_move(x, y) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  }

  async click(x, y) {
    await this.mouse_move(x, y);
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  }

  // The centre of the first box of the element that `element_expression` (page script)
  // evaluates to, scrolled into view first.
  async centre_of(element_expression) {
    const point = await this.evaluate(
      `(() => {
         const element = ${element_expression};
         if (!element) return null;
         element.scrollIntoView({ block: 'center', inline: 'center' });
         const box = element.getClientRects()[0];
         return box ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;
       })()`,
    );
    if (!point) throw new Error(`no visible element for ${element_expression}`);
    return point;
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  // The fonts that the renderer used for the text of the first element matching
  // `selector`: [{ familyName, isCustomFont, glyphCount }].
  async platform_fonts(selector) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) throw new Error(`no element matches ${selector}`);
    const { fonts } = await this.send('CSS.getPlatformFontsForNode', { nodeId });
    return fonts;
  }
}
