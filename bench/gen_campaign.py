#!/usr/bin/env python3
"""Generates a synthetic campaign of French notes for the build benchmark.

    bench/gen_campaign.py --notes 1000 --out /tmp/campaign/     # a whole campaign
    bench/gen_campaign.py --map examples/images/carte-vastmoor.png  # the sample's map

The campaign has the shape of a real one: the main page "Une aventure de Vastmoor.md" at
the root, notes in nested folders (places, characters, sessions, objects), tags on a line
of their own, wiki links between notes, wiki images with a width and titled pictures,
headings, tables, lists, footnotes, a hidden tail in some notes and a few notes kept for
the game master (#MJ). Pictures are small PNG files in images/ and its sub-folders. Note
sizes vary, with a few long notes, like a campaign that has grown for years. The output is
the same for the same arguments (a fixed seed).
"""
import argparse
import os
import random
import struct
import zlib

WORDS = (
    "brume lande tourbière falaise jetée forge auberge crypte tour chapelle marais "
    "lanterne épée bouclier grimoire clé corde barque filet sel fer bronze argent "
    "seigneur châtelaine forgeron passeur pêcheur prêtresse sorcière garde mercenaire "
    "voyageur héritier chevalier nain elfe gobelin loup corbeau serpent dieu noyé "
    "vent pluie orage nuit aube crépuscule hiver été cloche chant prière serment dette "
    "trahison secret promesse rumeur légende carte trésor ruine piège porte escalier"
).split()
ADJECTIVES = (
    "grise noire ancienne oubliée humide glacée profonde étroite brûlée maudite "
    "silencieuse fidèle étrange sombre lointaine sacrée rouillée brisée"
).split()
VERBS = (
    "cache surveille protège trahit cherche garde raconte refuse accepte découvre "
    "poursuit craint vénère répare vend achète oublie rejoint"
).split()
FIRST_NAMES = (
    "Maëlle Tanguy Ysolde Grom Aénor Bastien Clémence Éloi Gwenn Hervé Isaure Jorn "
    "Katell Loïc Morvan Nolwenn Océane Perrig Quentin Rozenn Soizic Théo Ulrich Viviane"
).split()
PLACES = (
    "Port-Brume|Tour Grise|Marais-aux-Corbeaux|Chapelle Noyée|Col du Loup|Val-Sombre|"
    "Pierre-Levée|Anse aux Naufrages|Forêt de Kerlann|Mine d'Argent"
).split("|")
TAGS = (
    "#pnj #lieu #ville #nain #elfe #noble #session #objet #magie #quête #danger "
    "#allié #ennemi #rumeur #légende #faction #dieu #créature #été #hiver #marais "
    "#forêt #mer #Port-Brume #Tour-Grise #indice #trésor #piège #religion #histoire"
).split()
FOLDERS = ("Lieux", "Lieux/Côte", "Lieux/Lande", "PNJ", "PNJ/Alliés", "PNJ/Ennemis",
           "Sessions", "Objets", "Factions", "Chroniques/Anciennes")


def sentence(rng, links):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 16))]
    if rng.random() < 0.5:
        words.insert(rng.randrange(len(words)), rng.choice(ADJECTIVES))
    if rng.random() < 0.4:
        words.insert(rng.randrange(len(words)), rng.choice(VERBS))
    if rng.random() < 0.25:
        words.insert(rng.randrange(len(words)), "*" + rng.choice(WORDS) + "*")
    if links and rng.random() < 0.3:
        words.insert(rng.randrange(len(words)), "[[" + rng.choice(links) + "]]")
    text = " ".join(words)
    return text[0].upper() + text[1:] + rng.choice((".", ".", ".", " !", " ?", " ;"))


def paragraph(rng, links):
    return " ".join(sentence(rng, links) for _ in range(rng.randint(2, 6)))


def table(rng):
    rows = ["| Nom | Lieu | Valeur |", "|---|---|---|"]
    for _ in range(rng.randint(2, 8)):
        rows.append("| %s | %s | %d pa |" % (rng.choice(FIRST_NAMES), rng.choice(PLACES),
                                             rng.randint(1, 500)))
    return "\n".join(rows)


def note_text(rng, title, links, pictures, size_factor, mj):
    tags = rng.sample(TAGS, rng.randint(1, 4))
    if mj:
        tags.append("#MJ")
    parts = ["# " + title, " ".join(tags)]
    footnotes = []
    for section in range(max(1, int(rng.randint(2, 5) * size_factor))):
        parts.append("## " + rng.choice(WORDS).capitalize() + " " + rng.choice(ADJECTIVES))
        for _ in range(rng.randint(1, 3)):
            text = paragraph(rng, links)
            if rng.random() < 0.2:
                label = str(len(footnotes) + 1)
                text += "[^%s]" % label
                footnotes.append("[^%s]: %s" % (label, sentence(rng, [])))
            parts.append(text)
        roll = rng.random()
        if roll < 0.15:
            parts.append(table(rng))
        elif roll < 0.3:
            parts.append("\n".join("- " + sentence(rng, links) for _ in range(rng.randint(2, 6))))
        elif roll < 0.4 and pictures:
            parts.append("![[%s|%d]]" % (rng.choice(pictures), rng.choice((200, 300, 480))))
        elif roll < 0.5 and pictures:
            parts.append('![%s|400](%s "%s")' % (rng.choice(WORDS), rng.choice(pictures),
                                                 sentence(rng, [])))
        if rng.random() < 0.15:
            parts.append("### " + rng.choice(PLACES))
            parts.append(paragraph(rng, links))
    if rng.random() < 0.1:
        parts.append("{HIDE}")
        parts.append(paragraph(rng, links))
    parts.extend(footnotes)
    return "\n\n".join(parts) + "\n"


def png(width, height, pixel):
    """A PNG file (8-bit RGB) whose pixel (x, y) has the colour pixel(x, y)."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def island_map(width=960, height=640, seed=7):
    """A map: sea, an island of moor with a darker bog, and a red port. It is large enough
    to stay sharp at the widths the sample's notes ask for on a phone's dense screen."""
    rng = random.Random(seed)
    bumps = [(rng.uniform(0.3, 0.7) * width, rng.uniform(0.3, 0.7) * height,
              rng.uniform(0.08, 0.2) * width) for _ in range(6)]
    port = (int(width * 0.3), int(height * 0.62))
    port_radius = max(2, width // 96)

    def pixel(x, y):
        if abs(x - port[0]) <= port_radius and abs(y - port[1]) <= port_radius:
            return (0x80, 0x26, 0x1B)
        land = sum(max(0.0, 1 - ((x - bx) ** 2 + (y - by) ** 2) / r ** 2) for bx, by, r in bumps)
        if land > 0.9:
            return (0x4E, 0x5F, 0x3A)  # bog
        if land > 0.25:
            return (0x8F, 0xA8, 0x6B)  # moor
        if land > 0.18:
            return (0xD8, 0xCF, 0xA8)  # shore
        return (0x3B, 0x6E, 0x8F)  # sea

    return png(width, height, pixel)


def generate(notes, out, seed):
    rng = random.Random(seed)
    os.makedirs(os.path.join(out, "images", "cartes"), exist_ok=True)
    pictures = []
    for i in range(max(1, notes // 20)):
        name = "image-%04d.png" % i
        folder = "cartes" if i % 3 == 0 else ""
        size = rng.choice((32, 48, 64, 96))
        colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
        data = png(size, size, lambda x, y, c=colour: ((c[0] + x) % 256, (c[1] + y) % 256, c[2]))
        with open(os.path.join(out, "images", folder, name), "wb") as f:
            f.write(data)
        pictures.append(name)

    titles = ["Une aventure de Vastmoor"]
    for i in range(1, notes):
        base = rng.choice(FIRST_NAMES + PLACES)
        titles.append("%s %d" % (base, i))
    for i, title in enumerate(titles):
        folder = "" if i == 0 else rng.choice(FOLDERS)
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        # Most notes are short; one in fifty is ten times longer.
        factor = 10.0 if rng.random() < 0.02 else rng.uniform(0.5, 2.0)
        links = rng.sample(titles, min(len(titles), 8))
        text = note_text(rng, title, links, pictures, factor, mj=i > 0 and rng.random() < 0.05)
        with open(os.path.join(out, folder, title + ".md"), "w", encoding="utf-8") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--notes", type=int, help="number of notes to generate")
    parser.add_argument("--out", help="folder of the campaign (created)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--map", help="only write the sample campaign's map to this file")
    args = parser.parse_args()
    if args.map:
        with open(args.map, "wb") as f:
            f.write(island_map())
        return
    if not args.notes or not args.out:
        parser.error("--notes and --out are needed (or --map)")
    generate(args.notes, args.out, args.seed)


if __name__ == "__main__":
    main()
