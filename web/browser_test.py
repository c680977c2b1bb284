#!/usr/bin/env python3
"""Plays the browser build in headless chromium, with touches, as a phone would.

Serves build-web/site on 127.0.0.1 as tools/web.sh does, then checks that:
  - the site's files come compressed, at about their gzip size; chromium
    finds the page installable (manifest, icons, service worker); with the
    network cut after the first visit a reload reaches the menu and plays
    mission 1; a new version deployed is taken on the next start;
  - the game's log lines reach the console as logs, warnings as warnings;
  - the page loads with no console error and the splash reaches the menu;
  - touches (the DevTools protocol's touch events, not mouse clicks) go from
    the menu through the level select and the briefing into mission 1;
  - the level shows the HUD's bars and the stick (a screenshot is kept);
  - a finger on the stick and another on Attack at once both act;
  - hiding the page pauses the level and silences it at once;
  - after the bot clears mission 1, a reload still has "levelscleared";
  - a second tab saves nothing over the first's progress;
  - a store the browser reads in part, refuses to write, or holds damaged is
    told to the player and loses no progress that could be kept;
  - an address the game refuses says why, and a page denied locks starts;
  - a 3x phone draws the 720 rows the layout is made for; the canvas follows
    a resize and the full screen the first tap asks for, and touches still
    land on what they show.
It also measures the figures the README quotes: the time from page load to
the menu and the frame times of two levels. Prints 'N passed, N failed'.
"""

import argparse
import base64
import gzip
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException

WIDTH, HEIGHT = 1280, 720


# No bytecode beside the sources.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve import serve  # noqa: E402  (the site's own server, beside this file)

# What the page loads, and what the service worker must keep of it.
SITE_FILES = ["index.html", "prowl.js", "prowl.wasm", "prowl.data", "manifest.webmanifest", "icon-192.png",
              "icon-512.png", "credits.html", "sw.js"]


def start_browser(chromium, driver_path, profile):
    o = Options()
    o.binary_location = chromium
    for flag in [
        "--headless=new",
        # Software WebGL 2: ANGLE over SwiftShader, which headless chromium
        # only offers when asked.
        "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--ignore-gpu-blocklist",
        "--no-first-run", "--no-default-browser-check", "--disable-quic", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-extensions", "--disable-dev-shm-usage",
        "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + profile,
        "--window-size=%d,%d" % (WIDTH, HEIGHT),
    ]:
        o.add_argument(flag)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service(executable_path=driver_path), options=o)
    d.set_window_size(WIDTH, HEIGHT)
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    return d


class Run:
    def __init__(self, driver, base, out):
        self.d, self.base, self.out = driver, base, out
        self.passed, self.failed = 0, 0
        self.console = []

    def check(self, ok, what):
        if ok:
            self.passed += 1
            print("ok: " + what, flush=True)
        else:
            self.failed += 1
            print("FAILED: " + what, flush=True)
        return ok

    def logs(self):
        got = self.d.get_log("browser")
        self.console.extend(got)
        return got

    def errors(self, entries):
        return [e["message"] for e in entries if e["level"] == "SEVERE"]

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def scene(self):
        return self.js("return window.Module && Module.calledRun && Module.ccall"
                       " ? Module.ccall('prowl_scene_name', 'string', [], []) : ''")

    def rect(self, path):
        text = self.js("return window.Module && Module.calledRun"
                       " ? Module.ccall('prowl_page_rect', 'string', ['string'], [arguments[0]]) : ''", path)
        if not text:
            return None
        left, top, right, bottom = (float(v) for v in text.split())
        return left, top, right, bottom

    def sizes(self):
        """What the player can read and press now, in CSS pixels: (label
        font sizes, button sizes) as {path: size} and {path: (w, h)}."""
        text = self.js("return window.Module && Module.calledRun"
                       " ? Module.ccall('prowl_page_sizes', 'string', [], []) : ''") or ""
        labels, buttons = {}, {}
        for line in text.splitlines():
            kind, rest = line.split(" ", 1)
            if kind == "label":
                path, size = rest.rsplit(" ", 1)
                labels[path] = min(float(size), labels.get(path, 1e9))
            elif kind == "button":
                path, w, h = rest.rsplit(" ", 2)
                buttons[path] = (float(w), float(h))
        return labels, buttons

    def check_sizes(self, where):
        """Every label shown at least 11 CSS px high and every button at
        least 48 CSS px each way."""
        labels, buttons = self.sizes()
        small = ["%s %.1f" % (p, v) for p, v in labels.items() if v < 11 - 0.05]
        small += ["%s %.0fx%.0f" % (p, w, h) for p, (w, h) in buttons.items() if min(w, h) < 48 - 0.05]
        least_label = min(labels.values()) if labels else 0
        least_button = min(min(v) for v in buttons.values()) if buttons else 0
        return self.check(labels and buttons and not small,
                          "%s: %d labels at least %.1f CSS px high, %d buttons at least %.1f CSS px%s"
                          % (where, len(labels), least_label, len(buttons), least_button,
                             "; too small: " + ", ".join(small[:8]) if small else ""))

    def quality(self):
        return self.js("return window.Module && Module.calledRun"
                       " ? Module.ccall('prowl_quality', 'string', [], []) : ''")

    def wait(self, what, test, timeout):
        end = time.time() + timeout
        while time.time() < end:
            got = test()
            if got:
                return got
            time.sleep(0.05)
        return None

    def touch(self, points, kind):
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1} for i, x, y in points],
        })

    def tap(self, path, timeout=20):
        """A finger down and up on the middle of the object, once it is on screen."""
        r = self.wait(path, lambda: self.rect(path), timeout)
        if not r:
            return False
        x, y = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
        self.touch([(0, x, y)], "touchStart")
        time.sleep(0.15)
        self.touch([], "touchEnd")
        time.sleep(0.2)
        return True

    def load(self, args="", reset_logs=True):
        url = self.base + "index.html?windowed" + ("&args=" + args.replace(" ", "%20") if args else "")
        self.d.get(url)
        if reset_logs:
            self.logs()

    def note(self):
        """The page's note to the player, or '' when none shows."""
        return self.js("var n = document.getElementById('note');"
                       "return n.classList.contains('hidden') ? '' : document.getElementById('note-text').textContent")

    def menu(self, args=""):
        self.load(args)
        return self.wait("menu", lambda: self.scene() == "Menu", 90)

    def built_meshes(self, shipped_folder):
        """Meshes in the page's cache folder that the build did not ship: ones
        a level had to build in the browser."""
        names = self.js("return FS.readdir('/prowl/cache/prowl/navmesh')")
        shipped = set(os.listdir(shipped_folder))
        return [n for n in names if n.endswith(".navmesh") and n not in shipped]

    def stored_prefs(self):
        """The store's files as the page holds them, read by SQLite here."""
        files = self.js("""
          var out = {};
          ['prefs.sqlite', 'prefs.sqlite-wal'].forEach(function (n) {
            try {
              var b = FS.readFile('/persist/' + n), s = '';
              for (var i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
              out[n] = btoa(s);
            } catch (e) {}
          });
          return out;""")
        if "prefs.sqlite" not in files:
            return None
        folder = tempfile.mkdtemp()
        try:
            for name, data in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(base64.b64decode(data))
            db = sqlite3.connect(os.path.join(folder, "prefs.sqlite"))
            values = dict(db.execute("SELECT key, value FROM prefs"))
            db.close()
            return values
        finally:
            shutil.rmtree(folder)


def into_mission1(run):
    """Touches into mission 1: Start, the first mission's tile, Play. A panel
    that is still sliding in may let a tap fall through, as it would for a
    player, who taps again. Whether the level started."""
    steps = [("Canvas/MainPanel/Start", lambda: run.rect("Canvas/LevelSelect/Mission1"), 3),
             ("Canvas/LevelSelect/Mission1", lambda: run.rect("Canvas/AcceptPanel/Play"), 3),
             ("Canvas/AcceptPanel/Play", lambda: run.scene() == "Level01", 20)]
    ok = True
    for path, then, patience in steps:
        ok = ok and any(run.tap(path) and run.wait(path, then, patience) for _ in range(3))
        if not ok:
            print("no way on from " + path)
    return bool(ok and run.wait("Level01", lambda: run.scene() == "Level01", 60))


def console_text(message):
    """What the page logged, without the source and place chromium puts before it."""
    m = re.match(r'^\S+ \d+:\d+ "(.*)"$', message, re.S)
    return m.group(1) if m else message


def check_app(run, site):
    """The site as a phone player meets it: downloaded compressed, installed
    as an app, opened again without a network, and updated. On an address
    of its own (another port: another origin, with no service worker yet),
    from a copy of the site that a new version can be deployed over."""
    folder = tempfile.mkdtemp(prefix="prowl-site-")
    for name in os.listdir(site):
        if os.path.isfile(os.path.join(site, name)) and not os.path.islink(os.path.join(site, name)):
            shutil.copyfile(os.path.join(site, name), os.path.join(folder, name))
    server = serve(folder)
    port = server.server_address[1]
    main_base, run.base = run.base, "http://127.0.0.1:%d/" % port
    d = run.d
    try:
        # The encoding each file is sent with, as a browser asks for it.
        encodings = {}
        for f in SITE_FILES:
            req = urllib.request.Request(run.base + f, headers={"Accept-Encoding": "gzip, deflate, br"})
            with urllib.request.urlopen(req) as r:
                encodings[f] = r.headers.get("Content-Encoding")
        plain = [f for f, e in encodings.items() if e != "gzip"]
        run.check(not plain, "every file of the site is sent gzip-compressed%s" %
                  ("; plain: " + ", ".join(plain) if plain else ""))

        # What the first visit transfers, by the browser's own count, against
        # each file's gzip -9 size. Without the service worker, so each file
        # is counted as it comes over the network.
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        d.get(run.base + "index.html?windowed&noworker")
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        sizes = run.js("return performance.getEntriesByType('navigation').concat("
                       "performance.getEntriesByType('resource')).map(function (e) {"
                       " return [e.name.replace(/[?#].*$/, '').split('/').pop(), e.encodedBodySize,"
                       " e.decodedBodySize]; })")
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        got = {name: (sent, size) for name, sent, size in sizes}
        lines, far, sent_total, gz_total = [], [], 0, 0
        for f in ["index.html", "prowl.js", "prowl.wasm", "prowl.data"]:
            with open(os.path.join(folder, f), "rb") as fh:
                gz = len(gzip.compress(fh.read(), compresslevel=9))
            sent = got.get(f, (0, 0))[0]
            sent_total += sent
            gz_total += gz
            lines.append("%s %d B for %d B gzip" % (f, sent, gz))
            if not sent or abs(sent - gz) > gz * 0.10:
                far.append(f)
        print("  transferred: " + "; ".join(lines))
        run.check(not far, "each file's transferred size is within 10 %% of its gzip size (%d B for %d B)%s"
                  % (sent_total, gz_total, "; not: " + ", ".join(far) if far else ""))

        # The first visit as a player makes it: the page installs its worker,
        # which keeps every file of this version.
        run.load()
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        kept = run.wait("the files kept", lambda: run.d.execute_async_script("""
            var done = arguments[arguments.length - 1];
            if (!navigator.serviceWorker.controller) return done(null);
            caches.keys().then(function (names) {
              if (names.length !== 1) return done(null);
              return caches.open(names[0]).then(function (c) { return c.keys(); }).then(function (keys) {
                done(keys.map(function (k) { return k.url.split('/').pop(); }));
              });
            }).catch(function () { done(null); });"""), 60) or []
        missing = [f for f in SITE_FILES if f != "sw.js" and f not in kept]
        run.check(kept and not missing, "the service worker keeps the site's files after the first visit%s"
                  % ("; missing: " + ", ".join(missing) if missing else ""))
        # The version the build says, and the credits it links to.
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        with open(os.path.join(root, "CMakeLists.txt")) as fh:
            want = re.search(r"project\(prowl VERSION (\S+)", fh.read()).group(1)
        about = run.js("var a = document.querySelector('#loading .about'), l = a && a.querySelector('a');"
                       "return a && l ? [a.textContent, l.href, getComputedStyle(a).display] : null")
        credits = ""
        if about:
            with urllib.request.urlopen(about[1]) as r:
                credits = r.read().decode()
        run.check(about and about[0].startswith("Prowl %s " % want) and about[2] != "none" and
                  "<table>" in credits and "SDL2" in credits and "Fork Awesome" in credits,
                  "the loading screen shows the version (\"%s\") and links to the credits"
                  % (about[0] if about else "nothing"))
        manifest = d.execute_cdp_cmd("Page.getAppManifest", {})
        errors = d.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors", [])
        data = json.loads(manifest.get("data") or "{}")
        run.check(manifest.get("url", "").endswith("/manifest.webmanifest") and not manifest.get("errors") and
                  data.get("orientation") == "landscape" and not errors and kept,
                  "chromium finds the page installable: a manifest held sideways and a service worker (%s)"
                  % ([e.get("errorId") for e in errors] or manifest.get("errors") or "no errors"))

        # The network cut: the address answers no more, and the browser is
        # told it is offline. The page, the game and mission 1 still start.
        server.shutdown()
        server.server_close()
        d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            offline_menu, played, why = None, None, ""
            try:
                offline_menu = run.menu()
                screenshot(run, "web-offline-menu.png")
                played = offline_menu and into_mission1(run) and run.wait(
                    "HUD", lambda: run.rect("Player/HUD/Stick"), 30)
                time.sleep(1)
                screenshot(run, "web-offline-level01.png")
            except WebDriverException as e:  # the page itself not found
                why = "; " + e.msg.splitlines()[0]
            run.check(offline_menu and played, "with the network cut after the first visit, a reload reaches "
                      "the menu and plays mission 1 (%s, %s%s)" % (bool(offline_menu), bool(played), why))
        finally:
            d.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

        # A new version deployed over the same address: its page and its
        # worker differ, as a build of new code makes them.
        def redeploy(name, old, new):
            path = os.path.join(folder, name)
            with open(path, "rb") as fh:
                text = fh.read()
            if old not in text:
                raise AssertionError("%s holds no %r" % (name, old))
            text = text.replace(old, new)
            for target, data in ((path, text), (path + ".gz", gzip.compress(text, compresslevel=9))):
                with open(target, "wb") as fh:
                    fh.write(data)

        old_cache = run.d.execute_async_script("var done = arguments[arguments.length - 1];"
                                               "caches.keys().then(function (n) { done(n[0]); })")
        version = want
        redeploy("index.html", ("Prowl %s" % version).encode(), ("Prowl %s-next" % version).encode())
        redeploy("sw.js", old_cache.encode(), (old_cache + "-next").encode())
        server = serve(folder, port)
        run.load()

        def new_page():
            try:
                return (run.scene() == "Menu" and
                        run.js("var a = document.querySelector('#loading .about'); return a && a.textContent"))
            except Exception:  # the page reloading itself as it is asked
                return None

        # The page reloads itself once the new files are in: wait for a menu
        # that stays up.
        start = run.wait("the menu", new_page, 90)
        time.sleep(2)
        settled = new_page()
        caches_now = run.d.execute_async_script("var done = arguments[arguments.length - 1];"
                                                "caches.keys().then(done)")
        run.check(start and settled and ("%s-next" % version) in settled and caches_now == [old_cache + "-next"],
                  "a new version deployed is taken on the next start (\"%s\", caches %s)" % (settled, caches_now))
        run.logs()
    finally:
        server.shutdown()
        server.server_close()
        d.execute_cdp_cmd("Network.disable", {})
        run.base = main_base
        shutil.rmtree(folder, ignore_errors=True)


def frame_stats(lines):
    for line in lines:
        m = re.search(r"frames: (\d+), frame time mean ([\d.]+) ms, median ([\d.]+) ms, "
                      r"95th percentile ([\d.]+) ms", line)
        if m:
            return {"frames": int(m.group(1)), "mean": float(m.group(2)), "median": float(m.group(3)),
                    "p95": float(m.group(4))}
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--out", required=True, help="folder for screenshots and figures")
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    ap.add_argument("--navmesh", help="the folder of the meshes the build shipped: no level may build another")
    ap.add_argument("--measure-frames", type=int, default=300, help="frames per measured level; 0 skips")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    server = serve(a.site)
    profile = tempfile.mkdtemp(prefix="prowl-chromium-")
    d = start_browser(a.chromium, a.chromedriver, profile)
    run = Run(d, "http://127.0.0.1:%d/" % server.server_address[1], a.out)
    figures = {}
    try:
        # The page, the splash, the menu.
        run.load()
        menu = run.wait("menu", lambda: run.scene() == "Menu", 90)
        if run.check(menu, "the splash reaches the menu"):
            figures["load_to_menu_ms"] = run.js("return performance.now()")
            figures["load_to_first_frame_ms"] = run.js("return window.prowlStarted")
        run.check(run.js("return !!document.createElement('canvas').getContext('webgl2')"),
                  "the browser has WebGL 2 (software)")
        run.check(not run.errors(run.logs()), "the page loads with no console error")

        check_app(run, a.site)

        # Touches into mission 1: Start, the first mission's tile, Play. A
        # panel that is still sliding in may let a tap fall through, as it
        # would for a player, who taps again.
        in_level = into_mission1(run)
        run.check(in_level, "touches go from the menu through the level select into mission 1")
        if in_level:
            # The loading screen and the level's first frames.
            hud = run.wait("HUD", lambda: run.rect("Player/HUD/Bars") and run.rect("Player/HUD/Stick"), 30)
            time.sleep(2)
            picture = screenshot(run, "web-level01.png")
            run.check(hud, "mission 1 lays out the HUD's bars and stick")
            run.check(drawn(run, picture, "Player/HUD/Bars") and drawn(run, picture, "Player/HUD/Stick"),
                      "the screenshot shows the bars and the stick where the HUD lays them out")

            # Two fingers at once: one pushes the stick forward, the other
            # presses Attack; the stick's knob must move while Attack is held.
            stick = run.rect("Player/HUD/Stick")
            attack = run.rect("Player/HUD/Buttons/Attack") or run.rect("Player/HUD/Buttons/PawAttack")
            if stick and attack:
                sx, sy = (stick[0] + stick[2]) / 2, (stick[1] + stick[3]) / 2
                ax, ay = (attack[0] + attack[2]) / 2, (attack[1] + attack[3]) / 2
                first = screenshot(run)
                before, attack_before = region(first, stick), region(first, attack)
                run.touch([(0, sx, sy)], "touchStart")
                time.sleep(0.1)
                run.touch([(0, sx, sy - 60)], "touchMove")
                time.sleep(0.1)
                run.touch([(0, sx, sy - 60), (1, ax, ay)], "touchStart")
                time.sleep(0.5)
                second = screenshot(run, "web-two-fingers.png")
                held, attack_held = region(second, stick), region(second, attack)
                run.touch([(0, sx, sy - 60)], "touchEnd")
                time.sleep(0.1)
                run.touch([], "touchEnd")
                def moved(a, b):
                    return sum(1 for p, q in zip(a, b) if abs(p - q) > 30) > len(a) // 50

                # The knob follows the first finger and the button shows
                # pressed under the second, both in the same frame.
                run.check(moved(before, held) and moved(attack_before, attack_held),
                          "the stick follows one finger while another presses Attack")
            else:
                run.check(False, "the stick and Attack are on screen")

            # Another app or tab: a hidden page gets no more animation
            # frames, so the level must pause and fall silent as it hides,
            # not when the player returns. Headless chromium never hides a
            # page, so the page is told it is hidden as a browser tells it.
            hide = ("var hidden = arguments[0];"
                    "Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});"
                    "Object.defineProperty(document, 'visibilityState', {configurable: true,"
                    " get: () => hidden ? 'hidden' : 'visible'});"
                    "document.dispatchEvent(new Event('visibilitychange'));"
                    "return window.AL && AL.currentCtx ? AL.currentCtx.gain.gain.value : -1")
            loud = run.js("return window.AL && AL.currentCtx ? AL.currentCtx.gain.gain.value : -1")
            silent = run.js(hide, True)
            run.js(hide, False)
            paused = run.wait("the pause panel", lambda: run.rect("Canvas/PausePanel/Resume"), 10)
            run.check(loud > 0 and silent == 0 and paused,
                      "hiding the page pauses the level and mutes it at once (gain %s -> %s)" % (loud, silent))
            resumed = run.tap("Canvas/PausePanel/Resume") and run.wait(
                "the HUD again", lambda: run.rect("Player/HUD/Stick"), 10)
            run.check(resumed and run.js("return AL.currentCtx.gain.gain.value") == loud,
                      "Resume brings back the level and its sound")
        run.check(not run.errors(run.logs()), "mission 1 plays with no console error")
        if a.navmesh:
            run.check(in_level and not run.built_meshes(a.navmesh), "mission 1 loads its shipped navigation mesh")

        # The bot clears mission 1 through the same inputs a player has; the
        # store must still hold the new "levelscleared" after a reload.
        before = (run.stored_prefs() or {}).get("levelscleared", 0)
        run.load("--scene Level01 --bot --fixed-fps 30")
        ended = run.wait("the bot's run", lambda: run.js("return window.prowlEnded !== undefined"), 400)
        lines = [e["message"] for e in run.logs()]
        cleared = any("cleared" in line.lower() for line in lines)
        run.check(ended and cleared, "the bot clears mission 1 in the browser")
        run.load()
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        values = run.stored_prefs() or {}
        run.check(values.get("levelscleared", 0) > before,
                  "a reload still has the new levelscleared (%s, was %s)" % (values.get("levelscleared"), before))
        run.check(not run.errors(run.logs()), "the level clear and the reload log no console error")
        # The game's lines carry their level ("warning: ", "error: ") or none;
        # the page's own warnings start "prowl: ".
        said = [(e["level"], console_text(e["message"])) for e in run.console]
        plain = [t for level, t in said if level == "INFO"]
        wrong = [t for level, t in said if level == "WARNING" and not t.startswith(("warning: ", "prowl: "))]
        wrong += [t for level, t in said if level == "INFO" and t.startswith(("warning: ", "error: "))]
        run.check(plain and not wrong, "the game's log lines reach the console as logs, warnings only as warnings "
                  "(%d logs, as \"%s\"; wrong level: %s)" % (len(plain), plain[-1] if plain else "", wrong[:3]))

        # A second tab of the game must not copy its older store over the
        # first tab's: it says so, and what it writes never reaches the
        # browser's storage, while the first tab's writes still do.
        first = d.current_window_handle
        d.switch_to.new_window("tab")
        second = d.current_window_handle
        run.load()
        run.wait("menu in a second tab", lambda: run.scene() == "Menu", 90)
        told = run.js("var n = document.getElementById('note');"
                      "return !n.classList.contains('hidden') && /another tab/.test(n.textContent)")
        run.check(told, "a second tab says the progress is kept by the other tab")
        write_out = ("FS.writeFile('/persist/' + arguments[0], 'x'); Module.keepWrittenFiles();"
                     "var done = arguments[arguments.length - 1]; setTimeout(done, 1500);")
        read_in = ("var done = arguments[arguments.length - 1], name = arguments[0];"
                   "FS.syncfs(true, function () { done(FS.readdir('/persist').indexOf(name) >= 0); });")
        d.execute_async_script(write_out, "from-second-tab")
        d.switch_to.window(first)
        # Read before writing: the first tab's own copy-out would remove
        # what the second put there and hide the fault.
        first_sees = d.execute_async_script(read_in, "from-second-tab")
        d.execute_async_script(write_out, "from-first-tab")
        d.switch_to.window(second)
        second_sees = d.execute_async_script(read_in, "from-first-tab")
        run.check(not first_sees and second_sees,
                  "only the first tab's writes are kept (second's seen: %s, first's seen: %s)" % (first_sees, second_sees))
        # In a level the note stays clear of the objective card, and the
        # player can put it away.
        run.load("--scene Level01")
        card = run.wait("objective", lambda: run.rect("Canvas/GamePlay/GameplayPanel/Objective"), 60)
        box = run.js("var r = document.getElementById('note').getBoundingClientRect();"
                     "return [r.left, r.top, r.right, r.bottom]")
        close = run.js("var r = document.getElementById('note-close').getBoundingClientRect();"
                       "return [r.left, r.top, r.right, r.bottom]")
        apart = card and (box[2] <= card[0] or card[2] <= box[0] or box[3] <= card[1] or card[3] <= box[1])
        screenshot(run, "web-second-tab-note.png")
        x, y = (close[0] + close[2]) / 2, (close[1] + close[3]) / 2
        run.touch([(0, x, y)], "touchStart")
        time.sleep(0.1)
        run.touch([], "touchEnd")
        gone = run.wait("note dismissed", lambda: not run.note(), 3)
        run.check(run.note() == "" and apart and gone and close[2] - close[0] >= 48,
                  "the second tab's note stays clear of the objective (%s, %s) and a tap dismisses it" % (box, card))
        d.close()
        d.switch_to.window(first)
        run.js("try { FS.unlink('/persist/from-first-tab'); } catch (e) {} Module.keepWrittenFiles();")
        run.logs()

        # The browser failing the store under the game. A read that loses a
        # file must not let the game save the part it read over the whole:
        # once the browser reads again, the progress is all there.
        kept = (run.stored_prefs() or {}).get("levelscleared", 0)
        hook = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            var realGet = IDBObjectStore.prototype.get;
            IDBObjectStore.prototype.get = function (key) {
              var r = realGet.apply(this, arguments);
              if (/-wal$/.test(String(key))) Object.defineProperty(r, 'onsuccess', { set: function (f) {
                var req = this;
                this.addEventListener('success', function () { req.onerror({ target: req, preventDefault: function () {} }); });
              } });
              return r;
            };"""})
        run.menu()
        told = run.note()
        # A commit of this visit, to be copied out if the page would.
        run.js("FS.writeFile('/persist/partial', 'x'); Module.keepWrittenFiles();")
        time.sleep(1)
        d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hook["identifier"]})
        run.menu()
        after = run.stored_prefs() or {}
        run.check("could not be read" in told and after.get("levelscleared", 0) == kept
                  and not run.js("return FS.readdir('/persist').indexOf('partial') >= 0"),
                  "a store read in part says so and saves nothing over it (levelscleared %s, was %s; note %r)"
                  % (after.get("levelscleared"), kept, told))
        # A copy-out the browser refuses (a full store aborts it) is told,
        # and the next commit after room is made is kept.
        run.js("""
            window.refuseWrites = true;
            var realPut = IDBObjectStore.prototype.put;
            IDBObjectStore.prototype.put = function () {
              var r = realPut.apply(this, arguments), t = this.transaction;
              if (window.refuseWrites) setTimeout(function () { try { t.abort(); } catch (e) {} }, 0);
              return r;
            };
            FS.writeFile('/persist/refused', 'x'); Module.keepWrittenFiles();""")
        full = run.wait("note", lambda: run.note(), 5) or ""
        run.js("window.refuseWrites = false; FS.writeFile('/persist/room', 'x'); Module.keepWrittenFiles();")
        again = run.wait("note gone", lambda: not run.note(), 5)
        stored = d.execute_async_script("""
            var done = arguments[arguments.length - 1];
            IDBFS.getRemoteSet({ mountpoint: '/persist' }, function (e, remote) {
              done(e ? String(e) : Object.keys(remote.entries)); });""")
        run.check("not being saved" in full and again and "/persist/room" in stored and "/persist/refused" in stored,
                  "a refused copy-out is told, and saving resumes once the browser takes it (%r, %s)" % (full, stored))
        run.js("['refused', 'room'].forEach(function (n) { FS.unlink('/persist/' + n); }); Module.keepWrittenFiles();")
        # A store damaged past reading: the game says so once, plays, and
        # keeps the damaged copy.
        run.js("FS.writeFile('/persist/prefs.sqlite', 'junk'.repeat(3000));"
               "FS.writeFile('/persist/prefs.sqlite-wal', 'junk'.repeat(3000)); Module.keepWrittenFiles();")
        time.sleep(1)
        played = run.menu()
        first_note = run.note()
        aside = run.js("return FS.readdir('/persist').filter(function (n) { return /corrupt/.test(n); })")
        # The next start says nothing more; it is also a page the browser
        # denies locks between tabs (one framed without an origin of its
        # own), which must still read the progress and start.
        hook = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            LockManager.prototype.request = function () {
              return Promise.reject(new DOMException('no locks here', 'SecurityError'));
            };"""})
        unlocked = run.menu()
        d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hook["identifier"]})
        run.check(played and "could not be read" in first_note and not run.note() and aside,
                  "a damaged store is told once (%r, then %r), the game plays, and the damaged copy is kept (%s)"
                  % (first_note, run.note(), aside))
        run.check(unlocked, "a page denied locks between tabs still starts")
        # The store's own error line about the damage was asked for here.
        run.logs()
        run.console = [e for e in run.console if "kept it as" not in e["message"]]
        # A mistyped address tells why the game did not start.
        run.load("--no-such-option")
        why = run.wait("refused", lambda: run.js("var r = document.getElementById('refused');"
                                                  "return r && !r.classList.contains('hidden') && r.innerText"), 20)
        run.check(why and "--no-such-option" in why, "a game refused by its address says why (%r)" % (why,))
        run.logs()

        # The quality chosen in the menu's settings is the one a reload
        # starts with (kept under a key of our own).
        run.menu()
        chose = (run.tap("Canvas/MainPanel/Settings") and run.tap("Canvas/SettingsPanel/LowQuality")
                 and run.wait("Low", lambda: run.quality() == "Low", 5))
        time.sleep(1)
        run.menu()
        kept = run.wait("Low again", lambda: run.quality() == "Low", 10)
        stored = (run.stored_prefs() or {}).get("prowl.quality")
        run.check(chose and kept and stored == 1,
                  "the quality chosen survives a reload (%s, stored %s)" % (run.quality(), stored))
        # Back to the project's own, which the frame times below are measured at.
        run.tap("Canvas/MainPanel/Settings") and run.tap("Canvas/SettingsPanel/MedQuality")
        run.wait("Medium", lambda: run.quality() == "Medium", 5)
        time.sleep(1)
        run.logs()

        # A phone's screen, three pixels to a CSS pixel, 19.5:9. The layout is
        # made for a screen 720 pixels tall, so the canvas draws that many
        # rows rather than all 1170 the phone has (where the buttons would be
        # too small for a thumb); turned to a smaller window at twice the
        # pixels it still follows, and a touch lands where a button shows.
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True})
        run.load()
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        size = lambda: run.js("var c = document.getElementById('canvas');"
                              "return [c.width, c.height, window.innerWidth, window.innerHeight]")
        run.check(run.wait("720 rows", lambda: size()[1] == 720 and abs(size()[0] - 844 * 720 / 390) <= 1, 10),
                  "a 3x phone's canvas draws the 720 rows the layout is made for (%s)" % size())
        time.sleep(1)
        run.check_sizes("the menu at 844 x 390 @3x")
        run.load("--scene Level01")
        hud = run.wait("HUD", lambda: run.scene() == "Level01" and run.rect("Player/HUD/Stick"), 60)
        time.sleep(2)
        screenshot(run, "web-phone-level01.png")
        if run.check(hud, "mission 1 starts on the phone"):
            run.check_sizes("mission 1's HUD at 844 x 390 @3x")
        # Held upright, the page asks to turn the phone and the level pauses
        # as it does when the player looks away; turned back, it stays paused
        # until the player resumes.
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True,
                           "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
        prompt = run.wait("the rotate prompt", lambda: run.js(
            "return getComputedStyle(document.getElementById('turn')).display !== 'none'"), 10)
        paused = run.wait("paused", lambda: run.rect("Canvas/PausePanel/Resume"), 10)
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 844, "height": 390, "deviceScaleFactor": 3, "mobile": True,
                           "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        time.sleep(2)
        still = run.rect("Canvas/PausePanel/Resume") and not run.rect("Player/HUD/Stick")
        screenshot(run, "web-phone-paused.png")
        run.check(prompt and paused and still,
                  "the rotate prompt pauses the level, which stays paused once turned back (%s, %s, %s)"
                  % (bool(prompt), bool(paused), bool(still)))
        if still:
            run.check_sizes("the pause panel at 844 x 390 @3x")
            run.check(run.tap("Canvas/PausePanel/Resume") and run.wait("HUD", lambda: run.rect("Player/HUD/Stick"), 10),
                      "Resume brings the level back after the rotate prompt")
        run.load()
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 740, "height": 360, "deviceScaleFactor": 2, "mobile": True})
        run.check(run.wait("resized", lambda: size() == [1480, 720, 740, 360], 10),
                  "the canvas follows the window (%s)" % size())
        time.sleep(1)
        run.check_sizes("the menu at 740 x 360 @2x")
        start = run.wait("Start", lambda: run.rect("Canvas/MainPanel/Start"), 10)
        run.check(start is not None and start[2] <= 740 and start[3] <= 360,
                  "the menu is laid out in the new window (%s)" % (start,))
        run.check(any(run.tap("Canvas/MainPanel/Start") and
                      run.wait("level select", lambda: run.rect("Canvas/LevelSelect/Mission1"), 3) for _ in range(3)),
                  "a touch on the smaller, denser screen lands on the button it shows")
        time.sleep(1)
        run.check_sizes("the level select at 740 x 360 @2x")
        run.load("--scene Level01")
        if run.check(run.wait("HUD", lambda: run.scene() == "Level01" and run.rect("Player/HUD/Stick"), 60),
                     "mission 1 starts on the smaller phone"):
            time.sleep(2)
            run.check_sizes("mission 1's HUD at 740 x 360 @2x")
            run.js("Module.ccall('prowl_look_away', null, ['number'], [1])")
            if run.wait("paused", lambda: run.rect("Canvas/PausePanel/Resume"), 10):
                time.sleep(1)
                run.check_sizes("the pause panel at 740 x 360 @2x")
        d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        run.check(not run.errors(run.logs()), "the denser screen logs no console error")

        # As a phone player opens it (no "windowed"): the first tap takes
        # the page full screen and still presses what it lands on, and the
        # game follows the screen it is given.
        d.get(run.base + "index.html")
        run.wait("menu", lambda: run.scene() == "Menu", 90)
        windowed = run.js("return [window.innerWidth, window.innerHeight]")
        pressed = run.tap("Canvas/MainPanel/Start") and run.wait(
            "level select", lambda: run.rect("Canvas/LevelSelect/Mission1"), 5)
        full = run.wait("full screen", lambda: run.js("return !!document.fullscreenElement"), 5)

        def fills_screen():
            width, height, inner_width, inner_height = size()
            ratio = run.js("return window.devicePixelRatio")
            tile = run.rect("Canvas/LevelSelect/Mission1")
            return ([inner_width, inner_height] != windowed and
                    [width, height] == [round(inner_width * ratio), round(inner_height * ratio)] and
                    tile is not None and tile[2] <= inner_width and tile[3] <= inner_height)

        fits = run.wait("the game filling the screen", fills_screen, 10)
        run.check(full and pressed and fits, "the first tap goes full screen and presses Start (%s -> %s)" %
                  (windowed, size()[2:]))
        # Left by the player (a swipe, the back gesture): the next tap asks again.
        run.js("if (document.fullscreenElement) document.exitFullscreen();")
        left = run.wait("windowed", lambda: run.js("return !document.fullscreenElement"), 5)
        run.tap("Canvas/LevelSelect/Mission1")
        again = run.wait("full screen again", lambda: run.js("return !!document.fullscreenElement"), 5)
        run.check(left and again, "a tap after leaving full screen asks for it again")
        run.js("if (document.fullscreenElement) document.exitFullscreen();")
        run.check(not run.errors(run.logs()), "full screen logs no console error")

        # Over a phone's connection the files take seconds: the loading bar
        # must be on screen and fill as they arrive.
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        # Past the service worker too, which would hand the kept files at once.
        d.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 40, "downloadThroughput": 2.5e6, "uploadThroughput": 1e6})
        run.load()
        widths, seen, status = [], None, ""
        end = time.time() + 30
        while time.time() < end and run.js("return !document.getElementById('loading').classList.contains('hidden')"):
            w = run.js("var f = document.getElementById('fill'), b = document.getElementById('bar');"
                       "return f.getBoundingClientRect().width / b.getBoundingClientRect().width")
            if 0.2 < w < 0.9 and seen is None:
                seen = screenshot(run, "web-loading.png")
                bar = run.js("var r = document.getElementById('fill').getBoundingClientRect();"
                             "return [r.left, r.top, r.right, r.bottom]")
                status = run.js("return document.getElementById('status').textContent")
            widths.append(w)
            time.sleep(0.1)
        d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        d.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
        d.execute_cdp_cmd("Network.disable", {})
        rising = sorted(set(round(w, 2) for w in widths if 0 < w < 1))
        # The fill's gold (brightness 141, the empty bar's 43) where the page
        # lays it out.
        fill = region(seen, bar) if seen is not None else []
        gold = len(fill) > 0 and sum(1 for p in fill if p > 100) > len(fill) // 2
        run.check(len(rising) >= 3 and gold and re.match(r"^Loading… \d+%$", status) and
                  run.wait("menu", lambda: run.scene() == "Menu", 90),
                  "the loading bar shows and fills while the files arrive (%d steps, \"%s\")" % (len(rising), status))
        run.logs()

        # A browser without WebGL 2 gets a plain message, not a broken game.
        hook = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            var real = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (kind) {
              return kind === 'webgl2' ? null : real.apply(this, arguments);
            };"""})
        run.load()
        time.sleep(1)
        shown = run.js("var n = document.getElementById('nowebgl');"
                       "return !n.classList.contains('hidden') && /WebGL 2/.test(n.textContent)"
                       " && !document.querySelector('script[src=\"prowl.js\"]')")
        screenshot(run, "web-no-webgl2.png")
        run.check(shown, "without WebGL 2 the page says so and loads no game")
        d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hook["identifier"]})
        run.logs()

        # Frame times, as the desktop's 'prowl play --stats --frames N' gives them.
        if a.measure_frames:
            for level in ("Level01", "Level32"):
                run.load("--scene %s --stats --frames %d" % (level, a.measure_frames))
                run.wait(level, lambda: run.js("return window.prowlEnded !== undefined"), 300)
                stats = frame_stats([e["message"] for e in run.logs()])
                if run.check(stats is not None, "frame times of %s measured" % level):
                    figures[level] = stats
                if a.navmesh:
                    run.check(not run.built_meshes(a.navmesh), "%s loads its shipped navigation mesh" % level)
    finally:
        bad = [e for e in run.console if e["level"] == "SEVERE"]
        for e in bad:
            print("console error: " + e["message"])
        with open(os.path.join(a.out, "web-console.log"), "w") as f:
            for e in run.console:
                f.write("%s %s\n" % (e["level"], e["message"]))
        with open(os.path.join(a.out, "web-figures.json"), "w") as f:
            json.dump(figures, f, indent=2)
        d.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print(json.dumps(figures))
    print("%d passed, %d failed" % (run.passed, run.failed))
    return 0 if run.failed == 0 else 1


def read_png(data):
    """Width, height and rows of RGB(A) bytes of an 8-bit PNG, as chromium writes them."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        size = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + size]
        pos += 12 + size
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[12] == 0, "only 8-bit, non-interlaced pictures"
            channels = {2: 3, 6: 4}[body[9]]
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def region(picture, rect):
    """The brightness of each pixel of the screenshot under a page rectangle."""
    width, height, channels, rows = picture
    left, top, right, bottom = (int(round(v)) for v in rect)
    out = []
    for y in range(max(0, top), min(height, bottom)):
        row = rows[y]
        for x in range(max(0, left), min(width, right)):
            out.append(sum(row[x * channels:x * channels + 3]) // 3)
    return out


def screenshot(run, name=None):
    data = base64.b64decode(run.d.get_screenshot_as_base64())
    if name:
        with open(os.path.join(run.out, name), "wb") as f:
            f.write(data)
    return read_png(data)


def drawn(run, picture, path):
    """Whether the object shows as something drawn: its area holds both dark
    and light pixels (a card with an icon and text, a ring with a knob),
    where a HUD left undrawn would show only the smooth 3D view."""
    r = run.rect(path)
    if not r:
        return False
    px = region(picture, r)
    return bool(px) and max(px) - min(px) > 60


if __name__ == "__main__":
    sys.exit(main())
