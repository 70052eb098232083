#!/usr/bin/env bash
# Lighthouse on the built page, mobile and desktop, with Debian's Chromium:
# the four scores, the timings behind the performance one, and whether the
# page meets its goals (mobile performance >= 90; accessibility, best
# practices and SEO 100 on both).
#   bench/web_lighthouse.sh [--plain] [--runs N] [PAGE_DIR]
# PAGE_DIR is build/web/page unless given. --plain serves it as a bare
# static server would (no compression, no cache headers), for a figure to
# compare with. With N runs each score is the median. Exit status 1 when a
# goal is missed. Lighthouse comes from bench/lighthouse/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
plain=0
runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --plain) plain=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
page=${1:-build/web/page}
[ -f "$page/index.html" ] || { echo "web_lighthouse: no page in $page (cmake --build --preset web)" >&2; exit 2; }
export CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium}

if [ ! -x bench/lighthouse/node_modules/.bin/lighthouse ]; then
  (cd bench/lighthouse && npm ci --no-audit --no-fund --prefer-offline >/dev/null)
fi

out=build/bench/lighthouse
mkdir -p "$out"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ $plain = 1 ]; then
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page" >/dev/null 2>&1 &
else
  python3 scripts/page_server.py --port "$port" "$page" >/dev/null 2>&1 &
fi
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done

flags="--headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader"
status=0
for form in mobile desktop; do
  preset=()
  [ $form = desktop ] && preset=(--preset=desktop)
  reports=()
  for run in $(seq "$runs"); do
    report="$out/$form-$run.json"
    bench/lighthouse/node_modules/.bin/lighthouse "http://127.0.0.1:$port/" "${preset[@]}" --quiet \
      --chrome-flags="$flags" --output=json --output-path="$report" \
      --only-categories=performance,accessibility,best-practices,seo
    reports+=("$report")
  done
  python3 - "$form" "$plain" "${reports[@]}" <<'PY' || status=1
import json, statistics, sys
form, plain, paths = sys.argv[1], sys.argv[2] == "1", sys.argv[3:]
reports = [json.load(open(p)) for p in paths]
def median(get):
    return statistics.median(get(r) for r in reports)
cats = ["performance", "accessibility", "best-practices", "seo"]
scores = {c: round(100 * median(lambda r: r["categories"][c]["score"] or 0)) for c in cats}
audits = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index",
          "cumulative-layout-shift"]
timing = {a: median(lambda r: r["audits"][a]["numericValue"]) for a in audits}
print("%s%s: performance %d, accessibility %d, best practices %d, SEO %d (median of %d)" %
      (form, " (plain server)" if plain else "", *[scores[c] for c in cats], len(reports)))
print("  FCP %.0f ms, LCP %.0f ms, TBT %.0f ms, Speed Index %.0f ms, CLS %.3f" % tuple(timing[a] for a in audits))
for c in cats:
    failed = [a["title"] for r in reports[:1] for ref in r["categories"][c]["auditRefs"]
              for a in [r["audits"][ref["id"]]] if ref["weight"] > 0 and a["score"] is not None and a["score"] < 1]
    if failed and c != "performance":
        print("  %s: %s" % (c, "; ".join(failed)))
goal = {"performance": 90 if form == "mobile" else 0, "accessibility": 100, "best-practices": 100, "seo": 100}
missed = [c for c in cats if scores[c] < goal[c]]
print("  goals %s" % ("met" if not missed else "missed: " + ", ".join(missed)))
sys.exit(1 if missed else 0)
PY
done
exit $status
