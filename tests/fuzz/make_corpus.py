#!/usr/bin/env python3
"""Writes the fuzz seed corpus: every conformance example, prefixed with the byte that
chooses its extensions (none for CommonMark, the GFM groups for GFM, all for the others)."""
import hashlib
import json
import pathlib

here = pathlib.Path(__file__).resolve().parent
data = here.parent / "data"
out = here / "corpus"
out.mkdir(exist_ok=True)

ALL = 0xFF
SOURCES = {
    "commonmark-0.31.2.json": 0x00,
    "gfm-extensions.json": 0x01 | 0x02 | 0x04 | 0x80,
    "smart-punct.json": 0x10,
    "pulldown-cmark-0.13.4-extensions.json": ALL,
}
for name, flags in SOURCES.items():
    for example in json.loads((data / name).read_text(encoding="utf-8")):
        body = bytes([flags]) + example["markdown"].encode("utf-8")
        digest = hashlib.sha1(body).hexdigest()[:16]
        (out / digest).write_bytes(body)
