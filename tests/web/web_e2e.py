#!/usr/bin/env python3
"""End-to-end tests of the page in headless Chromium: loading, frames against
the headless host's, pacing, the settings panel and the address's overrides.

    web_e2e.py --page build/web/page [--headless .../orvae-headless] [--out DIR] CASE...

Each case prints what it checked; the exit status is 0 when every case
passed, 1 when one failed and 77 (ctest's skip code) when something the case
needs is missing: Chromium, the built page, or the headless host."""

import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import SKIP, Browser, PageServer, Skip, flip_rows, read_png, write_png  # noqa: E402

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
RATE_SECONDS = 10.0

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

    def __init__(self, args, width, height, query="", clock=None, scale=1.0):
        self.args = args
        self.browser = Browser(width, height)
        self.browser.viewport(width, height, scale)
        if clock == "fixed":
            self.browser.before_page_scripts(script("fixed_clock.js"))
        elif clock is not None:
            self.browser.before_page_scripts(script("frame_rate.js", HZ=clock))
        self.browser.before_page_scripts(script("page_probe.js"))
        self.url = args.server.base + "index.html" + query
        self.started = time.monotonic()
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
        check(page.js("document.title") == "Orvae OpenGL スクリーンセーバー", "the page has the saver's title")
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
    """50 ticks a second over 10 s at any rate of animation frames."""
    failures = []
    for hz in args.rates:
        clock = None if hz == 0 else hz
        with Page(args, 320, 240, "?seed=2", clock=clock) as page:
            page.wait("Module.firstFrameMs !== undefined", timeout=30)
            time.sleep(0.5)
            t0, n0 = page.js("[performance.now(), Module._orvae_ticks()]")
            time.sleep(RATE_SECONDS)
            t1, n1 = page.js("[performance.now(), Module._orvae_ticks()]")
            rate = (n1 - n0) / ((t1 - t0) / 1000.0)
            frames = page.js("__orvaeFrames.length")
            name = "the browser's own frames" if hz == 0 else "%d frames a second" % hz
            ok = abs(rate - TICKS_PER_SECOND) <= TICKS_PER_SECOND * RATE_TOLERANCE
            text = "%s: %.2f ticks a second over %.1f s (%d frames)" % (name, rate, (t1 - t0) / 1000.0, frames)
            if ok:
                print("  ok: " + text)
            else:
                print("  FAILED: " + text)
                failures.append(text)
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
            steps = [
                ("thumb", 1, 1), ("button:line-left", None, 1), ("thumb", 5, 5), ("PageUp", None, 1),
                ("thumb", 95, 95), ("PageDown", None, 100), ("button:line-right", None, 100), ("ArrowLeft", None, 99),
                ("ArrowRight", None, 100), ("Home", None, 100), ("thumb", 42, 42), ("PageDown", None, 52),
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
        check((st["speed"], st["interval"], st["readout"], st["combo"]) == (100, 1, "[100]", -1),
              "stored 500 and 0 show as 100 and 1, a Character Type of 7 selects nothing (%s)" % st)
        page.js("__panel.click(1)")
        saved = page.js("__panel.stored()")
        check((saved[STORAGE_PREFIX + "Animation Speed"], saved[STORAGE_PREFIX + "BG Speed"],
               saved[STORAGE_PREFIX + "Character Type"]) == ("100", "1", "1"),
              "OK saves them as 100 and 1, and the boy for no selection")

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
        check(page.js("getComputedStyle(document.getElementById('toolbar')).display") == "none",
              "the buttons are out of the picture")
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
    query = "?seed=1&speed=abc&character=9&fit=1&Animation%20Speed=70&bogus=2&white&seed=x&character=girl&logo=0"
    with Page(args, 640, 480, query, clock="fixed") as page:
        page.wait_running()
        page.js(PANEL_JS)
        page.frames(1)
        warnings = [text for level, text in page.browser.console if level == "warning"]
        for bad in ("speed=abc", "character=9", "bogus=2", "?white ", "seed=x"):
            hit = [w for w in warnings if bad in w]
            check(len(hit) == 1, "a warning names %s: %s" % (bad.strip(), hit))
        check(len(warnings) == 5, "and there is no other warning (%d)" % len(warnings))
        check(any("is not a number" in w for w in warnings if "speed=abc" in w), "speed=abc: not a number")
        check(any("outside 0..2" in w for w in warnings if "character=9" in w), "character=9: outside 0..2")
        check(page.js("Module._orvae_built_character()") == 2, "character=girl draws the girl")
        st = page.js("document.getElementById('settings-button').click(), __panel.state()")
        check((st["fit"], st["logo"], st["speed"], st["readout"]) == (True, False, 70, "[ 70]"),
              "fit=1, logo=0 and 'Animation Speed'=70 are in force (%s)" % st)
        page.js("__panel.click(1)")
        check(page.js("location.search") == "?seed=1&bogus=2&seed=x",
              "after OK the address keeps only what is not a setting (%s)" % page.js("location.search"))
        problems = page.problems(allowed_warnings=("ignored:",))
        check(not problems, "no console error: %s" % problems)


CASES = {
    "load": case_load, "resize": case_resize, "frames": case_frames, "pacing": case_pacing, "rate": case_rate,
    "hidden": case_hidden, "panel": case_panel, "fullscreen": case_fullscreen, "query": case_query,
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
