#!/usr/bin/env python3
"""Writes benchmark corpora of Markdown that nobody on this project wrote.

    python3 bench/gather_corpora.py packages OUTPUT [--max-mb 20]
    python3 bench/gather_corpora.py commonmark-prose OUTPUT [--size-mb 10]

packages: every Markdown file (*.md, *.markdown, and their .gz forms) that the installed
Debian packages put under /usr/share, /usr/lib, /usr/src and /usr/include, read in the order
of their paths, each content once (copies installed by several packages count once), up to
--max-mb megabytes. Files are joined by a blank line; each starts on a line of its own as a
document of a larger site would. The result depends on what the machine has installed: the
script prints how many files and bytes it took.

commonmark-prose: the prose of the CommonMark reference document 0.31.2
(tests/data/commonmark-0.31.2.txt.gz, kept compressed as it was published, without its example
blocks), repeated up to --size-mb megabytes.
"""
import argparse
import gzip
import hashlib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE_ROOTS = ["/usr/share", "/usr/lib", "/usr/src", "/usr/include"]
SUFFIXES = (".md", ".markdown", ".md.gz", ".markdown.gz")
COMMONMARK_TEXT = os.path.join(ROOT, "tests", "data", "commonmark-0.31.2.txt.gz")
EXAMPLE_FENCE = "`" * 32


def markdown_paths(roots):
    for root in roots:
        for folder, subfolders, files in os.walk(root):
            subfolders.sort()
            for name in sorted(files):
                if name.lower().endswith(SUFFIXES):
                    path = os.path.join(folder, name)
                    if os.path.isfile(path) and not os.path.islink(path):
                        yield path


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        try:
            data = gzip.decompress(data)
        except (OSError, EOFError):
            return None
    if b"\0" in data:
        return None
    return data


def gather_packages(output, max_bytes):
    seen = set()
    total = 0
    files = 0
    with open(output, "wb") as out:
        for path in markdown_paths(PACKAGE_ROOTS):
            data = read_text(path)
            if not data or not data.strip():
                continue
            digest = hashlib.sha256(data).digest()
            if digest in seen:
                continue
            if total + len(data) > max_bytes:
                continue
            seen.add(digest)
            if not data.endswith(b"\n"):
                data += b"\n"
            out.write(data)
            out.write(b"\n")
            total += len(data) + 1
            files += 1
    print("%s: %d files, %d bytes" % (output, files, total))
    return total


def commonmark_prose():
    lines = []
    in_example = False
    with gzip.open(COMMONMARK_TEXT, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith(EXAMPLE_FENCE):
                in_example = not in_example
                continue
            if not in_example:
                lines.append(line)
    return "".join(lines).encode("utf-8")


def write_commonmark_prose(output, size_bytes):
    prose = commonmark_prose()
    with open(output, "wb") as out:
        written = 0
        while written < size_bytes:
            out.write(prose)
            out.write(b"\n")
            written += len(prose) + 1
    print("%s: %d bytes (%d copies of the prose)" % (output, written, written // len(prose)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=["packages", "commonmark-prose"])
    parser.add_argument("output")
    parser.add_argument("--max-mb", type=float, default=20)
    parser.add_argument("--size-mb", type=float, default=10)
    args = parser.parse_args()
    if args.kind == "packages":
        gather_packages(args.output, int(args.max_mb * 1e6))
    else:
        write_commonmark_prose(args.output, int(args.size_mb * 1e6))


if __name__ == "__main__":
    sys.exit(main())
