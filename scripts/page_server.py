#!/usr/bin/env python3
"""Serves the built page (build/web/page) on this machine: the brotli or
gzip copy the build wrote when the browser takes it, and cache headers that
let a browser keep the program's files for good once index.html names them
by version (?v=...), while index.html itself is asked for again each visit.

    page_server.py [--port PORT] [--bind ADDRESS] FOLDER"""

import argparse
import email.utils
import functools
import http.server
import os
import socketserver
import sys
import urllib.parse

# The copies the build writes, best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
FOREVER = "public, max-age=31536000, immutable"
REVALIDATE = "no-cache"


def accepted(header):
    """The encodings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        name = fields[0].lower()
        if not name:
            continue
        refused = any(f.replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000") for f in fields[1:])
        if not refused:
            taken.add(name)
    return taken


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript", ".css": "text/css",
                             ".html": "text/html; charset=utf-8"})
    quiet = False

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def send_head(self):
        url = urllib.parse.urlsplit(self.path)
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not url.path.endswith("/"):
                return super().send_head()  # the redirect to the folder
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        served, encoding = path, None
        taken = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in taken or "*" in taken:
                if os.path.isfile(path + suffix) and os.path.getmtime(path + suffix) >= os.path.getmtime(path):
                    served, encoding = path + suffix, name
                    break
        try:
            f = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, "-" + encoding if encoding else "")
        versioned = "v=" in url.query and os.path.basename(path) != "index.html"
        if self.headers.get("If-None-Match") == etag:
            f.close()
            self.send_response(304)
            self._caching(etag, modified, versioned, encoding)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(stat.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self._caching(etag, modified, versioned, encoding)
        self.end_headers()
        return f

    def _caching(self, etag, modified, versioned, encoding):
        self.send_header("Cache-Control", FOREVER if versioned else REVALIDATE)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    """A bare static server: no compression, no cache headers."""
    extensions_map = PageHandler.extensions_map
    quiet = False
    log_message = PageHandler.log_message


def make_server(folder, port=0, bind="127.0.0.1", quiet=False, plain=False):
    base = PlainHandler if plain else PageHandler
    handler = functools.partial(type("Handler", (base,), {"quiet": quiet}), directory=folder)
    return Server((bind, port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("folder")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        print("page_server: no page in %s (cmake --build --preset web)" % args.folder, file=sys.stderr)
        return 1
    with make_server(args.folder, args.port, args.bind) as httpd:
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
