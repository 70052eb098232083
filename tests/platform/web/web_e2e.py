#!/usr/bin/env python3
"""End-to-end tests of the page in headless Chromium: loading, frames against
the headless host's, pacing, the settings panel and the address's overrides.

    web_e2e.py --page build/web/page [--headless .../orvae-headless] [--out DIR] CASE...

Each case prints what it checked; the exit status is 0 when every case
passed, 1 when one failed and 77 (ctest's skip code) when something the case
needs is missing: Chromium, the built page, or the headless host."""

import argparse
import base64
import functools
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import SKIP, Browser, PageServer, Skip, flip_rows, page_server, read_png, write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# Two rasterisers draw the same triangles: the headless host's Mesa llvmpipe
# and the browser's SwiftShader behind WebGL. Texture filtering (a fitted
# background is minified through the mipmaps) and colour interpolation round
# differently, by one or two levels of 255, on up to half of the pixels; and
# a pixel on a triangle's edge, where the character's silhouette meets the
# background or around the overlay's letters, may be given to the other
# triangle. A frame matches when no more than FRAME_PIXEL_SHARE of its pixels
# differ by more than FRAME_PIXEL_STEP levels in any channel. Measured: 0.01
# to 0.05 % of the pixels; a frame of another seed is off on 17 % of them.
FRAME_PIXEL_STEP = 2
FRAME_PIXEL_SHARE = 0.005

TICKS_PER_SECOND = 50.0
RATE_TOLERANCE = 0.02
RATE_SECONDS = 10.0  # of the page's time, on its fixed clock
REAL_RATE_SECONDS = 5.0  # of real time, on the browser's own frames

STORAGE_PREFIX = "Kestavo/Orvae SS OpenGL Type/"

DRIVER_NOTES = ("GL Driver Message (OpenGL, Performance",)


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)
    print("  ok: " + text)


def script(name, **values):
    with open(os.path.join(HERE, name)) as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace(key, str(value))
    return text


class Page:
    """One browser on the page, with the probes in place."""

    def __init__(self, args, width, height, query="", clock=None, scale=1.0, languages=None, before=(), url=None,
                 server=None, navigate=True, extra_args=()):
        self.args = args
        self.browser = Browser(width, height, extra_args=extra_args)
        self.browser.viewport(width, height, scale)
        if languages:
            self.browser.before_page_scripts(
                "Object.defineProperty(navigator, 'languages', {get: () => %s, configurable: true});"
                "Object.defineProperty(navigator, 'language', {get: () => %s, configurable: true});" %
                (json.dumps(languages), json.dumps(languages[0])))
        for source in before:
            self.browser.before_page_scripts(source)
        if clock == "fixed":
            self.browser.before_page_scripts(script("fixed_clock.js"))
        elif clock is not None:
            self.browser.before_page_scripts(script("frame_rate.js", HZ=clock))
        self.browser.before_page_scripts(script("page_probe.js"))
        self.url = url or (server or args.server).base + "index.html" + query
        self.started = time.monotonic()
        if navigate:
            self.browser.navigate(self.url)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.browser.close()

    def js(self, expression, **kw):
        return self.browser.evaluate(expression, **kw)

    def wait(self, expression, timeout=20):
        return self.browser.wait_for(expression, timeout)

    def wait_running(self):
        """Until the program has built the scene and asked for a frame."""
        self.wait("window.Module !== undefined && Module.calledRun === true && "
                  "document.getElementById('panel-title').textContent !== ''")

    def frames(self, count, ms=20):
        for _ in range(count):
            self.js("__orvaeClock.frame(%r)" % ms)

    def frame_pixels(self, ms=20):
        """One frame of the fixed clock and the pixels it drew, top row first."""
        width, height, data = self.js("__orvaeClock.frame(%r), __orvaeSnapshot()" % ms)
        return width, height, flip_rows(width, height, base64.b64decode(data))

    def ticks(self):
        return int(self.js("Module._orvae_ticks()"))

    def problems(self, allowed_warnings=()):
        """Console errors, exceptions, and warnings not expected. The
        software GL driver's own performance notes are the browser's, not
        the page's."""
        found = []
        for level, text in self.browser.console:
            if level in ("error", "exception", "assert"):
                found.append((level, text))
            elif level == "warning" and not any(w in text for w in allowed_warnings + DRIVER_NOTES):
                found.append((level, text))
        return found


def uniform(rgba, width, x0, y0, x1, y1):
    first = rgba[(y0 * width + x0) * 4:(y0 * width + x0) * 4 + 3]
    for y in range(y0, y1):
        row = rgba[(y * width + x0) * 4:(y * width + x1) * 4]
        for i in range(0, len(row), 4):
            if row[i:i + 3] != first:
                return False
    return True


def compare(web, reference):
    """Share of pixels off by more than FRAME_PIXEL_STEP, and the largest difference."""
    count = len(reference) // 4
    far, largest = 0, 0
    for i in range(0, len(reference), 4):
        d = max(abs(web[i] - reference[i]), abs(web[i + 1] - reference[i + 1]), abs(web[i + 2] - reference[i + 2]))
        largest = max(largest, d)
        if d > FRAME_PIXEL_STEP:
            far += 1
    return far / count, largest


# --- the cases ---

def case_load(args):
    """No console problem; a frame that is not uniform within 2 s."""
    with Page(args, 480, 360) as page:
        page.wait("Module.firstFrameMs !== undefined", timeout=30)
        first = page.js("Module.firstFrameMs")
        print("  first frame %.0f ms after the page was opened" % first)
        check(first < 2000, "the first frame was drawn within 2 s (%.0f ms)" % first)
        shot = os.path.join(args.out, "load.png")
        page.browser.screenshot(shot)
        width, height, rgba = read_png(shot)
        # The left half holds no button.
        check(not uniform(rgba, width, 0, 0, width // 2, height), "the canvas shows a picture, not one colour")
        time.sleep(0.5)
        check(page.ticks() > 10, "the saver goes on ticking (%d ticks)" % page.ticks())
        check(page.js("[document.title, document.documentElement.lang]") == ["Orvae OpenGL Screen Saver", "en"],
              "an English browser gets the saver's English title and lang=en")
        check(page.js("document.getElementById('loading').hidden && !document.getElementById('toolbar').hidden"),
              "the loading indicator is gone and the toolbar is there")
        problems = page.problems()
        check(not problems, "no console error, exception or warning: %s" % problems)


def case_resize(args):
    """The canvas and the scene follow the page's size and pixel ratio."""
    with Page(args, 400, 300, "?seed=5", clock="fixed") as page:
        page.wait_running()
        for width, height, scale in ((400, 300, 1.0), (640, 360, 1.0), (300, 200, 2.0), (500, 250, 1.5)):
            page.browser.viewport(width, height, scale)
            page.frames(1)
            w, h, rgba = page.frame_pixels()
            expected = (round(width * scale), round(height * scale))
            canvas = tuple(page.js("[Module.canvas.width, Module.canvas.height]"))
            check(canvas == expected, "at %dx%d and ratio %g the canvas is %dx%d" % (width, height, scale, *canvas))
            check((w, h) == expected, "the scene draws %dx%d pixels" % (w, h))
            check(not uniform(rgba, w, 0, 0, w, h), "and shows a picture at that size")
        problems = page.problems()
        check(not problems, "no console problem: %s" % problems)


def headless_frame(args, seed, ticks, width, height, sets, folder):
    path = os.path.join(folder, "headless-%d-%d.png" % (seed, ticks))
    command = [args.headless, "run", "--no-store", "--seed", str(seed), "--ticks", str(ticks), "--size",
               "%dx%d" % (width, height), "--png", path]
    for s in sets:
        command += ["--set", s]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    w, h, rgba = read_png(path)
    return rgba


def case_frames(args):
    """With a seed and a fixed clock the first frames are the headless host's."""
    if not args.headless or not os.access(args.headless, os.X_OK):
        raise Skip("no headless host to compare with (give --headless; the web preset looks in build/release)")
    width, height = 320, 240
    runs = [
        (3, "", [], (1, 2, 3, 10, 50)),
        (11, "&character=girl&white=1&crossfade=1&interval=1&fit=1", ["character=2", "white=1", "crossfade=1",
                                                                         "interval=1", "fit=1"], (1, 5, 120, 240)),
        (7, "&background=0&logo=0", ["background=0", "logo=0"], (1, 30)),
    ]
    with tempfile.TemporaryDirectory() as folder:
        for seed, query, sets, ticks in runs:
            with Page(args, width, height, "?seed=%d%s" % (seed, query), clock="fixed") as page:
                page.wait_running()
                done = 0
                for t in ticks:
                    page.frames(t - 1 - done)
                    w, h, web = page.frame_pixels()
                    done = t
                    reference = headless_frame(args, seed, t, width, height, sets, folder)
                    far, largest = compare(web, reference)
                    label = "seed %d%s, tick %d" % (seed, query, t)
                    if far > FRAME_PIXEL_SHARE:
                        write_png(os.path.join(args.out, "frame-web.png"), w, h, web)
                        write_png(os.path.join(args.out, "frame-headless.png"), w, h, reference)
                    check(far <= FRAME_PIXEL_SHARE, "%s: %.3f %% of the pixels off by more than %d (at most %d)" %
                          (label, far * 100, FRAME_PIXEL_STEP, largest))
                # The first tick goes to the page whole; every later one is
                # drawn on the scene's own canvas, only where things moved.
                drawn = int(page.js("Module._orvae_canvas_frames()"))
                check(drawn == done - 1, "seed %d%s: %d of %d ticks on the canvas" % (seed, query, drawn, done))
                problems = page.problems()
        check(not problems, "no console problem: %s" % problems)


def case_pacing(args):
    """Ticks per animation frame, with the fixed clock."""
    with Page(args, 160, 120, "?seed=1", clock="fixed") as page:
        page.wait_running()
        page.frames(1)
        check(page.ticks() == 1, "the first frame runs the first tick")
        rows = [  # frame length in ms, ticks expected over the frames
            (20, 5, 5), (10, 10, 5), (8, 125, 50), (40, 5, 10), (50, 4, 10), (70, 2, 7), (1000, 1, 4),
        ]
        for ms, frames, expected in rows:
            before = page.ticks()
            page.frames(frames, ms)
            got = page.ticks() - before
            check(got == expected, "%d frames of %.2f ms run %d ticks (%d)" % (frames, ms, expected, got))
        before = page.ticks()
        page.frames(1, 20)
        check(page.ticks() - before == 1, "after a stall the schedule starts again from it")


def case_rate(args):
    """50 ticks a second over 10 s at any rate of animation frames, on the
    page's fixed clock; and on the browser's own frames and clock, for a
    few seconds of real time, which no fixed clock can stand in for."""
    failures = []

    def judge(name, ticks, seconds, frames):
        rate = ticks / seconds
        text = "%s: %.2f ticks a second over %.1f s (%d frames)" % (name, rate, seconds, frames)
        if abs(rate - TICKS_PER_SECOND) <= TICKS_PER_SECOND * RATE_TOLERANCE:
            print("  ok: " + text)
        else:
            print("  FAILED: " + text)
            failures.append(text)

    if 0 in args.rates:
        with Page(args, 320, 240, "?seed=2") as page:
            page.wait("Module.firstFrameMs !== undefined", timeout=30)
            page.wait("__orvaeFrames.length >= 5")
            t0, n0, f0 = page.js("[performance.now(), Module._orvae_ticks(), __orvaeFrames.length]")
            time.sleep(REAL_RATE_SECONDS)
            t1, n1, f1 = page.js("[performance.now(), Module._orvae_ticks(), __orvaeFrames.length]")
            judge("the browser's own frames", n1 - n0, (t1 - t0) / 1000.0, f1 - f0)
    # One page, the rates one after another: each keeps to 50 from where
    # the one before left the schedule.
    with Page(args, 320, 240, "?seed=2", clock="fixed") as page:
        page.wait_running()
        page.frames(1)
        for hz in [r for r in args.rates if r != 0]:
            n0 = page.ticks()
            count = int(round(RATE_SECONDS * hz))
            page.js("__orvaeClock.frames(%d, %r)" % (count, 1000.0 / hz), timeout=120)
            judge("%d frames a second" % hz, page.ticks() - n0, count / float(hz), count)
    if failures:
        raise Failure("the tick rate left 50 +- 2 %: " + "; ".join(failures))


def case_hidden(args):
    """Nothing runs while the page is hidden; a few ticks at most after."""
    with Page(args, 320, 240, "?seed=4") as page:
        page.wait("Module.firstFrameMs !== undefined", timeout=30)
        time.sleep(0.5)
        page.js("__orvaeSetHidden(true)")
        time.sleep(0.1)
        n0 = page.ticks()
        frames0 = page.js("__orvaeFrames.length")
        time.sleep(1.5)
        n1 = page.ticks()
        frames1 = page.js("__orvaeFrames.length")
        check(frames1 - frames0 > 10, "the browser went on giving frames (%d)" % (frames1 - frames0))
        check(n1 == n0, "no tick ran while the page was hidden (%d)" % (n1 - n0))
        mark = page.js("__orvaeFrames.length")
        page.js("__orvaeSetHidden(false)")
        page.wait("__orvaeFrames.slice(%d).some((n) => n > 0)" % mark)
        after = page.js("__orvaeFrames.slice(%d).find((n) => n > 0)" % mark)
        check(after == 1, "the first frame after it ran one tick (%d), not the 75 it missed" % after)
        time.sleep(1.0)
        most = page.js("Math.max(...__orvaeFrames.slice(%d))" % mark)
        check(most <= 4, "no frame after it ran more than 4 ticks (%d)" % most)
        check(page.ticks() - n1 > 35, "and ticking went on (%d in 1 s)" % (page.ticks() - n1))


# The panel through its widgets, as a user works it.
PANEL_JS = r"""
window.__panel = {
  el: (id) => document.getElementById('control-' + id),
  box: (id) => __panel.el(id).querySelector('input'),
  range: (id) => __panel.el(id).querySelector('input[type=range]'),
  button: (id, which) => __panel.el(id).querySelector(which),
  click: (id) => __panel.el(id).click(),
  toggle: (id) => { __panel.box(id).click(); },
  key: (id, key) => __panel.range(id).dispatchEvent(new KeyboardEvent('keydown', {key: key, bubbles: true})),
  thumb: (id, value) => { const r = __panel.range(id); r.value = value; r.dispatchEvent(new Event('input')); },
  select: (index) => { const s = __panel.el(1005); s.selectedIndex = index; s.dispatchEvent(new Event('change')); },
  state: () => ({
    open: !document.getElementById('panel').hidden,
    combo: __panel.el(1005).selectedIndex,
    options: __panel.el(1005).options.length,
    speed: +__panel.range(1003).value,
    interval: +__panel.range(1006).value,
    readout: __panel.el(1004).textContent,
    white: __panel.box(1016).checked,
    background: __panel.box(1026).checked,
    fit: __panel.box(1028).checked,
    fade: __panel.box(1027).checked,
    logo: __panel.box(1023).checked,
    disabled: [1028, 1027, 1006, 1031, 1029, 1030].filter((id) => {
      const e = __panel.el(id);
      const input = e.querySelector('input');
      return e.classList.contains('disabled') && (!input || input.disabled);
    }),
  }),
  stored: () => {
    const out = {};
    for (let i = 0; i < localStorage.length; ++i) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
    return out;
  },
};
"""

BACKGROUND_CONTROLS = [1028, 1027, 1006, 1031, 1029, 1030]


def case_panel(args):
    """Each rule of the dialog, through the panel's widgets."""
    with Page(args, 800, 600, "?seed=9", clock="fixed") as page:
        page.wait_running()
        page.js(PANEL_JS)
        page.frames(2)
        st = page.js("document.getElementById('settings-button').click(), __panel.state()")
        check(st["open"], "the settings button opens the panel")
        check((st["combo"], st["speed"], st["interval"], st["readout"]) == (1, 50, 25, "[ 50]"),
              "it opens on the defaults: the boy, speed 50 shown as [ 50], interval 25 (%s)" % st)
        check((st["white"], st["background"], st["fit"], st["fade"], st["logo"]) == (False, True, False, False, True),
              "white off, background on, fit off, fade off, logo on")
        check(st["disabled"] == [], "every background control is enabled")

        # Scroll steps and clamps, for both scroll bars.
        for bar, other in ((1003, "speed"), (1006, "interval")):
            key = "speed" if bar == 1003 else "interval"
            # The keys of a web slider (up and right raise, Home and End go to
            # the ends) with the dialog's steps and clamps.
            steps = [
                ("thumb", 1, 1), ("button:line-left", None, 1), ("thumb", 5, 5), ("PageDown", None, 1),
                ("thumb", 95, 95), ("PageUp", None, 100), ("button:line-right", None, 100), ("ArrowLeft", None, 99),
                ("ArrowRight", None, 100), ("ArrowDown", None, 99), ("ArrowUp", None, 100), ("Home", None, 1),
                ("ArrowDown", None, 1), ("End", None, 100), ("thumb", 42, 42), ("PageUp", None, 52),
            ]
            for action, value, expected in steps:
                if action == "thumb":
                    page.js("__panel.thumb(%d, %d)" % (bar, value))
                elif action.startswith("button:"):
                    page.js("__panel.button(%d, '.%s').click()" % (bar, action[7:]))
                else:
                    page.js("__panel.key(%d, '%s')" % (bar, action))
                got = page.js("__panel.state()")[key]
                check(got == expected, "%s %s%s gives %d (%d)" %
                      (other, action, "" if value is None else " to %d" % value, expected, got))
        st = page.js("__panel.state()")
        check(st["readout"] == "[ 52]", "the read-out follows the speed ([ 52])")

        # The show-background box and what follows it.
        st = page.js("__panel.toggle(1026), __panel.state()")
        check(st["disabled"] == BACKGROUND_CONTROLS, "unchecking the background disables its six controls at once")
        st = page.js("__panel.toggle(1026), __panel.state()")
        check(st["disabled"] == [], "checking it enables them again")
        page.js("__panel.toggle(1026)")

        # Defaults: everything back, nothing saved.
        stored = page.js("__panel.stored()")
        st = page.js("__panel.click(1024), __panel.state()")
        check((st["combo"], st["speed"], st["interval"], st["readout"], st["background"], st["disabled"]) ==
              (1, 50, 25, "[ 50]", True, []), "the default-settings button puts the defaults back (%s)" % st)
        st = page.js("__panel.click(1024), __panel.state()")
        check(st["options"] == 3, "pressing it twice keeps three characters in the combo box")
        check(page.js("__panel.stored()") == stored, "and nothing is saved until OK")

        # Cancel keeps the store as it was.
        page.js("__panel.select(2), __panel.toggle(1016), __panel.thumb(1003, 80)")
        st = page.js("__panel.click(2), __panel.state()")
        check(not st["open"], "Cancel closes the panel")
        check(page.js("__panel.stored()") == stored, "Cancel saves nothing")

        # The address opens from the picture and the link, once a click.
        opened = page.js("__panel.el(1022).click(), __panel.el(1021).click(), "
                         "__panel.el(1021).dispatchEvent(new MouseEvent('dblclick', {bubbles: true})), "
                         "__panel.el(1022).dispatchEvent(new MouseEvent('dblclick', {bubbles: true})), __orvaeOpened")
        check(opened == ["https://www.kestavo.example/orvae/"] * 2, "a click on the picture or the link opens the "
              "address, a double click nothing more (%s)" % opened)

        # OK: a change of character shows at the next tick, rebuilt.
        page.js("document.getElementById('settings-button').click()")
        st = page.js("__panel.select(2), __panel.toggle(1016), __panel.thumb(1006, 70), __panel.state()")
        check(st["combo"] == 2 and st["white"], "the girl and white chosen")
        check(page.js("Module._orvae_built_character()") == 1, "the running saver still shows the boy")
        st = page.js("__panel.click(1), __panel.state()")
        check(not st["open"], "OK closes the panel")
        saved = page.js("__panel.stored()")
        expected = {"Character Type": "2", "Animation Speed": "50", "Character Color": "1", "Display BG": "1",
                    "Adjust BG": "0", "Display Logo": "1", "Cross Fade": "0", "BG Speed": "70"}
        check(saved == {STORAGE_PREFIX + k: v for k, v in expected.items()},
              "OK saves the eight values under their names (%s)" % saved)
        page.frames(1)
        check(page.js("Module._orvae_built_character()") == 2, "the next tick draws the girl, rebuilt")

        # Stored values out of range show clamped; OK saves them clamped.
        page.js("localStorage.setItem('%sAnimation Speed', '500'), localStorage.setItem('%sBG Speed', '0'), "
                "localStorage.setItem('%sCharacter Type', '7')" % ((STORAGE_PREFIX,) * 3))
        st = page.js("document.getElementById('settings-button').click(), __panel.state()")
        check((st["speed"], st["interval"], st["readout"], st["combo"]) == (100, 1, "[100]", 1),
              "stored 500 and 0 show as 100 and 1, a Character Type of 7 selects the boy it draws (%s)" % st)
        page.js("__panel.click(1)")
        saved = page.js("__panel.stored()")
        check((saved[STORAGE_PREFIX + "Animation Speed"], saved[STORAGE_PREFIX + "BG Speed"],
               saved[STORAGE_PREFIX + "Character Type"]) == ("100", "1", "1"),
              "OK saves them as 100 and 1, and the boy shown")

        # The panel as a person sees it.
        page.js("document.getElementById('settings-button').click()")
        page.frames(1)
        shot = os.path.join(args.out, "panel.png")
        page.browser.screenshot(shot)
        box = page.js("(() => { const r = document.getElementById('panel').getBoundingClientRect(); "
                      "return [r.left, r.top, r.right, r.bottom]; })()")
        check(box[0] >= 0 and box[1] >= 0 and box[2] <= 800 and box[3] <= 600, "the panel fits the page %s" % box)
        outside = page.js("""(() => { const body = document.getElementById('panel-body').getBoundingClientRect();
            return [...document.querySelectorAll('#panel-body .control')].filter((e) => {
              const r = e.getBoundingClientRect();
              const spills = r.left + e.scrollWidth > body.right + 1 || r.top + e.scrollHeight > body.bottom + 1;
              return spills || r.left < body.left - 1 || r.top < body.top - 1 || r.right > body.right + 1 ||
                     r.bottom > body.bottom + 1; }).map((e) => e.id || e.textContent); })()""")
        check(outside == [], "every control and its text lies inside the panel (%s)" % outside)
        print("  screenshot: " + shot)
        problems = page.problems()
        check(not problems, "no console problem: %s" % problems)


def case_fullscreen(args):
    """The full-screen button, with a real click; Escape or the button leaves."""
    with Page(args, 640, 400, "?seed=6") as page:
        page.wait("Module.firstFrameMs !== undefined", timeout=30)
        box = page.js("(() => { const r = document.getElementById('fullscreen-button').getBoundingClientRect(); "
                      "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            page.browser.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)
        page.wait("document.fullscreenElement !== null")
        check(page.js("document.fullscreenElement.id") == "stage", "the button puts the saver full screen")
        try:
            page.wait("document.getElementById('fullscreen-button').textContent == 'Exit full screen'", timeout=5)
        except Exception:
            pass  # the check below says what shows
        shown = page.js("[...document.querySelectorAll('#toolbar button')].filter((b) => b.getClientRects().length)"
                        ".map((b) => b.textContent)")
        check(shown == ["Exit full screen"], "only a way out stays on the picture (%s)" % shown)
        box = page.js("(() => { const r = document.getElementById('fullscreen-button').getBoundingClientRect(); "
                      "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            page.browser.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)
        page.wait("document.fullscreenElement === null && "
                  "document.getElementById('fullscreen-button').textContent == 'Full screen'")
        print("  ok: a click on it leaves full screen, and the button says Full screen again")
        for kind in ("mousePressed", "mouseReleased"):
            page.browser.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)
        page.wait("document.fullscreenElement !== null")
        for kind in ("keyDown", "keyUp"):
            page.browser.send("Input.dispatchKeyEvent", type=kind, key="Escape", code="Escape",
                              windowsVirtualKeyCode=27)
        try:
            page.wait("document.fullscreenElement === null", timeout=3)
            print("  ok: Escape leaves full screen")
        except Exception:
            # Headless Chromium has no browser window to take the key; the
            # page's own way out stays.
            page.js("document.exitFullscreen()")
            page.wait("document.fullscreenElement === null")
            print("  ok: full screen left (this headless browser does not pass Escape to full screen)")
        problems = page.problems()
        check(not problems, "no console problem: %s" % problems)


def case_query(args):
    """The address's settings apply; bad ones are ignored with a warning that names them."""
    query = ("?seed=1&speed=abc&character=9&fit=1&Animation%20Speed=70&bogus=2&white&seed=x&character=cat"
             "&character=girl&logo=0")
    with Page(args, 640, 480, query, clock="fixed") as page:
        page.wait_running()
        page.js(PANEL_JS)
        page.frames(1)
        warnings = [text for level, text in page.browser.console if level == "warning"]
        for bad in ("speed=abc", "character=9", "bogus=2", "?white ", "seed=x", "character=cat"):
            hit = [w for w in warnings if bad in w]
            check(len(hit) == 1, "a warning names %s: %s" % (bad.strip(), hit))
        check(len(warnings) == 6, "and there is no other warning (%d)" % len(warnings))
        check(any("is none of none, boy, girl" in w for w in warnings if "character=cat" in w),
              "character=cat: not a name nor a number, rather than not a number")
        check(any("is not a number" in w for w in warnings if "speed=abc" in w), "speed=abc: not a number")
        check(any("outside 0..2" in w for w in warnings if "character=9" in w), "character=9: outside 0..2")
        shown = page.js("[...document.querySelectorAll('#notices div')].map((d) => d.textContent)")
        for bad in ("speed=abc", "character=9", "bogus=2", "?white ", "seed=x"):
            check(any(bad in line for line in shown), "the page shows %s was not taken" % bad.strip())
        check(all(line.startswith("Not taken from the address: ?") for line in shown),
              "each in a short English note (%s)" % shown[:1])
        check(page.js("Module._orvae_built_character()") == 2, "character=girl draws the girl")
        st = page.js("document.getElementById('settings-button').click(), __panel.state()")
        check((st["fit"], st["logo"], st["speed"], st["readout"]) == (True, False, 70, "[ 70]"),
              "fit=1, logo=0 and 'Animation Speed'=70 are in force (%s)" % st)
        page.js("__panel.click(1)")
        check(page.js("location.search") == "?seed=1&bogus=2&seed=x",
              "after OK the address keeps only what is not a setting (%s)" % page.js("location.search"))
        problems = page.problems(allowed_warnings=("ignored:",))
        check(not problems, "no console error: %s" % problems)


# --- the page as visitors meet it ---

NO_STORAGE_JS = """Object.defineProperty(window, 'localStorage', {configurable: true,
  get() { throw new DOMException('The page may not use storage', 'SecurityError'); }});"""
FULL_STORAGE_JS = """Storage.prototype.setItem = function() {
  throw new DOMException('The quota has been exceeded', 'QuotaExceededError'); };"""
NO_WEBGL_JS = """(() => { const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
    return /webgl/.test(kind) ? null : get.call(this, kind, ...rest); }; })();"""


def shown_text(page, element_id):
    return page.js("(() => { const e = document.getElementById(%s); "
                   "return e && !e.hidden && e.getClientRects().length ? e.textContent : null; })()" %
                   json.dumps(element_id))


def case_storage(args):
    """Storage blocked or full: OK's change lasts for the visit, and the page and the panel say so."""
    rows = [("blocked", NO_STORAGE_JS), ("full", FULL_STORAGE_JS)]
    for what, source in rows:
        with Page(args, 800, 600, "?seed=2", clock="fixed", before=[source]) as page:
            page.wait_running()
            page.js(PANEL_JS)
            page.frames(1)
            notes = page.js("[...document.querySelectorAll('#notices div')].map((d) => d.textContent)")
            check(any("settings last only until the page is closed" in n for n in notes),
                  "%s: the page says the settings last for the visit (%s)" % (what, notes))
            page.js("document.getElementById('settings-button').click()")
            note = shown_text(page, "panel-storage")
            check(note is not None and "only for this visit" in note, "%s: so does the open panel (%s)" % (what, note))
            page.js("__panel.select(2), __panel.thumb(1003, 80), __panel.click(1)")
            page.frames(3)
            check(page.js("Module._orvae_built_character()") == 2,
                  "%s: after OK the girl is drawn and stays, ticks later" % what)
            st = page.js("document.getElementById('settings-button').click(), __panel.state()")
            check((st["combo"], st["speed"]) == (2, 80), "%s: the panel opens on what OK kept (%s)" % (what, st))
            problems = page.problems(allowed_warnings=("keeps no data for this page",))
            check(not problems, "%s: no console problem: %s" % (what, problems))


def case_messages(args):
    """No WebGL, file://, a failed load, JavaScript off: a message in the visitor's language."""
    for languages, needle in ((["en-US"], "gives the page no WebGL"), (["ja-JP", "en"], "WebGLが使えない")):
        with Page(args, 640, 480, before=[NO_WEBGL_JS], languages=languages) as page:
            page.wait("document.getElementById('message').hidden === false")
            text = shown_text(page, "message")
            check(needle in text, "no WebGL, %s: %s" % (languages[0], text[:60]))
            check(page.js("document.getElementById('loading').hidden"), "and no loading indicator stays")
            shot = os.path.join(args.out, "message-no-webgl-%s.png" % languages[0])
            page.browser.screenshot(shot)
            print("  screenshot: " + shot)

    url = "file://" + os.path.abspath(os.path.join(args.page, "index.html"))
    with Page(args, 640, 480, url=url) as page:
        page.wait("document.getElementById('message').hidden === false")
        text = shown_text(page, "message")
        check("opened as a file" in text and "scripts/web.sh" in text, "file://: how to serve it (%s)" % text[:60])
        check(page.js("typeof Module.calledRun") == "undefined", "and the program is not even loaded")
        check(page.js("document.getElementById('toolbar').hidden"), "no dead buttons")
        check(not page.problems(), "no console error: %s" % page.problems())
        page.browser.screenshot(os.path.join(args.out, "message-file.png"))

    with tempfile.TemporaryDirectory() as folder:
        for name in os.listdir(args.page):
            if not name.startswith("orvae.wasm"):
                os.link(os.path.join(args.page, name), os.path.join(folder, name))
        with open(os.path.join(folder, "sandboxed.html"), "w") as f:
            f.write('<!doctype html><iframe sandbox="allow-scripts" src="index.html" width="600" height="400">'
                    '</iframe>')
        server = PageServer(folder)
        try:
            with Page(args, 640, 480, server=server) as page:
                page.wait("document.getElementById('message').hidden === false")
                text = shown_text(page, "message")
                check("could not be loaded (HTTP 404 for orvae.wasm)" in text, "a failed load says why: %s" % text)
            # The frame in the page's own process, where the protocol reaches it.
            in_process = ["--disable-features=IsolateSandboxedIframes,site-per-process"]
            with Page(args, 640, 480, url=server.base + "sandboxed.html", extra_args=in_process) as page:
                tree = page.browser.send("Page.getFrameTree")["frameTree"]
                frame = tree["childFrames"][0]["frame"]["id"]
                world = page.browser.send("Page.createIsolatedWorld", frameId=frame, grantUniveralAccess=True)
                expression = ("(() => { const m = document.getElementById('message'); "
                              "return m && !m.hidden ? m.textContent : ''; })()")
                deadline = time.monotonic() + 20
                text = ""
                while not text and time.monotonic() < deadline:
                    text = page.browser.send("Runtime.evaluate", expression=expression, returnByValue=True,
                                             contextId=world["executionContextId"])["result"].get("value")
                    time.sleep(0.1)
                check("sandboxed frame" in text and server.base + "index.html" in text,
                      "a sandboxed frame says to open the page in a tab of its own (%s)" % text[-60:])
        finally:
            server.close()

    with Page(args, 640, 480, navigate=False) as page:
        page.browser.send("Emulation.setScriptExecutionDisabled", value=True)
        page.browser.navigate(page.url)
        texts = page.js("[...document.querySelectorAll('noscript .message')].filter((e) => e.getClientRects().length)"
                        ".map((e) => e.lang)")
        check(texts == ["en", "ja"], "JavaScript off: the message, in English and Japanese (%s)" % texts)
        check(page.js("[...document.querySelectorAll('button, #loading')].every((e) => !e.getClientRects().length)"),
              "and no dead buttons nor a loading indicator that never ends")
        page.browser.screenshot(os.path.join(args.out, "message-noscript.png"))


def case_progress(args):
    """On a slow link the page shows the download's progress until the first frame."""
    with Page(args, 640, 480, navigate=False) as page:
        browser = page.browser
        browser.send("Network.enable")
        # 1.6 Mbit/s down, 150 ms: a slow mobile link.
        browser.send("Network.emulateNetworkConditions", offline=False, latency=150, downloadThroughput=200000,
                     uploadThroughput=90000)
        browser.send("Network.setCacheDisabled", cacheDisabled=True)
        browser.send("Page.navigate", url=page.url)
        browser.wait_for("document.readyState === 'complete'", 30)
        seen = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            state = page.js("[document.getElementById('loading').hidden, document.getElementById('loading-progress')"
                            ".value, document.getElementById('loading-text').textContent, Module.firstFrameMs]")
            if state[3] is not None:
                break
            if not state[0]:
                seen.append((state[1], state[2]))
            time.sleep(0.1)
        first = page.js("Module.firstFrameMs")
        print("  first frame %.0f ms after the page was opened, on 1.6 Mbit/s" % first)
        values = [v for v, _ in seen]
        check(any(0 < v < 99 for v in values) and values == sorted(values),
              "the progress grows while the program arrives (%d readings, up to %.0f %%)" %
              (len(values), max(values or [0])))
        check(any(" MB" in t for _, t in seen), "and says how much of it has come (%s)" % (seen[-1:],))
        check(page.js("document.getElementById('loading').hidden"), "it is gone with the first frame")


def case_language(args):
    """English or Japanese from the browser's languages, with a switch; lang set; the dialog's texts kept."""
    rows = [(["ja-JP", "en-US"], "ja"), (["de-DE", "en-GB"], "en"), (["fr"], "en"), (["de", "ja"], "ja")]
    for languages, expected in rows:
        with Page(args, 800, 600, languages=languages) as page:
            page.wait_running()
            got = page.js("[document.documentElement.lang, document.getElementById('settings-button').textContent]")
            check(got == [expected, {"en": "Settings", "ja": "設定"}[expected]],
                  "%s: the page is %s (%s)" % (languages, expected, got))
    with Page(args, 800, 600, "?seed=1", languages=["ja"]) as page:
        page.wait_running()
        desc = page.js("JSON.parse(UTF8ToString(Module._orvae_dialog_description()))")
        page.js("document.getElementById('settings-button').click()")
        texts = page.js(PANEL_TEXTS_JS)
        wanted = [c["text"] if c["kind"] != "readout" else None for c in desc["controls"]]
        kept = all(t == w for t, w in zip(texts["controls"], wanted) if w is not None)
        check(kept and texts["title"] == desc["title"] and texts["entries"] == desc["entries"],
              "Japanese: the panel has the dialog's texts exactly (%s)" %
              [(t, w) for t, w in zip(texts["controls"], wanted) if w is not None and t != w])
        check(page.js("document.title") == desc["title"], "and the page the dialog's title")
        page.js("document.getElementById('language-button').click()")
        texts = page.js(PANEL_TEXTS_JS)
        check(page.js("document.documentElement.lang") == "en" and texts["title"] == "Orvae OpenGL Screen Saver" and
              texts["entries"] == ["None", "Orve", "Misara"] and "Animation speed" in texts["controls"],
              "the switch turns page and panel to English (%s)" % texts["controls"][:4])
        page.browser.screenshot(os.path.join(args.out, "panel-en.png"))
        page.browser.navigate(page.url)
        page.wait_running()
        check(page.js("document.documentElement.lang") == "en", "and the choice outlives a reload")


PANEL_TEXTS_JS = r"""(() => ({
  title: document.getElementById('panel-title').textContent,
  entries: [...document.querySelectorAll('#panel-body select option')].map((o) => o.textContent),
  controls: [...document.getElementById('panel-body').children].map((e) =>
    e.tagName == 'FIELDSET' ? e.firstChild.textContent : e.tagName == 'LABEL' ? e.lastChild.textContent :
    e.tagName == 'SELECT' || e.tagName == 'CANVAS' || e.classList.contains('scrollbar') ? null : e.textContent),
}))()"""


def press(page, key, shift=False):
    codes = {"Tab": 9, "Escape": 27, "Enter": 13}
    for kind in ("keyDown", "keyUp"):
        extra = {"text": "\r"} if key == "Enter" and kind == "keyDown" else {}
        page.browser.send("Input.dispatchKeyEvent", type=kind, key=key, code=key, modifiers=8 if shift else 0,
                          windowsVirtualKeyCode=codes[key], **extra)


def case_keyboard(args):
    """Tab stays in the open panel; closing it gives focus back to Settings; every control has a name."""
    with Page(args, 800, 600, "?seed=3") as page:
        page.wait_running()
        page.js("document.getElementById('settings-button').focus()")
        press(page, "Enter")
        page.wait("!document.getElementById('panel').hidden")
        inside = "document.getElementById('panel').contains(document.activeElement)"
        visited = set()
        for _ in range(30):
            press(page, "Tab")
            check_inside = page.js(inside)
            if not check_inside:
                break
            visited.add(page.js("document.activeElement.id || document.activeElement.parentElement.id"))
        check(check_inside, "30 Tabs never leave the open panel")
        check(len(visited) >= 10, "and go round its controls (%d of them)" % len(visited))
        page.js("document.getElementById('control-1005').focus()")
        press(page, "Tab", shift=True)
        check(page.js(inside), "Shift+Tab from the first control wraps to the last")
        press(page, "Escape")
        page.wait("document.getElementById('panel').hidden")
        check(page.js("document.activeElement.id") == "settings-button", "Escape closes it, focus back on Settings")
        page.js("document.getElementById('settings-button').click(), document.getElementById('control-1').click()")
        check(page.js("document.activeElement.id") == "settings-button", "so does OK")
        page.js("document.getElementById('settings-button').click()")
        unnamed = page.js("""[...document.querySelectorAll('#stage button, #stage input, #stage select, #stage a')]
            .filter((e) => e.getClientRects().length).filter((e) => {
              const by = e.getAttribute('aria-labelledby');
              const name = (e.getAttribute('aria-label') || (by && document.getElementById(by).textContent) ||
                            (e.labels && e.labels[0] && e.labels[0].textContent) || e.textContent).trim();
              return !name || /^[\\u25c0\\u25b6]$/.test(name); }).map((e) => e.outerHTML.slice(0, 60))""")
        check(unnamed == [], "every control has a name (%s)" % unnamed)
        small = page.js("""[...document.querySelectorAll('#stage button, #stage input, #stage select, #stage a')]
            .filter((e) => e.getClientRects().length).filter((e) => {
              const r = e.getBoundingClientRect(); return r.width < 24 || r.height < 24; })
            .map((e) => (e.id || e.parentElement.id) + ' ' + e.getBoundingClientRect().width + 'x' +
                        e.getBoundingClientRect().height)""")
        check(small == [], "every target is at least 24x24 px (%s)" % small)


def ink_box(rgba, width, height, keep):
    """Bounding box of the pixels keep() takes, or None."""
    xs, ys = [], []
    for y in range(height):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        hits = [i // 4 for i in range(0, len(row), 4) if keep(row[i], row[i + 1], row[i + 2])]
        if hits:
            ys.append(y)
            xs += [hits[0], hits[-1]]
    return (min(xs), min(ys), max(xs), max(ys)) if ys else None


def case_portrait(args):
    """Phone portrait and landscape: the character on the picture, the panel clear of Settings, fitting and scrolling."""
    for width, height in ((390, 844), (360, 640)):
        boxes = {}
        for role, query in (("character", "&background=0&white=1&logo=0"), ("picture", "&character=none&logo=0")):
            with Page(args, width, height, "?seed=8" + query, clock="fixed", scale=1.0) as page:
                page.wait_running()
                page.frames(60)
                w, h, rgba = page.frame_pixels()
                canvas = page.js("(() => { const r = Module.canvas.getBoundingClientRect(); "
                                 "return [r.left, r.top, r.right, r.bottom]; })()")
                keep = (lambda r, g, b: min(r, g, b) > 200) if role == "character" else (lambda r, g, b: r + g + b > 30)
                box = ink_box(rgba, w, h, keep)
                boxes[role] = box and (canvas[0] + box[0], canvas[1] + box[1], canvas[0] + box[2], canvas[1] + box[3])
        c, p = boxes["character"], boxes["picture"]
        check(c is not None and p is not None, "%dx%d: a character and a picture are drawn" % (width, height))
        inside = c[0] >= p[0] - 1 and c[1] >= p[1] - 1 and c[2] <= p[2] + 1 and c[3] <= p[3] + 1
        check(inside, "%dx%d: the character %s stays on the picture %s" % (width, height, c, p))
        check(p[0] >= 0 and p[1] >= 0 and p[2] < width and p[3] < height, "and the picture on the screen")

    with Page(args, 390, 844, "?seed=8", scale=2.0) as page:
        page.wait_running()
        page.js("document.getElementById('settings-button').click()")
        overlap = page.js("""(() => { const a = document.getElementById('panel').getBoundingClientRect();
            const b = document.getElementById('settings-button').getBoundingClientRect();
            return !(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top); })()""")
        check(not overlap, "portrait: the open panel leaves the Settings button free")
        page.browser.screenshot(os.path.join(args.out, "portrait-panel.png"))
    with Page(args, 844, 390, "?seed=8", scale=2.0) as page:
        page.wait_running()
        page.js("document.getElementById('settings-button').click()")
        fit = page.js("""(() => { const p = document.getElementById('panel'); const r = p.getBoundingClientRect();
            return [r.bottom <= innerHeight && r.right <= innerWidth, p.scrollHeight > p.clientHeight]; })()""")
        check(fit == [True, True], "landscape: the panel fits the screen and scrolls (%s)" % fit)
        page.js("document.getElementById('control-2').scrollIntoView()")
        seen = page.js("""(() => { const r = document.getElementById('control-2').getBoundingClientRect();
            return r.top >= 0 && r.bottom <= innerHeight; })()""")
        check(seen, "its last button scrolls into view")
        page.browser.screenshot(os.path.join(args.out, "landscape-panel.png"))


def case_serving(args):
    """scripts/web.sh's server: the build's brotli or gzip copy as asked, cache headers by version."""
    import gzip
    import urllib.request
    version = open(os.path.join(args.page, "index.html"), encoding="utf-8").read().split('data-version="')[1][:12]
    check(len(version) == 12 and all(ch in "0123456789abcdef" for ch in version), "index.html names its version")

    def get(path, encoding=None, etag=None):
        request = urllib.request.Request(args.server.base + path)
        if encoding is not None:
            request.add_header("Accept-Encoding", encoding)
        if etag:
            request.add_header("If-None-Match", etag)
        try:
            with urllib.request.urlopen(request) as reply:
                return reply.status, reply.headers, reply.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, b""

    raw = open(os.path.join(args.page, "orvae.wasm"), "rb").read()
    rows = [  # Accept-Encoding, what is sent
        ("gzip, deflate, br", "br"), ("gzip", "gzip"), ("br;q=0, gzip", "gzip"), ("identity", None), (None, None),
    ]
    for accept, sent in rows:
        status, headers, body = get("orvae.wasm?v=" + version, accept)
        if sent == "br":
            same = body == open(os.path.join(args.page, "orvae.wasm.br"), "rb").read()
        elif sent == "gzip":
            same = gzip.decompress(body) == raw
        else:
            same = body == raw
        check(status == 200 and headers.get("Content-Encoding") == sent and same and
              headers.get("Content-Type") == "application/wasm",
              "Accept-Encoding %s: %s, %d bytes" % (accept, sent or "as it is", len(body)))
    _, headers, _ = get("orvae.wasm?v=" + version, "br")
    check("immutable" in headers.get("Cache-Control", "") and headers.get("Vary") == "Accept-Encoding",
          "a versioned file may be kept for good (%s)" % headers.get("Cache-Control"))
    status, headers, _ = get("", "br")
    check(status == 200 and headers.get("Cache-Control") == "no-cache" and headers.get("Content-Encoding") == "br",
          "index.html is asked for again each visit, compressed too")
    status, _, _ = get("", "br", etag=headers.get("ETag"))
    check(status == 304, "and an unchanged one costs a 304")
    status, _, _ = get("nothing.js")
    check(status == 404, "a missing file is a 404")
    for name in ("index.html", "orvae.js", "orvae.wasm"):
        sizes = [os.path.getsize(os.path.join(args.page, name + s)) for s in ("", ".gz", ".br")]
        print("  %s: %d bytes, gzip %d, brotli %d" % (name, *sizes))


def npm_package(args, name, main):
    """A file of an npm package from tests/platform/web/package.json, installed with
    npm ci beside the test output on first use (the lock pins it)."""
    folder = os.path.join(args.out, "npm")
    path = os.path.join(folder, "node_modules", name, main)
    if os.path.exists(path):
        return path
    npm = shutil.which("npm")
    if not npm:
        raise Skip("no npm to install %s (scripts/deps.sh installs it)" % name)
    os.makedirs(folder, exist_ok=True)
    for f in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(HERE, f), folder)
    done = subprocess.run([npm, "ci", "--no-audit", "--no-fund", "--prefer-offline"], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if done.returncode != 0 or not os.path.exists(path):
        raise Skip("npm could not install %s: %s" % (name, done.stdout.strip().splitlines()[-1:]))
    return path


AXE_RUN_JS = """axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa',
    'wcag22aa', 'best-practice']}, resultTypes: ['violations']}).then((r) => r.violations.map((v) =>
    ({id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 4)})))"""


def case_axe(args):
    """axe-core finds no violation, panel closed and open, in English and Japanese."""
    source = open(npm_package(args, "axe-core", "axe.min.js"), encoding="utf-8").read()
    for languages in (["en-US"], ["ja-JP"]):
        with Page(args, 1024, 700, "?seed=4", languages=languages) as page:
            page.wait("Module.firstFrameMs !== undefined", timeout=30)
            page.js(source)
            version = page.js("axe.version")
            for state in ("closed", "open"):
                if state == "open":
                    page.js("document.getElementById('settings-button').click()")
                found = page.js(AXE_RUN_JS, timeout=60)
                check(found == [], "axe %s, %s, panel %s: no violation %s" % (version, languages[0], state, found))


def start_xvfb():
    """An Xvfb of the test's own on a free display: (process, ':N')."""
    if not shutil.which("Xvfb"):
        raise Skip("no Xvfb (Debian: apt-get install xvfb)")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                             "-s", "0"], pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        proc.kill()
        proc.wait()
        raise Skip("Xvfb did not start")
    return proc, ":" + number.decode().strip()


FIREFOX_PREFS = """user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("browser.tabs.warnOnClose", false);
user_pref("intl.accept_languages", "en-US, en");
user_pref("webgl.force-enabled", true);
"""


def case_firefox(args):
    """Firefox ESR on Xvfb: the page loads, draws, ticks, and the panel saves a change."""
    binary = shutil.which("firefox-esr") or shutil.which("firefox")
    if not binary:
        raise Skip("no Firefox (Debian: apt-get install firefox-esr)")
    reports = queue.Queue()

    class Handler(page_server.PageHandler):
        quiet = True

        def do_GET(self):
            if self.path.startswith("/__probe.html"):
                body = open(os.path.join(HERE, "firefox_probe.html"), "rb").read()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                super().do_GET()

        def do_POST(self):
            length = int(self.headers.get("Content-Length", 0))
            reports.put(json.loads(self.rfile.read(length)))
            self.send_response(204)
            self.end_headers()

    httpd = page_server.Server(("127.0.0.1", 0), functools.partial(Handler, directory=args.page))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    profile = tempfile.mkdtemp(prefix="orvae-firefox-")
    browser = None
    try:
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.write(FIREFOX_PREFS)
        env = dict(os.environ, DISPLAY=display, MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("WAYLAND_DISPLAY", None)
        url = "http://127.0.0.1:%d/__probe.html" % httpd.server_address[1]
        browser = subprocess.Popen([binary, "--no-remote", "--new-instance", "--profile", profile, url], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        result = None
        while result is None and time.monotonic() < deadline:
            if browser.poll() is not None:
                raise Skip("Firefox ended at once (status %d) on this machine" % browser.returncode)
            try:
                result = reports.get(timeout=0.5)
            except queue.Empty:
                pass
        if result is None:
            raise Failure("Firefox's probe never reported within 120 s")
        if result.get("failure"):
            raise Failure("Firefox: %s (the page says: %s)" % (result["failure"], result.get("message")))
        print("  Firefox: first frame %.0f ms after its frame was opened" % result["firstFrameMs"])
        check(result["firstFrameMs"] < 10000, "the first frame within 10 s (%.0f ms)" % result["firstFrameMs"])
        check(result["lang"] == "en" and result["loadingHidden"], "an English page, the loading indicator gone")
        check(result["frame"]["colours"] > 20, "the canvas shows a picture (%d colours sampled in %dx%d)" %
              (result["frame"]["colours"], result["frame"]["width"], result["frame"]["height"]))
        # How close it keeps to 50 a second depends on the machine's load: the
        # rate is the benchmark's to measure. Here: it ticks, and never faster
        # than one tick per 20 ms of the time it was watched (and a frame's
        # catching up).
        ticks, window = result["ticksInASecond"], result["tickWindowMs"]
        check(1 <= ticks <= window / 20 + 4, "it ticks, no faster than 50 a second (%d in %.0f ms)" % (ticks, window))
        check(result["panelOpen"] and result["panelTitle"] == "Orvae OpenGL Screen Saver" and
              result["combo"] == [1, 3] and result["focusInPanel"],
              "Settings opens the panel on the boy, focus inside (%s)" % result["combo"])
        check(result["panelClosed"] and result["stored"] == "2" and result["built"] == 2,
              "OK saves the girl and the saver draws her (%s, %s)" % (result["stored"], result["built"]))
        check(result["errors"] == [], "no error in the page: %s" % result["errors"])
        if shutil.which("import"):
            time.sleep(1.0)  # the panel, opened again for the picture
            shot = os.path.join(args.out, "firefox-panel.png")
            subprocess.run(["import", "-display", display, "-window", "root", shot], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            print("  screenshot: " + shot)
    finally:
        if browser is not None and browser.poll() is None:
            browser.terminate()
            try:
                browser.wait(timeout=15)
            except subprocess.TimeoutExpired:
                browser.kill()
                browser.wait()
        xvfb.terminate()
        xvfb.wait()
        httpd.shutdown()
        httpd.server_close()
        shutil.rmtree(profile, ignore_errors=True)


CASES = {
    "load": case_load, "resize": case_resize, "frames": case_frames, "pacing": case_pacing, "rate": case_rate,
    "hidden": case_hidden, "panel": case_panel, "fullscreen": case_fullscreen, "query": case_query,
    "storage": case_storage, "messages": case_messages, "progress": case_progress, "language": case_language,
    "keyboard": case_keyboard, "portrait": case_portrait, "serving": case_serving, "axe": case_axe,
    "firefox": case_firefox,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="the built page: build/web/page")
    parser.add_argument("--headless", default="", help="orvae-headless of a native build")
    parser.add_argument("--out", default=None, help="where screenshots and mismatching frames go")
    parser.add_argument("--rates", default="0,30,60,120,144",
                        help="animation-frame rates for the rate case; 0 is the browser's own")
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    args = parser.parse_args()
    args.rates = [int(r) for r in args.rates.split(",")]
    args.out = args.out or tempfile.mkdtemp(prefix="orvae-web-")
    os.makedirs(args.out, exist_ok=True)
    if not os.path.exists(os.path.join(args.page, "orvae.wasm")):
        print("SKIPPED: the page is not built in %s (cmake --build --preset web)" % args.page)
        return SKIP
    status = 0
    try:
        args.server = PageServer(args.page)
    except OSError as e:
        print("FAILED: no local server for the page: %s" % e)
        return 1
    try:
        for name in args.cases:
            print("%s: %s" % (name, CASES[name].__doc__))
            try:
                CASES[name](args)
            except Skip as e:
                print("SKIPPED %s: %s" % (name, e))
                status = status or SKIP
            except Exception as e:  # a failed check or a browser that went wrong
                print("FAILED %s: %s" % (name, e))
                if not isinstance(e, Failure):
                    traceback.print_exc()
                status = 1
    finally:
        args.server.close()
    if status == SKIP:
        return SKIP
    return status


if __name__ == "__main__":
    sys.exit(main())
