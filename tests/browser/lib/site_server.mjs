// Serves one generated site over HTTP on 127.0.0.1 (an ephemeral port), as the web
// server would: files by their decoded path, nothing cached. The tests can hold the
// answer for a path (to see the page while it waits) or break the connection for a path
// (to see the page when the network fails), and read the log of every request.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
};

export class SiteServer {
  constructor(root) {
    this.root = path.resolve(root);
    this.log = [];
    this.broken = new Set();
    this.held = new Map();
    this.server = http.createServer((request, response) => this.answer(request, response));
  }

  async start() {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(0, '127.0.0.1', resolve);
    });
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this.origin;
  }

  async stop() {
    for (const release of this.held.values()) release();
    this.server.closeAllConnections?.();
    await new Promise((resolve) => this.server.close(resolve));
  }

  // Requests of `url_path` (decoded, as "/Grom.html") get their connection destroyed.
  break_path(url_path) {
    this.broken.add(url_path);
  }

  mend_path(url_path) {
    this.broken.delete(url_path);
  }

  // Requests of `url_path` wait until the returned function is called.
  hold_path(url_path) {
    let release;
    const gate = new Promise((resolve) => (release = resolve));
    this.held.set(url_path, { gate, release });
    return () => {
      this.held.delete(url_path);
      release();
    };
  }

  requests_of(url_path) {
    return this.log.filter((entry) => entry.path === url_path).length;
  }

  async answer(request, response) {
    let url_path;
    try {
      url_path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      url_path = request.url;
    }
    const entry = { method: request.method, path: url_path, status: 0 };
    this.log.push(entry);
    if (this.broken.has(url_path)) {
      entry.status = 'broken';
      request.socket.destroy();
      return;
    }
    const held = this.held.get(url_path);
    if (held) await held.gate;

    const relative = url_path === '/' ? 'index.html' : url_path.replace(/^\/+/, '');
    const file = path.resolve(this.root, relative);
    let body = null;
    if ((request.method === 'GET' || request.method === 'HEAD') && file.startsWith(this.root + path.sep)) {
      try {
        body = fs.readFileSync(file);
      } catch {
        body = null;
      }
    }
    entry.status = body ? 200 : 404;
    const type = CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
    response.writeHead(entry.status, {
      'Content-Type': body ? type : 'text/plain; charset=utf-8',
      'Cache-Control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : (body ?? `not found: ${url_path}\n`));
  }
}
