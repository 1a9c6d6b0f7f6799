#!/usr/bin/env python3
"""Serves the browser build's site folder on 127.0.0.1, for a try on this machine and for the
browser test. Service workers run on 127.0.0.1 as on HTTPS (a secure context), so the offline
copy and the home-screen install can be tried here too.

    python3 scripts/web_serve.py [--port PORT] [FOLDER]    (default build/web/site, port 8000)
"""
import argparse
import functools
import http.server
import os
import sys
import threading

TYPES = {
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
    ".html": "text/html; charset=utf-8",
}
# The browser must see a new build's worker at once, and the connectivity check must never
# be answered from a cache.
NO_CACHE = {"/sw.js": "no-cache", "/sw-files.js": "no-cache", "/ping.txt": "no-store"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    quiet = False

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        policy = next((v for k, v in NO_CACHE.items() if path.endswith(k)), None)
        self.send_header("Cache-Control", policy or "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(folder, port=0, quiet=True):
    """Serves `folder` on 127.0.0.1 from a background thread; returns the server (its port is
    server.server_address[1]; stop it with server.shutdown() and server.server_close())."""
    handler = functools.partial(type("Handler", (SiteHandler,), {"quiet": quiet}), directory=folder)
    server = SiteServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, name="site-server", daemon=True).start()
    return server


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Serves the browser build's site on 127.0.0.1.")
    parser.add_argument("folder", nargs="?", default=os.path.join(root, "build", "web", "site"))
    parser.add_argument("--port", type=int, default=8000, help="port on 127.0.0.1 (0: any free one)")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "index.html")):
        print(f"web_serve: {args.folder} holds no index.html; build the site first (bash scripts/web.sh)",
              file=sys.stderr)
        return 2
    if not 0 <= args.port <= 65535:
        print(f"web_serve: --port {args.port} is not a port (0 to 65535)", file=sys.stderr)
        return 2
    try:
        server = start(args.folder, args.port, quiet=False)
    except OSError as e:
        print(f"web_serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"web_serve: http://127.0.0.1:{server.server_address[1]}/ serves {args.folder} (Ctrl-C stops)", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
