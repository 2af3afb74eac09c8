#!/usr/bin/env python3
"""Writes a Markdown benchmark corpus: synthetic French campaign notes (headings, tags, wiki
links, tables, footnotes, lists, task lists, emphasis, code, quotes, alerts, definition
lists, math, sub/superscript, smart punctuation) followed by the CommonMark examples,
repeated. The same seed gives the same bytes.

    python3 bench/gen_corpus.py OUTPUT [--size MEGABYTES] [--seed N]

The CommonMark examples come from tests/data/commonmark-0.31.2.json; each one is put in
a block quote, so that an unclosed fence or HTML block in one ends with its quote instead
of swallowing the rest of the corpus.
"""
import argparse
import json
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

NAMES = ["Grok", "Mira", "Vharn", "Ardric", "Élise", "Thaddée", "Brunehilde", "Oskar",
         "Séverine", "Yvain", "Kaël", "Maëlle", "Dorn", "Ysolde", "Bérenger"]
PLACES = ["La Taverne du Sanglier", "Le Château de Vastmoor", "La Crypte oubliée",
          "Le Marché aux épices", "La Forêt d'Ombrebois", "Le Port de Salvène",
          "Les Mines de Karak", "L'Abbaye Saint-Rémi", "Le Col des Brumes"]
TAGS = ["#pnj", "#lieu", "#quête", "#objet", "#faction", "#session", "#combat", "#indice",
        "#MJ_secret", "#rumeur", "#boss", "#allié"]
WORDS = ("le la les un une des du de et à au aux dans sur sous avec sans pour par entre vers "
         "chevalier épée bouclier dragon auberge village forêt rivière montagne nuit jour "
         "ombre lumière secret trésor carte grimoire sortilège potion garde capitaine roi "
         "reine prêtre voleur marchand étranger rumeur combat fuite retour silence tempête "
         "ancien nouveau sombre étrange fidèle cruel rusé blessé perdu caché maudit sacré "
         "arrive découvre cherche raconte protège trahit attend observe murmure disparaît "
         "très encore déjà toujours jamais soudain enfin puis alors ici là-bas").split()


def sentence(rng, note_id, footnotes):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 18))]
    # Decorated words are distinct and never first, so that a line never starts with block
    # syntax by chance (two strike-throughs on one word would open a "~~~~" fence).
    for i in rng.sample(range(1, len(words)), rng.randint(0, 3)):
        kind = rng.randrange(14)
        if kind == 0:
            words[i] = "*" + words[i] + "*"
        elif kind == 1:
            words[i] = "**" + words[i] + "**"
        elif kind == 2:
            words[i] = "[[" + rng.choice(NAMES) + "]]"
        elif kind == 3:
            words[i] = "[[" + rng.choice(PLACES) + "|" + words[i] + "]]"
        elif kind == 4:
            words[i] = rng.choice(TAGS)
        elif kind == 5:
            words[i] = "`" + words[i] + "()`"
        elif kind == 6:
            label = "n%d-%d" % (note_id, len(footnotes) + 1)
            footnotes.append(label)
            words[i] = words[i] + "[^" + label + "]"
        elif kind == 7:
            words[i] = "l'" + words[i]
        elif kind == 8:
            words[i] = "\"" + words[i] + "\""
        elif kind == 9:
            words[i] = words[i] + " --"
        elif kind == 10:
            words[i] = "$x_%d^2$" % rng.randint(1, 9)
        elif kind == 11:
            words[i] = "le %d^e^" % rng.randint(2, 20)
        elif kind == 12:
            words[i] = "~~" + words[i] + "~~"
        else:
            words[i] = "[" + words[i] + "](" + rng.choice(PLACES).replace(" ", "%20") + ".html)"
    text = " ".join(words)
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", "...", " !", " ?"])


def paragraph(rng, note_id, footnotes):
    lines = []
    for _ in range(rng.randint(2, 6)):
        lines.append(sentence(rng, note_id, footnotes))
    return "\n".join(lines) + "\n"


def table(rng):
    rows = ["| PNJ | Lieu | PV | Notes |", "|:----|:----:|---:|-------|"]
    for _ in range(rng.randint(2, 8)):
        rows.append("| %s | %s | %d | %s |" % (rng.choice(NAMES), rng.choice(PLACES),
                                                rng.randint(1, 60), rng.choice(TAGS)))
    return "\n".join(rows) + "\n"


def block(rng, note_id, footnotes):
    kind = rng.randrange(12)
    if kind <= 3:
        return paragraph(rng, note_id, footnotes)
    if kind == 4:
        items = ["- " + sentence(rng, note_id, footnotes) for _ in range(rng.randint(2, 6))]
        if rng.random() < 0.5:
            items.append("  - " + sentence(rng, note_id, footnotes))
        return "\n".join(items) + "\n"
    if kind == 5:
        return "\n".join("%d. %s" % (i + 1, sentence(rng, note_id, footnotes))
                         for i in range(rng.randint(2, 5))) + "\n"
    if kind == 6:
        return "\n".join("- [%s] %s" % (rng.choice(" x"), sentence(rng, note_id, footnotes))
                         for i in range(rng.randint(2, 5))) + "\n"
    if kind == 7:
        return table(rng)
    if kind == 8:
        head = rng.choice(["> [!NOTE]\n", "> [!WARNING]\n", ""])
        return head + "\n".join("> " + sentence(rng, note_id, footnotes)
                                for _ in range(rng.randint(1, 4))) + "\n"
    if kind == 9:
        lang = rng.choice(["lua", "python", "", "text"])
        code = "\n".join("local %s = %d -- %s" % (rng.choice(WORDS), rng.randint(0, 99),
                                                  rng.choice(WORDS))
                         for _ in range(rng.randint(2, 8)))
        return "```%s\n%s\n```\n" % (lang, code)
    if kind == 10:
        return "%s\n: %s\n: %s\n" % (rng.choice(NAMES), sentence(rng, note_id, footnotes),
                                     sentence(rng, note_id, footnotes))
    return "![[%s.png]]\n" % rng.choice(NAMES).lower()


def note(rng, note_id):
    footnotes = []
    parts = ["# %s %s\n" % (rng.choice(NAMES + PLACES), rng.choice(TAGS))]
    for _ in range(rng.randint(2, 5)):
        parts.append("## %s {#s%d-%d}\n" % (rng.choice(PLACES), note_id, len(parts)))
        for _ in range(rng.randint(2, 6)):
            parts.append(block(rng, note_id, footnotes))
    if rng.random() < 0.3:
        parts.append("---\n")
    for label in footnotes:
        parts.append("[^%s]: %s\n" % (label, sentence(rng, note_id, [])))
    return "\n".join(parts) + "\n"


def commonmark_examples():
    with open(os.path.join(ROOT, "tests", "data", "commonmark-0.31.2.json"), encoding="utf-8") as f:
        examples = json.load(f)
    quoted = []
    for example in examples:
        lines = example["markdown"].split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        quoted.append("\n".join("> " + line for line in lines) + "\n\n")
    return "".join(quoted)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--size", type=float, default=10.0, help="megabytes (default 10)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    target = int(args.size * 1024 * 1024)
    examples = commonmark_examples()
    # About a fifth of the corpus is the CommonMark examples.
    notes_target = target - max(len(examples.encode("utf-8")), target // 5)
    chunks = []
    size = 0
    note_id = 0
    while size < notes_target:
        text = note(rng, note_id)
        note_id += 1
        chunks.append(text)
        size += len(text.encode("utf-8"))
    example_bytes = len(examples.encode("utf-8"))
    while size < target:
        chunks.append(examples)
        size += example_bytes
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(chunks))
    print("%s: %d bytes, %d notes" % (args.output, size, note_id), file=sys.stderr)


if __name__ == "__main__":
    main()
