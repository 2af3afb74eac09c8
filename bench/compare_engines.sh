#!/usr/bin/env bash
# Times skelda-md against cmark-gfm and md4c on the same corpus, in one hyperfine run, and
# prints each engine's throughput, the ratios, and each engine's peak memory; then times
# skelda-md and md4c in interleaved rounds (ROUNDS, default 30) and prints their median ratio.
# Each corpus is measured on its own, with the machine's load before and after.
#
#   bench/compare_engines.sh [CORPUS...]
#
# The corpora default to three, each made when missing: build/corpus.md (synthetic campaign
# notes and the CommonMark examples, bench/gen_corpus.py), build/corpus-packages.md (the
# Markdown files of the installed packages, bench/gather_corpora.py) and
# build/corpus-commonmark-prose.md (the prose of the CommonMark reference document,
# repeated). The release build goes to $BUILD_DIR (default build/release). Missing tools are
# installed with apt-get: cmark, cmark-gfm, hyperfine, libmd4c-dev, libmd4c-html0-dev. Last, the start-up
# on an empty input (standard input from /dev/null) of skelda-md, cmark, cmark-gfm and the md4c
# driver, started directly by hyperfine (-N), twice in opposite orders: what a run on one
# small file pays.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/release}
runs=${RUNS:-10}
if [ $# -gt 0 ]; then
  corpora=("$@")
else
  corpora=(build/corpus.md build/corpus-packages.md build/corpus-commonmark-prose.md)
fi

bash scripts/install-deps --only cmark cmark-gfm hyperfine libmd4c-dev libmd4c-html0-dev

cmake --preset release -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target skelda-md
skelda_md=$build_dir/skelda-md

make_corpus() {
  mkdir -p "$(dirname "$1")"
  case "$1" in
    build/corpus.md) python3 bench/gen_corpus.py "$1" ;;
    build/corpus-packages.md) python3 bench/gather_corpora.py packages "$1" ;;
    build/corpus-commonmark-prose.md) python3 bench/gather_corpora.py commonmark-prose "$1" ;;
    *) echo "no such corpus: $1" >&2; exit 1 ;;
  esac
}
for corpus in "${corpora[@]}"; do
  [ -f "$corpus" ] || make_corpus "$corpus"
done

# md4c has no command-line program in Debian's packages; this driver reads standard input
# and writes HTML with the extensions closest to the site's dialect. It reads and writes
# as skelda-md does (one buffer of the file's size, huge pages where the system gives
# them, output in 256 KB pieces), so that the two differ by their engines only.
work=$(mktemp -d /tmp/compare_engines.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat > "$work/md4c_driver.c" <<'EOF'
#define _GNU_SOURCE
#include <md4c-html.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static void emit(const MD_CHAR* text, MD_SIZE size, void* out) {
    fwrite(text, 1, size, (FILE*)out);
}

static void advise_huge_pages(char* data, size_t bytes) {
    const uintptr_t huge = (uintptr_t)2 << 20;
    uintptr_t first = ((uintptr_t)data + huge - 1) & ~(huge - 1);
    uintptr_t last = ((uintptr_t)data + bytes) & ~(huge - 1);
    if (bytes >= ((size_t)4 << 20) && last > first)
        madvise((void*)first, last - first, MADV_HUGEPAGE);
}

int main(void) {
    static char out[256 * 1024];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    struct stat info;
    size_t capacity = 1 << 20, size = 0;
    if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = (size_t)info.st_size + 1;
    char* text = malloc(capacity);
    advise_huge_pages(text, capacity);
    for (;;) {
        if (size == capacity) {
            text = realloc(text, capacity *= 2);
            advise_huge_pages(text + size, capacity - size);
        }
        ssize_t got = read(0, text + size, capacity - size);
        if (got <= 0)
            break;
        size += (size_t)got;
    }
    unsigned flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS |
                     MD_FLAG_LATEXMATHSPANS | MD_FLAG_WIKILINKS;
    int status = md_html(text, (MD_SIZE)size, emit, stdout, flags, 0);
    free(text);
    return status == 0 ? 0 : 1;
}
EOF
cc -O2 -o "$work/md4c_driver" "$work/md4c_driver.c" -lmd4c-html -lmd4c

peak_kb() {
  /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

# The hyperfine run, the peaks and the interleaved rounds on one corpus.
compare_on() {
local corpus=$1
skelda_cmd="$skelda_md --dialect=site < $corpus > /dev/null"
cmark_cmd="cmark-gfm -e table -e strikethrough -e tasklist -e footnotes --smart < $corpus > /dev/null"
md4c_cmd="$work/md4c_driver < $corpus > /dev/null"

bytes=$(stat -c %s "$corpus")
echo "corpus: $corpus, $bytes bytes"
hyperfine --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n skelda-md "$skelda_cmd" -n cmark-gfm "$cmark_cmd" -n md4c "$md4c_cmd"

skelda_kb=$(peak_kb "$skelda_cmd")
cmark_kb=$(peak_kb "$cmark_cmd")
md4c_kb=$(peak_kb "$md4c_cmd")

python3 - "$work/times.json" "$bytes" "$skelda_kb" "$cmark_kb" "$md4c_kb" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
size = int(sys.argv[2])
peaks = dict(zip(["skelda-md", "cmark-gfm", "md4c"], sys.argv[3:6]))
print()
print("%-10s %14s %14s %16s %12s %12s" % ("engine", "wall mean ms", "wall MB/s", "cpu (u+s) MB/s",
                                         "peak RSS MB", "peak/input"))
cpu = {}
wall = {}
for name in ["skelda-md", "cmark-gfm", "md4c"]:
    r = results[name]
    wall[name] = r["mean"]
    cpu[name] = r["user"] + r["system"]
    print("%-10s %14.1f %14.1f %16.1f %12.1f %12.2f" %
          (name, r["mean"] * 1000, size / r["mean"] / 1e6, size / cpu[name] / 1e6,
           int(peaks[name]) / 1024, int(peaks[name]) * 1024 / size))
print()
for other in ["cmark-gfm", "md4c"]:
    print("skelda-md throughput / %s: %.2fx wall, %.2fx cpu" %
          (other, wall[other] / wall["skelda-md"], cpu[other] / cpu["skelda-md"]))
EOF

# On a shared machine the neighbours' load comes and goes, and hyperfine runs all the runs
# of one command before the next: a busy spell can fall on one engine only. The rounds
# below run skelda-md and md4c one after the other, so both see the same spells, and give
# the ratio of their CPU times round by round.
rounds=${ROUNDS:-30}
cpu_seconds() {  # user + system seconds of one run of the shell command $1
  local TIMEFORMAT='%3U %3S'
  { time sh -c "$1" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
for _ in $(seq "$rounds"); do
  echo "$(cpu_seconds "$skelda_cmd") $(cpu_seconds "$md4c_cmd")"
done > "$work/rounds.txt"
python3 - "$work/rounds.txt" <<'EOF'
import statistics, sys
pairs = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
ratios = [md4c / skelda for skelda, md4c in pairs if skelda > 0]
print("\nskelda-md / md4c, %d interleaved rounds (md4c CPU time over skelda-md's): "
      "median %.3fx, mean %.3fx; best times %.1f ms and %.1f ms" %
      (len(pairs), statistics.median(ratios), statistics.mean(ratios),
       min(p[0] for p in pairs) * 1000, min(p[1] for p in pairs) * 1000))
EOF
}

for corpus in "${corpora[@]}"; do
  echo
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  compare_on "$corpus"
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

echo
# hyperfine runs every start of one command before the next, so a busy spell of the
# machine can fall on one engine: the four are timed twice, the second time in reverse order.
startup_commands=(
  skelda-md "$skelda_md --dialect=site"
  cmark "cmark --smart"
  cmark-gfm "cmark-gfm -e table -e strikethrough -e tasklist -e footnotes --smart"
  md4c "$work/md4c_driver"
)
for order in forward reverse; do
  echo "start-up on an empty input, $order order (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
  args=()
  for ((i = 0; i < ${#startup_commands[@]}; i += 2)); do
    if [ "$order" = forward ]; then
      args+=(-n "${startup_commands[i]}" "${startup_commands[i + 1]}")
    else
      args=(-n "${startup_commands[i]}" "${startup_commands[i + 1]}" "${args[@]}")
    fi
  done
  hyperfine -N --warmup 20 --runs "${STARTUP_RUNS:-300}" "${args[@]}"
done
