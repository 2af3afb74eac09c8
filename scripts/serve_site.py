#!/usr/bin/env python3
"""Serves a generated site on 127.0.0.1 so that a browser can read it as the web server
would give it: the link previews fetch other pages, which browsers refuse to pages opened
from disk (file://).

    python3 scripts/serve_site.py [DIRECTORY] [--port PORT]

DIRECTORY defaults to /tmp/jdr/. Without --port the system picks a free port. The first
line printed is "Serving DIRECTORY at http://127.0.0.1:PORT/"; the server runs until it
is interrupted (Ctrl-C) or terminated. Python's standard library only.
"""

import argparse
import functools
import http.server
import os
import sys

DEFAULT_DIRECTORY = "/tmp/jdr/"

# The types of the files a site holds, whatever the machine's MIME table says.
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".woff2": "font/woff2",
    ".ttf": "font/ttf",
    ".otf": "font/otf",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".gif": "image/gif",
    ".webp": "image/webp",
    ".avif": "image/avif",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **CONTENT_TYPES}

    def end_headers(self):
        # A rebuilt site shows at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Serve a generated site on 127.0.0.1.")
    parser.add_argument("directory", nargs="?", default=DEFAULT_DIRECTORY)
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: a free one)")
    return parser.parse_args(argv)


def main(argv):
    arguments = parse_arguments(argv)
    directory = os.path.abspath(arguments.directory)
    if not os.path.isfile(os.path.join(directory, "index.html")):
        print(f"serve_site: {directory} holds no index.html; build the site first (./run site)",
              file=sys.stderr)
        return 1
    handler = functools.partial(SiteHandler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler)
    except OSError as error:
        print(f"serve_site: cannot listen on 127.0.0.1:{arguments.port}: {error}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"Serving {directory}/ at http://127.0.0.1:{port}/ (Ctrl-C to stop)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
