#!/usr/bin/env python3
"""Measures the page: download size (raw, and the gzip and brotli copies the
build writes), time to the first frame in headless Chromium, on this
machine's link and on a slow one (1.6 Mbit/s, 150 ms), and processor time
per tick against the headless host at the same size. A measurement, not a
test: it prints and checks nothing.

    measure_page.py --page build/web/page --headless build/release/src/orvae-headless [--size 640x480] [--plain]

--plain serves the page as a bare static server would (no compression)."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402

SECONDS = 10.0


def process_tree(root):
    """The pids under root, root included."""
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    parents[int(name)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    tree, grew = {root}, True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return tree


def cpu_by_kind(pids):
    """Processor seconds (user + system) per Chromium process kind."""
    ticks = os.sysconf("SC_CLK_TCK")
    kinds = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/cmdline" % pid) as f:
                args = f.read().replace("\0", " ").split()
        except OSError:
            continue
        kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), "browser")
        kinds[kind] = kinds.get(kind, 0.0) + (int(fields[11]) + int(fields[12])) / ticks
    return kinds


def headless_cpu_per_tick(headless, size, ticks=1000):
    def run(n):
        start = os.times()
        subprocess.run([headless, "run", "--no-store", "--seed", "3", "--ticks", str(n), "--size", size],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = os.times()
        return (end.children_user - start.children_user) + (end.children_system - start.children_system)
    return (run(ticks + 1) - run(1)) / ticks


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--headless", default="")
    parser.add_argument("--size", default="640x480")
    parser.add_argument("--plain", action="store_true", help="serve without compression")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))

    print("download:")
    totals = [0, 0, 0]
    for name in sorted(os.listdir(args.page)):
        if name.endswith((".gz", ".br")):
            continue
        with open(os.path.join(args.page, name), "rb") as f:
            data = f.read()
        sizes = [len(data)]
        for suffix in (".gz", ".br"):
            copy = os.path.join(args.page, name + suffix)
            sizes.append(os.path.getsize(copy) if os.path.exists(copy) else len(data))
        totals = [t + n for t, n in zip(totals, sizes)]
        print("  %-14s %9d bytes, %9d gzip, %9d brotli (as served; raw where the build wrote no copy)" %
              (name, *sizes))
    print("  %-14s %9d bytes, %9d gzip, %9d brotli" % ("all", *totals))

    server = PageServer(args.page, plain=args.plain)
    try:
        for link in ("this machine", "1.6 Mbit/s, 150 ms"):
            firsts = []
            for _ in range(3 if link == "this machine" else 2):
                browser = Browser(width, height)
                try:
                    browser.viewport(width, height)
                    if link != "this machine":
                        browser.send("Network.enable")
                        browser.send("Network.emulateNetworkConditions", offline=False, latency=150,
                                     downloadThroughput=200000, uploadThroughput=90000)
                    browser.navigate(server.base + "index.html?seed=3", timeout=90)
                    browser.wait_for("window.Module && Module.firstFrameMs !== undefined", 90)
                    firsts.append(browser.evaluate("Module.firstFrameMs"))
                finally:
                    browser.close()
            print("first frame after the page was opened (%s): %s ms" % (link, ", ".join("%.0f" % t for t in firsts)))

        browser = Browser(width, height)
        try:
            browser.viewport(width, height)
            browser.navigate(server.base + "index.html?seed=3")
            browser.wait_for("Module.firstFrameMs !== undefined", 30)
            time.sleep(1.0)
            pids = process_tree(browser.proc.pid)
            before = cpu_by_kind(pids)
            ticks0, inside0 = browser.evaluate("[Module._orvae_ticks(), Module._orvae_tick_milliseconds()]")
            time.sleep(SECONDS)
            ticks1, inside1 = browser.evaluate("[Module._orvae_ticks(), Module._orvae_tick_milliseconds()]")
            after = cpu_by_kind(pids)
        finally:
            browser.close()
        ticks = ticks1 - ticks0
        print("page at %s: %d ticks in %.0f s; inside sceneTick %.2f ms a tick" %
              (args.size, ticks, SECONDS, (inside1 - inside0) / ticks))
        total = 0.0
        for kind in sorted(after):
            spent = after[kind] - before.get(kind, 0.0)
            total += spent
            print("  %-10s %7.2f ms of processor a tick" % (kind, spent * 1000.0 / ticks))
        print("  %-10s %7.2f ms of processor a tick" % ("all", total * 1000.0 / ticks))
    finally:
        server.close()

    if args.headless:
        print("headless host at %s: %.2f ms of processor a tick" %
              (args.size, headless_cpu_per_tick(args.headless, args.size) * 1000.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
