#!/usr/bin/env python3
"""Makes the built game into a site: the installable app's manifest and
icons, the credits page, the service worker that keeps this version's files,
and a gzip copy beside each file for a host to send compressed.

    site.py --site DIR --project-root ROOT [--dist OUT]

tools/web.sh runs it after each build of prowl.js, prowl.wasm and prowl.data
into DIR; with --dist the finished files are also copied into OUT, for any
static host to serve as they are.
"""

import argparse
import gzip
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys

import markdown

# What the page loads and the service worker keeps: every file of the site.
PAGE_FILES = ["index.html", "prowl.js", "prowl.wasm", "prowl.data", "manifest.webmanifest", "icon-192.png",
              "icon-512.png", "credits.html"]


def fail(text):
    print("site.py: " + text, file=sys.stderr)
    sys.exit(1)


def write(path, data):
    """Writes a file of ours: never through a link or over anything but a regular file."""
    if os.path.islink(path) or (os.path.exists(path) and not os.path.isfile(path)):
        fail("%s is not a regular file of ours; left as it is" % path)
    tmp = path + ".tmp"
    if os.path.lexists(tmp):
        if os.path.islink(tmp) or not os.path.isfile(tmp):
            fail("%s is not a regular file of ours; left as it is" % tmp)
        os.unlink(tmp)
    with open(tmp, "xb") as f:
        f.write(data)
    os.replace(tmp, path)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def version(root):
    text = read(os.path.join(root, "CMakeLists.txt")).decode()
    m = re.search(r"project\(\s*prowl\s+VERSION\s+([0-9][0-9.]*)", text)
    if not m:
        fail("%s: no VERSION in project()" % os.path.join(root, "CMakeLists.txt"))
    return m.group(1)


def credits_page(root, ver):
    notices = read(os.path.join(root, "THIRD_PARTY.md")).decode()
    licence = read(os.path.join(root, "LICENSE")).decode()
    return ("<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Prowl %s: credits</title>\n"
            "<style>body { margin: 0; padding: 16px; background: #10140f; color: #e8e4d8;"
            " font: 14px/1.45 \"DejaVu Sans\", sans-serif; max-width: 60em; }"
            " pre { white-space: pre-wrap; font: inherit; } a { color: #c8a040; }"
            " table { border-collapse: collapse; } th, td { border: 1px solid #3a4334; padding: 4px 8px;"
            " text-align: left; vertical-align: top; } code { color: #d8cfb4; }</style>\n</head>\n<body>\n"
            "<p><a href=\"index.html\">Back to the game</a> &middot; Prowl %s</p>\n"
            "%s\n<h2>Prowl's licence</h2>\n<pre>%s</pre>\n</body>\n</html>\n"
            % (html.escape(ver), html.escape(ver), markdown.markdown(notices, extensions=["tables"]),
               html.escape(licence))).encode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--project-root", required=True)
    ap.add_argument("--dist")
    a = ap.parse_args()
    root, site = a.project_root, a.site
    ver = version(root)

    write(os.path.join(site, "manifest.webmanifest"), read(os.path.join(root, "web", "manifest.webmanifest")))
    for size in (192, 512):
        png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                              os.path.join(root, "packaging", "prowl.svg")], check=True, capture_output=True).stdout
        write(os.path.join(site, "icon-%d.png" % size), png)
    write(os.path.join(site, "credits.html"), credits_page(root, ver))

    for f in PAGE_FILES:
        if not os.path.isfile(os.path.join(site, f)):
            fail("%s: missing from the site" % os.path.join(site, f))
    # The cache's name changes with any file, so a rebuild of one version is
    # taken as a new one too.
    digest = hashlib.sha256()
    for f in PAGE_FILES:
        digest.update(f.encode() + b"\0" + hashlib.sha256(read(os.path.join(site, f))).digest())
    cache = "prowl-%s-%s" % (ver, digest.hexdigest()[:12])
    worker = read(os.path.join(root, "web", "sw.js")).decode()
    worker = worker.replace("@CACHE@", cache).replace("@FILES@", json.dumps(PAGE_FILES))
    write(os.path.join(site, "sw.js"), worker.encode())

    served = PAGE_FILES + ["sw.js"]
    for f in served:
        data = read(os.path.join(site, f))
        # No name or time in the header, so one build's copies are the same bytes each time.
        write(os.path.join(site, f + ".gz"), gzip.compress(data, compresslevel=9, mtime=0))
    if a.dist:
        if os.path.islink(a.dist) or (os.path.exists(a.dist) and not os.path.isdir(a.dist)):
            fail("%s is not a folder of ours; nothing written" % a.dist)
        os.makedirs(a.dist, exist_ok=True)
        for f in served:
            for name in (f, f + ".gz"):
                write(os.path.join(a.dist, name), read(os.path.join(site, name)))
                shutil.copystat(os.path.join(site, name), os.path.join(a.dist, name))
    print("site.py: %s, version %s%s" % (site, cache, ", copied to " + a.dist if a.dist else ""))


if __name__ == "__main__":
    main()
