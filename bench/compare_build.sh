#!/usr/bin/env bash
# Times a whole `skelda build` against Hugo rendering the same notes with a minimal layout,
# and against the floor of reading every note and writing every page, in one hyperfine run
# per campaign size; prints pages per second, the ratios skelda/Hugo and skelda/floor, and
# the peak memory of each.
#
#   bench/compare_build.sh [SIZES...]        default: 1000 10000
#
# Environment: RUNS (timed runs per command, default 10), SKELDA_BENCH_DIR (work folder,
# default /tmp/skelda-compare). Missing tools are installed with apt-get: hugo, hyperfine.
#
# The program reads its notes from a directory fixed when it is built, so the script builds
# its own release copy (build/compare-build) whose notes root is the generated campaign, as
# bench/build_bench.sh does. The program's output directory (/tmp/jdr) is moved aside for
# the duration and put back at the end; the lock file that the tests use keeps them from
# running meanwhile.
#
# The three commands, each starting from an empty output directory and with the data of the
# run before written back (sync), so that no earlier run's writing competes with it:
#   skelda  `skelda build` (one thread);
#   hugo    `hugo` over a site whose content directory is the campaign, with two one-line
#           layouts (single and list), no theme, no taxonomies, RSS, sitemap, robots.txt or
#           404 page; it publishes the pictures of the content directory as they are. Hugo
#           renders the game master's notes too, and uses every core;
#   floor   `cat` of every note to /dev/null, then `cp -r` of the campaign (notes and
#           pictures) into a fresh directory: reading every note and writing every page.
# Ratios: skelda/hugo is Hugo's time over skelda's (pages per second of skelda over those
# of Hugo; the target is at least 8); skelda/floor is skelda's time over the floor's (the
# target is at most 3). Peak memory: GNU time's "Maximum resident set size" of one run of
# each (for the floor, its largest process).
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000)
runs=${RUNS:-10}

bash scripts/install-deps --only hugo hyperfine time

work=${SKELDA_BENCH_DIR:-/tmp/skelda-compare}
campaign=$work/campaign/
site=$work/hugo-site
build_dir=build/compare-build
output=/tmp/jdr

mkdir -p "$work"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DSKELDA_NOTES_ROOT="$campaign" -DSKELDA_BUILD_TESTS=OFF -DSKELDA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target skelda -j 2 >/dev/null
skelda=$PWD/$build_dir/skelda

# The minimal Hugo site: its content directory is the campaign itself, so both programs
# read the same files.
rm -rf "$site"
mkdir -p "$site/layouts/_default"
cat > "$site/config.toml" <<EOF
baseURL = "http://localhost/"
title = "Vastmoor"
contentDir = "$campaign"
disableKinds = ["taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]
[markup.goldmark.renderer]
unsafe = true
EOF
echo '<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>{{ .Title }}</title></head><body><main>{{ .Content }}</main></body></html>' \
  > "$site/layouts/_default/single.html"
echo '<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>{{ .Title }}</title></head><body><ul>{{ range .Pages }}<li><a href="{{ .RelPermalink }}">{{ .Title }}</a></li>{{ end }}</ul></body></html>' \
  > "$site/layouts/_default/list.html"

exec 9>/tmp/skelda-output-dir.lock
flock 9
saved=""
if [ -e "$output" ] || [ -L "$output" ]; then
  saved=$output.saved-by-bench-$$
  mv "$output" "$saved"
fi
restore() {
  rm -rf "$output" "$work/hugo-out" "$work/floor-out"
  if [ -n "$saved" ]; then mv "$saved" "$output"; fi
}
trap restore EXIT

hugo_cmd="hugo --quiet --source $site --destination $work/hugo-out"
floor_cmd="find $campaign -name '*.md' -print0 | xargs -0 cat > /dev/null && cp -r $campaign $work/floor-out"

peak_mib() {  # peak RSS in MiB of one run of the shell command $1
  /usr/bin/time -f '%M' -o "$work/rss.txt" bash -c "$1" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' "$work/rss.txt"
}

for n in "${sizes[@]}"; do
  rm -rf "$campaign"
  python3 bench/gen_campaign.py --notes "$n" --out "$campaign"
  notes=$(find "$campaign" -name '*.md' | wc -l)
  bytes=$(du -sb "$campaign" | cut -f1)
  echo "== $n notes ($notes files .md, $((bytes / 1024)) KiB in all)"

  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    --prepare "rm -rf $output $work/hugo-out $work/floor-out && sync" \
    -n skelda "$skelda build > /dev/null" -n hugo "$hugo_cmd" -n floor "$floor_cmd"

  # Pages of each, from one more run: skelda's note pages (one "Building" line each) and
  # every HTML file that Hugo writes.
  rm -rf "$output" "$work/hugo-out"
  skelda_pages=$("$skelda" build | grep -c 'Building: ')
  eval "$hugo_cmd"
  hugo_pages=$(find "$work/hugo-out" -name '*.html' | wc -l)

  rm -rf "$output"
  skelda_rss=$(peak_mib "$skelda build")
  rm -rf "$work/hugo-out"
  hugo_rss=$(peak_mib "$hugo_cmd")
  rm -rf "$work/floor-out"
  floor_rss=$(peak_mib "$floor_cmd")

  python3 - "$work/times.json" "$skelda_pages" "$hugo_pages" "$notes" \
    "$skelda_rss" "$hugo_rss" "$floor_rss" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
pages = {"skelda": int(sys.argv[2]), "hugo": int(sys.argv[3]), "floor": int(sys.argv[4])}
rss = {"skelda": sys.argv[5], "hugo": sys.argv[6], "floor": sys.argv[7]}
print(f"  {'':8}{'mean':>9}{'median':>9}{'user':>8}{'system':>8}{'pages':>7}{'pages/s':>9}{'peak RSS':>12}")
for name in ("skelda", "hugo", "floor"):
    r = results[name]
    print(f"  {name:8}{r['mean']:8.3f}s{r['median']:8.3f}s{r['user']:7.2f}s{r['system']:7.2f}s"
          f"{pages[name]:7d}{pages[name] / r['mean']:9.0f}{rss[name]:>8} MiB")
# On a shared machine a short run is now and then slowed by others; the median of the runs
# is shown beside the mean, and the ratios are given from both.
for stat in ("mean", "median"):
    skelda, hugo, floor = (results[k][stat] for k in ("skelda", "hugo", "floor"))
    per_second = {k: pages[k] / results[k][stat] for k in ("skelda", "hugo")}
    print(f"  from the {stat}s:")
    print(f"    skelda/hugo  pages per second: {per_second['skelda'] / per_second['hugo']:.2f}x"
          f" (target >= 8); notes per second (time): {hugo / skelda:.2f}x")
    print(f"    skelda/floor time: {skelda / floor:.2f}x (target <= 3)")
print(f"  CPU (user + system): skelda {results['skelda']['user'] + results['skelda']['system']:.2f} s,"
      f" hugo {results['hugo']['user'] + results['hugo']['system']:.2f} s,"
      f" floor {results['floor']['user'] + results['floor']['system']:.2f} s")
EOF
done
