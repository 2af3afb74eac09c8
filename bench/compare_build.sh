#!/usr/bin/env bash
# Times a whole `skelda build` against Hugo rendering the same notes with a minimal layout,
# and against the floor of reading every note and writing every page, per campaign size;
# prints median times, pages per second, the ratios skelda/Hugo and skelda/floor, how each
# tool scales from one core to all, the peak memory of each, and checks that a build on one
# core leaves the same site and console as a build on all of them.
#
#   bench/compare_build.sh [--skelda-only] [--runs N] [--style STYLE] [SIZES...]
#
#   SIZES           campaign sizes in notes (default: 1000 10000)
#   --skelda-only   skelda alone, on all cores, one and two (no Hugo, no floor): its times,
#                   pages per second and peak memory, for a quick look at a change
#   --runs N        interleaved rounds (default: $RUNS, else 10)
#   --style STYLE   the notes style skelda is built for (default: $SKELDA_NOTES_STYLE,
#                   else skelda)
#
# Environment: SKELDA_BENCH_DIR (work folder, default /tmp/skelda-compare). Missing tools
# are installed with apt-get: hugo (unless --skelda-only), GNU time.
#
# The program reads its notes from a directory fixed when it is built, so the script builds
# its own release copy (build/compare-build) whose notes root is the generated campaign. The
# program's output directory (/tmp/jdr) is moved aside for the duration and put back at the
# end; the lock file that the tests use keeps them from running meanwhile.
#
# The commands, each starting from an empty output directory and with the data of the run
# before written back (sync), so that no earlier run's writing competes with it:
#   skelda     `skelda build`, on every core the process may run on;
#   hugo       `hugo` over a site whose content directory is the campaign, with two one-line
#              layouts (single and list), no theme, no taxonomies, RSS, sitemap, robots.txt
#              or 404 page; it publishes the pictures of the content directory as they are.
#              Hugo renders the game master's notes too, and uses every core;
#   floor      `cat` of every note to /dev/null, then `cp -r` of the campaign (notes and
#              pictures) into a fresh directory, on one core: reading every note and writing
#              every page;
#   skelda@1, hugo@1   the same two on one core (`taskset -c 0`);
#   skelda@2, hugo@2   the same two on two cores (`taskset -c 0,1`).
# The machine is shared, and its speed wanders from one minute to the next: the commands run
# interleaved, one of each per round, so that a busy spell falls on all of them alike, and
# each figure is the median of its rounds. Ratios: skelda/hugo is skelda's pages per second
# over Hugo's (the target is at least 8); skelda/floor is skelda's time over the floor's (the
# target is below 1). Scaling: the time on one core over the time on two, and on all. Peak memory: GNU
# time's "Maximum resident set size" of one run of each (for the floor, its largest process).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-10}
style=${SKELDA_NOTES_STYLE:-skelda}
skelda_only=false
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --skelda-only) skelda_only=true ;;
    --runs) runs=$2; shift ;;
    --style) style=$2; shift ;;
    -*) sed -n '/^#   bench/,/^# Environment/p' "$0" >&2; exit 2 ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000)

if $skelda_only; then
  bash scripts/install-deps --only time
else
  bash scripts/install-deps --only hugo time
fi

work=${SKELDA_BENCH_DIR:-/tmp/skelda-compare}
campaign=$work/campaign/
site=$work/hugo-site
build_dir=build/compare-build
output=/tmp/jdr

mkdir -p "$work"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DSKELDA_NOTES_ROOT="$campaign" -DSKELDA_NOTES_STYLE="$style" \
  -DSKELDA_BUILD_TESTS=OFF -DSKELDA_BUILD_BENCH=OFF >/dev/null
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
prepare="rm -rf $output $work/hugo-out $work/floor-out && sync"

peak_mib() {  # peak RSS in MiB of one run of the shell command $1
  /usr/bin/time -f '%M' -o "$work/rss.txt" bash -c "$1" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' "$work/rss.txt"
}

# A hash of every file's name and bytes in the output directory.
site_hash() {
  (cd "$output" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) |
    sha256sum | cut -c1-16
}

for n in "${sizes[@]}"; do
  rm -rf "$campaign"
  python3 bench/gen_campaign.py --notes "$n" --out "$campaign"
  notes=$(find "$campaign" -name '*.md' | wc -l)
  bytes=$(du -sb "$campaign" | cut -f1)
  echo "== $n notes ($notes files .md, $((bytes / 1024)) KiB in all); load: $(uptime | sed 's/.*load average: //')"

  # One core and all of them: the same site and the same console, byte for byte.
  rm -rf "$output"
  taskset -c 0 "$skelda" build > "$work/console-1.txt"
  one_core_site=$(site_hash)
  rm -rf "$output"
  "$skelda" build > "$work/console-all.txt"
  all_cores_site=$(site_hash)
  one_core_console=$(sha256sum < "$work/console-1.txt" | cut -c1-16)
  all_cores_console=$(sha256sum < "$work/console-all.txt" | cut -c1-16)
  echo "  site    one core $one_core_site, $(nproc) cores $all_cores_site"
  echo "  console one core $one_core_console, $(nproc) cores $all_cores_console"
  if [ "$one_core_site" != "$all_cores_site" ] || [ "$one_core_console" != "$all_cores_console" ]; then
    echo "  the build on every core differs from the build on one" >&2
    exit 1
  fi
  skelda_pages=$(grep -c 'Building: ' "$work/console-all.txt")
  hugo_pages=0
  if ! $skelda_only; then
    rm -rf "$work/hugo-out"
    eval "$hugo_cmd"
    hugo_pages=$(find "$work/hugo-out" -name '*.html' | wc -l)
  fi
  # Name, then command; with --skelda-only, Hugo's and the floor's are left out.
  commands=()
  add() { if ! $skelda_only || [[ $1 == skelda* ]]; then commands+=("$1" "$2"); fi; }
  add skelda "$skelda build > /dev/null"
  add hugo "$hugo_cmd"
  add floor "taskset -c 0 bash -c \"$floor_cmd\""
  add skelda@1 "taskset -c 0 $skelda build > /dev/null"
  add hugo@1 "taskset -c 0 $hugo_cmd"
  add skelda@2 "taskset -c 0,1 $skelda build > /dev/null"
  add hugo@2 "taskset -c 0,1 $hugo_cmd"

  python3 - "$work/times.json" "$runs" "$prepare" "${commands[@]}" <<'EOF'
# Runs each command once per round, in turn, after the preparing command; keeps each run's
# wall time and the CPU time of its processes.
import json, os, subprocess, sys, time
out, rounds, prepare = sys.argv[1], int(sys.argv[2]), sys.argv[3]
commands = list(zip(sys.argv[4::2], sys.argv[5::2]))
times = {name: [] for name, _ in commands}
for _ in range(rounds):
    for name, command in commands:
        subprocess.run(prepare, shell=True, check=True)
        before = os.times()
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True)
        wall = time.perf_counter() - start
        after = os.times()
        times[name].append({"wall": wall,
                            "user": after.children_user - before.children_user,
                            "system": after.children_system - before.children_system})
json.dump(times, open(out, "w"))
EOF
  echo "  load after the rounds: $(uptime | sed 's/.*load average: //')"

  rm -rf "$output"
  skelda_rss=$(peak_mib "$skelda build")
  hugo_rss="" floor_rss=""
  if ! $skelda_only; then
    rm -rf "$work/hugo-out"
    hugo_rss=$(peak_mib "$hugo_cmd")
    rm -rf "$work/floor-out"
    floor_rss=$(peak_mib "$floor_cmd")
  fi

  python3 - "$work/times.json" "$skelda_pages" "$hugo_pages" "$notes" \
    "$skelda_rss" "$hugo_rss" "$floor_rss" "$(nproc)" <<'EOF'
import json, statistics, sys
times = json.load(open(sys.argv[1]))
pages = {"skelda": int(sys.argv[2]), "hugo": int(sys.argv[3]), "floor": int(sys.argv[4])}
for cores_used in ("@1", "@2"):
    pages["skelda" + cores_used], pages["hugo" + cores_used] = pages["skelda"], pages["hugo"]
rss = {name: value for name, value in
       (("skelda", sys.argv[5]), ("hugo", sys.argv[6]), ("floor", sys.argv[7])) if value}
cores = sys.argv[8]
median = {name: statistics.median(run["wall"] for run in runs) for name, runs in times.items()}
print(f"  {len(times['skelda'])} interleaved rounds; medians (wall), CPU per run (user + system)")
print(f"  {'':10}{'median':>9}{'min':>8}{'max':>8}{'user':>8}{'system':>8}{'pages':>7}{'pages/s':>9}{'peak RSS':>12}")
for name, runs in times.items():
    walls = [run["wall"] for run in runs]
    user = statistics.mean(run["user"] for run in runs)
    system = statistics.mean(run["system"] for run in runs)
    print(f"  {name:10}{median[name]:8.3f}s{min(walls):7.3f}s{max(walls):7.3f}s{user:7.2f}s"
          f"{system:7.2f}s{pages[name]:7d}{pages[name] / median[name]:9.0f}"
          f"{rss.get(name, '') + (' MiB' if name in rss else ''):>12}")
for name, label in (("@2", "2"), ("", cores)):
    print(f"  skelda's scaling from 1 core to {label} (time on one over time on {label}): "
          f"{median['skelda@1'] / median['skelda' + name]:.2f}x")
if "hugo" not in times:
    sys.exit(0)
per_second = {k: pages[k] / median[k] for k in ("skelda", "hugo")}
print(f"  skelda/hugo pages per second ({cores} cores each): "
      f"{per_second['skelda'] / per_second['hugo']:.2f}x (target >= 8); "
      f"notes per second (time): {median['hugo'] / median['skelda']:.2f}x")
print(f"  skelda/floor time: {median['skelda'] / median['floor']:.2f}x (target < 1)")
for name, label in (("@2", "2"), ("", cores)):
    print(f"  hugo's scaling from 1 core to {label} (time on one over time on {label}): "
          f"{median['hugo@1'] / median['hugo' + name]:.2f}x")
print(f"  skelda/hugo pages per second on 2 cores each: "
      f"{(pages['skelda'] / median['skelda@2']) / (pages['hugo'] / median['hugo@2']):.2f}x; "
      f"on 1 core each: {(pages['skelda'] / median['skelda@1']) / (pages['hugo'] / median['hugo@1']):.2f}x")
EOF
done
