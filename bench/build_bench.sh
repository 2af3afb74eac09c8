#!/usr/bin/env bash
# Times a whole `skelda build` of synthetic campaigns (bench/gen_campaign.py) of 1,000 and
# 10,000 notes, and measures its peak memory.
#
#   bench/build_bench.sh [SIZES...]        default: 1000 10000
#
# The program reads its notes from a directory fixed when it is built, so the script builds
# its own release copy of skelda (in build/bench-build) whose notes root is the generated
# campaign, and regenerates the campaign there for each size. Each timed run starts from an
# empty output directory, as a build after a push does. The program's output directory
# (/tmp/jdr) is moved aside for the duration and put back at the end; the lock file that
# the tests use keeps them from running meanwhile.
#
# Timing: hyperfine (mean and spread of 10 runs after 1 warm-up) when it is installed,
# otherwise the median of 5 runs. Peak memory: GNU time's "Maximum resident set size".
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000)

work=${SKELDA_BENCH_DIR:-/tmp/skelda-bench}
campaign=$work/campaign/
build_dir=build/bench-build
output=/tmp/jdr

mkdir -p "$work"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DSKELDA_NOTES_ROOT="$campaign" -DSKELDA_BUILD_TESTS=OFF -DSKELDA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target skelda -j 2 >/dev/null
skelda=$PWD/$build_dir/skelda

exec 9>/tmp/skelda-output-dir.lock
flock 9
saved=""
if [ -e "$output" ] || [ -L "$output" ]; then
  saved=$output.saved-by-bench-$$
  mv "$output" "$saved"
fi
restore() {
  rm -rf "$output"
  if [ -n "$saved" ]; then mv "$saved" "$output"; fi
}
trap restore EXIT

for n in "${sizes[@]}"; do
  rm -rf "$campaign"
  python3 bench/gen_campaign.py --notes "$n" --out "$campaign"
  notes=$(find "$campaign" -name '*.md' | wc -l)
  bytes=$(du -sb "$campaign" | cut -f1)
  largest=$(find "$campaign" -name '*.md' -printf '%s\n' | sort -n | tail -1)
  echo "== $n notes ($notes files .md, $((bytes / 1024)) KiB in all, largest note $largest bytes)"

  if command -v hyperfine >/dev/null; then
    hyperfine --style basic --warmup 1 --runs 10 --prepare "rm -rf $output" \
      "$skelda build" | grep -E 'Time|Range'
  else
    times=()
    for _ in 1 2 3 4 5; do
      rm -rf "$output"
      start=$(date +%s.%N)
      "$skelda" build >/dev/null
      end=$(date +%s.%N)
      times+=("$(echo "$end - $start" | bc)")
    done
    printf '  median of 5 runs: %s s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"
  fi

  if [ -x /usr/bin/time ]; then
    rm -rf "$output"
    /usr/bin/time -v "$skelda" build 2>"$work/time.txt" >/dev/null
    grep -E 'Maximum resident set size|Elapsed|User time|System time' "$work/time.txt" | sed 's/^\s*/  /'
  fi
  echo "  pages written: $(find "$output" -name '*.html' | wc -l)"
done
