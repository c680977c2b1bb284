#!/usr/bin/env python3
"""Bakes the navigation mesh of every level with the browser build itself.

A mesh is cached under a hash of the level's ground as the program computes
it, and the browser's C library rounds the last bit of some sines (the
terrain's waves) unlike the desktop's, so only the browser's own meshes are
found by the browser. Each level is started once in headless chromium; the
meshes it writes into its cache folder are copied out to --out, from where
the build packs them with the content.
"""

import argparse
import base64
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

CACHE = "/prowl/cache/prowl/navmesh"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--project", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    a = ap.parse_args()
    with open(a.project) as f:
        levels = re.findall(r"^\s*- \{name: (Level\d+),", f.read(), re.M)
    os.makedirs(a.out, exist_ok=True)
    server = bt.serve(a.site)
    profile = tempfile.mkdtemp(prefix="prowl-bake-")
    d = bt.start_browser(a.chromium, a.chromedriver, profile)
    run = bt.Run(d, "http://127.0.0.1:%d/" % server.server_address[1], a.out)
    baked, failed = 0, []
    try:
        for level in levels:
            run.load("--scene %s --frames 2 --quiet" % level)
            ended = run.wait(level, lambda: run.js("return window.prowlEnded !== undefined"), 120)
            files = run.js("""
              var out = {}, dir = arguments[0], shipped = arguments[1];
              FS.readdir(dir).forEach(function (n) {
                if (!/\\.navmesh$/.test(n) || shipped.indexOf(n) >= 0) return;
                var b = FS.readFile(dir + '/' + n), s = '';
                for (var i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
                out[n] = btoa(s);
              });
              return out;""", CACHE, os.listdir(a.out)) if ended else {}
            errors = run.errors(run.logs())
            if not ended or errors:
                failed.append(level)
                print("bake: %s did not start cleanly: %s" % (level, errors or "no end"), file=sys.stderr)
            for name, data in files.items():
                with open(os.path.join(a.out, name), "wb") as f:
                    f.write(base64.b64decode(data))
                baked += 1
    finally:
        d.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print("bake: %d navigation meshes for %d levels in %s" % (baked, len(levels), a.out))
    return 1 if failed else 0


if __name__ == "__main__":
    start = time.time()
    status = main()
    print("bake: %.0f s" % (time.time() - start))
    sys.exit(status)
