#!/usr/bin/env bash
# Lighthouse scores (performance, accessibility, best practices, SEO) of the sample
# campaign's site: index.html, a note page and tags.html, each in mobile and desktop mode.
#
#   bench/lighthouse.sh [NOTE_PAGE]        default note page: Port-Brume.html
#
# The site is built from examples/ by the release build's browser_build_site (twice, so that
# every wiki link finds its page) into a scratch folder, and served on 127.0.0.1 by
# scripts/serve_site.py, the server of `./run view`. Lighthouse 12.2.3 comes from npm,
# installed with its exact version into $LIGHTHOUSE_DIR (/tmp/skelda-lighthouse by default)
# the first time, and drives Debian's Chromium ($CHROME_PATH, /usr/bin/chromium) with a
# fresh profile for each run. It prints one line of scores per run, then the audits that
# cost each run points. Six Lighthouse runs keep a core busy for a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

note_page=${1:-Port-Brume.html}
lighthouse_dir=${LIGHTHOUSE_DIR:-/tmp/skelda-lighthouse}
chrome=${CHROME_PATH:-/usr/bin/chromium}
version=12.2.3

bash scripts/install-deps --only chromium nodejs python3
# Debian ships npm apart from Node.js; some Node.js builds bring their own.
command -v npm >/dev/null 2>&1 || bash scripts/install-deps --only npm
lighthouse=$lighthouse_dir/node_modules/lighthouse/cli/index.js
if ! [ -f "$lighthouse" ] || [ "$(node -p "require('$lighthouse_dir/node_modules/lighthouse/package.json').version")" != "$version" ]; then
  mkdir -p "$lighthouse_dir"
  (cd "$lighthouse_dir" && { [ -f package.json ] || npm init -y >/dev/null; } &&
    npm i -E --no-audit --no-fund "lighthouse@$version" >/dev/null)
fi

cmake --preset release >/dev/null
cmake --build --preset release --target browser_build_site >/dev/null

work=$(mktemp -d /tmp/skelda-lighthouse-run.XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for pass in 1 2; do
  build/release/tests/browser/browser_build_site "$PWD/examples/" "$work/site/" >/dev/null
done
[ -f "$work/site/$note_page" ] || { echo "lighthouse.sh: the site has no $note_page" >&2; exit 1; }

python3 scripts/serve_site.py "$work/site" >"$work/server.out" 2>/dev/null &
server_pid=$!
origin=""
for _ in $(seq 100); do
  origin=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$work/server.out" || true)
  [ -n "$origin" ] && break
  sleep 0.1
done
[ -n "$origin" ] || { echo "lighthouse.sh: the site server did not start" >&2; exit 1; }

printf '%-24s %-8s %6s %6s %6s %6s\n' page mode perf a11y bp seo
for page in index.html "$note_page" tags.html; do
  for mode in mobile desktop; do
    profile=$(mktemp -d "$work/profile.XXXXXX")
    report=$work/$(echo "$page-$mode" | tr ' ' '_').json
    preset=()
    [ "$mode" = desktop ] && preset=(--preset=desktop)
    url=$origin$(node -p "encodeURIComponent(process.argv[1])" "$page")
    CHROME_PATH=$chrome node "$lighthouse" "$url" "${preset[@]}" --quiet \
      --only-categories=performance,accessibility,best-practices,seo \
      --output=json --output-path="$report" \
      --chrome-flags="--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update --disable-sync --user-data-dir=$profile"
    node -e '
      const [file, page, mode] = process.argv.slice(1);
      const result = JSON.parse(require("fs").readFileSync(file, "utf8"));
      const score = (id) => result.categories[id].score === null ? "  n/a" : result.categories[id].score.toFixed(2);
      console.log(`${page.padEnd(24)} ${mode.padEnd(8)} ${["performance", "accessibility", "best-practices", "seo"].map((id) => score(id).padStart(6)).join(" ")}`);
    ' "$report" "$page" "$mode"
  done
done

echo
echo "Audits that cost points (category: audit id, weight, score):"
for report in "$work"/*.json; do
  node -e '
    const file = process.argv[1];
    const result = JSON.parse(require("fs").readFileSync(file, "utf8"));
    const lost = [];
    for (const [id, category] of Object.entries(result.categories)) {
      for (const ref of category.auditRefs) {
        const audit = result.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
          lost.push(`${id}: ${ref.id} (w${ref.weight}, ${audit.score})`);
        }
      }
    }
    const name = require("path").basename(file, ".json");
    console.log(`${name}: ${lost.length ? lost.join("; ") : "none"}`);
  ' "$report"
done
