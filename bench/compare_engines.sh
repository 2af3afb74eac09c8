#!/usr/bin/env bash
# Times skelda-md against cmark-gfm and md4c on the same corpus, in one hyperfine run, and
# prints each engine's throughput, the ratios, and each engine's peak memory; then times
# skelda-md and md4c in interleaved rounds (ROUNDS, default 30) and prints their median ratio.
#
#   bench/compare_engines.sh [CORPUS]
#
# CORPUS defaults to build/corpus.md (made with bench/gen_corpus.py when missing). The
# release build goes to $BUILD_DIR (default build/release). Missing tools are installed
# with apt-get: cmark-gfm, hyperfine, libmd4c-dev, libmd4c-html0-dev.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/release}
corpus=${1:-build/corpus.md}
runs=${RUNS:-10}

bash scripts/install-deps --only cmark-gfm hyperfine libmd4c-dev libmd4c-html0-dev

cmake --preset release -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target skelda-md
skelda_md=$build_dir/skelda-md

if [ ! -f "$corpus" ]; then
  mkdir -p "$(dirname "$corpus")"
  python3 bench/gen_corpus.py "$corpus"
fi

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

skelda_cmd="$skelda_md --dialect=site < $corpus > /dev/null"
cmark_cmd="cmark-gfm -e table -e strikethrough -e tasklist -e footnotes --smart < $corpus > /dev/null"
md4c_cmd="$work/md4c_driver < $corpus > /dev/null"

bytes=$(stat -c %s "$corpus")
echo "corpus: $corpus, $bytes bytes"
hyperfine --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n skelda-md "$skelda_cmd" -n cmark-gfm "$cmark_cmd" -n md4c "$md4c_cmd"

peak_kb() {
  /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
skelda_kb=$(peak_kb "$skelda_cmd")
cmark_kb=$(peak_kb "$cmark_cmd")
md4c_kb=$(peak_kb "$md4c_cmd")

python3 - "$work/times.json" "$bytes" "$skelda_kb" "$cmark_kb" "$md4c_kb" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
size = int(sys.argv[2])
peaks = dict(zip(["skelda-md", "cmark-gfm", "md4c"], sys.argv[3:6]))
print()
print("%-10s %14s %14s %16s %12s" % ("engine", "wall mean ms", "wall MB/s", "cpu (u+s) MB/s", "peak RSS MB"))
cpu = {}
wall = {}
for name in ["skelda-md", "cmark-gfm", "md4c"]:
    r = results[name]
    wall[name] = r["mean"]
    cpu[name] = r["user"] + r["system"]
    print("%-10s %14.1f %14.1f %16.1f %12.1f" % (name, r["mean"] * 1000, size / r["mean"] / 1e6,
                                                 size / cpu[name] / 1e6, int(peaks[name]) / 1024))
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
