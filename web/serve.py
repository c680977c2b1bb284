#!/usr/bin/env python3
"""Serves a folder of the browser site as a static host would, compressed.

A file with a pre-compressed copy beside it (prowl.wasm.gz) goes out as that
copy with "Content-Encoding: gzip" to a browser that accepts gzip, and plain
to one that does not, so the site is sent at its gzip size without
compressing on every request. tools/web.sh runs it; web/browser_test.py
serves the site through it, so the test sees what a player's browser gets.

    python3 web/serve.py FOLDER PORT
"""

import email.utils
import functools
import http.server
import os
import sys
import threading


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }
    quiet = False

    def accepts_gzip(self):
        for part in self.headers.get("Accept-Encoding", "").split(","):
            fields = part.strip().split(";")
            name = fields[0].strip().lower()
            refused = any(f.strip().replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000") for f in fields[1:])
            if name in ("gzip", "*") and not refused:
                return True
        return False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        packed = path + ".gz"
        if not (os.path.isfile(path) and os.path.isfile(packed)):
            return super().send_head()
        compressed = self.accepts_gzip()
        chosen = packed if compressed else path
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            st = os.fstat(f.fileno())
            since = self.headers.get("If-Modified-Since")
            if since and "If-None-Match" not in self.headers:
                try:
                    if int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                        self.send_response(304)
                        self.send_header("Vary", "Accept-Encoding")
                        self.end_headers()
                        f.close()
                        return None
                except (TypeError, ValueError, OverflowError):
                    pass
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if compressed:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


class QuietSiteHandler(SiteHandler):
    quiet = True


class SiteServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser drops a download it no longer needs (a reload, a page
        # closed): nothing went wrong here.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def serve(folder, port=0, quiet=True):
    """Starts serving the folder on 127.0.0.1 in a thread; returns the server."""
    handler = functools.partial(QuietSiteHandler if quiet else SiteHandler, directory=folder)
    server = SiteServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) != 3:
        print("usage: serve.py FOLDER PORT", file=sys.stderr)
        return 2
    handler = functools.partial(SiteHandler, directory=sys.argv[1])
    server = SiteServer(("127.0.0.1", int(sys.argv[2])), handler)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
