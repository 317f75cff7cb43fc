#!/usr/bin/env python3
"""Draws Pellora's icon set: the 30 emoticon images and 14 file-type images
that the converter points at under IconPath, each a 14x12 GIF.

Every image is drawn here from simple shapes and a 3x5 pixel font and written
as GIF89a by hand (LZW included), with the Python standard library only.

    python3 icons/make_icons.py           # (re)writes the .gif files beside this script
    python3 icons/make_icons.py --check   # exit 1 when a file differs from what it draws
    python3 icons/make_icons.py --out DIR # writes them into DIR
"""
import argparse
import os
import sys

WIDTH, HEIGHT = 14, 12

# Palette: index 0 is transparent.
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (0, 0, 0),        # 1 outline
    (255, 214, 0),    # 2 face yellow
    (255, 255, 255),  # 3 white
    (200, 30, 30),    # 4 red
    (30, 110, 200),   # 5 blue
    (40, 150, 60),    # 6 green
    (120, 70, 30),    # 7 brown
    (240, 130, 20),   # 8 orange
    (130, 60, 170),   # 9 purple
    (110, 110, 110),  # 10 grey
    (230, 90, 150),   # 11 pink
    (20, 150, 160),   # 12 teal
    (190, 190, 190),  # 13 light grey
    (250, 240, 180),  # 14 cream
    (60, 60, 60),     # 15 dark grey
]
T, K, Y, W, R, B, G, N, O, P, E, I, C, L, M, D = range(16)

# A 3x5 font: rows top to bottom, "#" set.
FONT = {
    "A": ["###", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": ["###", "#..", "#..", "#..", "###"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "F": ["###", "#..", "##.", "#..", "#.."],
    "G": ["###", "#..", "#.#", "#.#", "###"], "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"], "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."], "S": ["###", "#..", "###", "..#", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."], "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."], "W": ["#.#", "#.#", "###", "###", "#.#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"], "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
    "Z": ["###", "..#", ".#.", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "8": ["###", "#.#", "###", "#.#", "###"], "@": ["###", "#.#", "#.#", "#..", "###"],
    "!": [".#.", ".#.", ".#.", "...", ".#."], "?": ["###", "..#", ".##", "...", ".#."],
}


class Canvas:
    def __init__(self, fill=T):
        self.px = [[fill] * WIDTH for _ in range(HEIGHT)]

    def set(self, x, y, c):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, fill, outline=K):
        """Filled ellipse centred between pixels when cx, cy end in .5."""
        for y in range(HEIGHT):
            for x in range(WIDTH):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0:
                    self.set(x, y, fill)
        # Outline: filled pixels with an unfilled 4-neighbour.
        inside = [[((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0 for x in range(WIDTH)]
                  for y in range(HEIGHT)]
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if not inside[y][x]:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if not (0 <= nx < WIDTH and 0 <= ny < HEIGHT) or not inside[ny][nx]:
                        self.set(x, y, outline)
                        break

    def text(self, x, y, letters, c):
        for ch in letters:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.set(x + col, y + row, c)
            x += 4

    def art(self, rows, colours):
        """Pixels from rows of characters; "." leaves a pixel as it is."""
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch != ".":
                    self.set(x, y, colours[ch])


# ----- emoticon faces -----

def face(mouth, eyes="dots"):
    c = Canvas()
    c.ellipse(6.5, 5.5, 6.4, 5.6, Y)
    if eyes == "wink":
        c.set(4, 3, K), c.set(4, 4, K)
        c.set(8, 4, K), c.set(9, 4, K)
    elif eyes == "wide":
        c.rect(4, 3, 4, 4, K), c.rect(9, 3, 9, 4, K)
        c.set(3, 3, K), c.set(10, 3, K)
    else:
        c.rect(4, 3, 4, 4, K), c.rect(9, 3, 9, 4, K)
    for x, y, colour in mouth:
        c.set(x, y, colour)
    return c


SMILE = [(3, 6, K), (4, 7, K), (5, 8, K), (6, 8, K), (7, 8, K), (8, 8, K), (9, 7, K), (10, 6, K)]
SAD = [(4, 9, K), (5, 8, K), (6, 7, K), (7, 7, K), (8, 8, K), (9, 9, K)]
STRAIGHT = [(x, 8, K) for x in range(4, 10)]
LAUGH = [(x, 7, K) for x in range(3, 11)] + [(x, 8, R) for x in range(4, 10)] + \
        [(4, 8, K), (9, 8, K)] + [(x, 9, K) for x in range(5, 9)]
SURPRISED = [(6, 7, K), (7, 7, K), (5, 8, K), (8, 8, K), (6, 9, K), (7, 9, K)]
TONGUE = SMILE + [(7, 9, R), (8, 9, R), (7, 10, R), (8, 10, K)]
UNSURE = [(3, 9, K), (4, 8, K), (5, 8, K), (6, 9, K), (7, 9, K), (8, 8, K), (9, 8, K), (10, 9, K)]


# ----- badges and symbols -----

def badge(letters, colour):
    """A rounded square of one colour with a white letter or two."""
    c = Canvas()
    c.rect(1, 0, 12, 11, colour)
    c.rect(0, 1, 13, 10, colour)
    for x, y in ((1, 0), (12, 0), (1, 11), (12, 11), (0, 1), (13, 1), (0, 10), (13, 10)):
        c.set(x, y, T)
    c.rect(1, 0, 12, 0, colour)
    c.set(0, 0, T), c.set(13, 0, T), c.set(0, 11, T), c.set(13, 11, T)
    width = 4 * len(letters) - 1
    c.text((WIDTH - width) // 2, 3, letters, W)
    return c


def thumb(up):
    rows = [
        "......KK......",
        ".....KYYK.....",
        ".....KYYK.....",
        "....KYYYK.....",
        ".KK.KYYYKKKK..",
        ".KBKKYYYYYYYK.",
        ".KBKYYYYYKKK..",
        ".KBKYYYYYYYYK.",
        ".KBKYYYYYKKK..",
        ".KBKYYYYYYYK..",
        ".KKKKYYYYKK...",
        "....KKKKK.....",
    ]
    if not up:
        rows = rows[::-1]
    c = Canvas()
    c.art(rows, {"K": K, "Y": Y, "B": B})
    return c


def broken_heart():
    c = Canvas()
    c.art([
        "..KKK....KKK..",
        ".KRRRK..KRRRK.",
        "KRRRRRKKRRRRRK",
        "KRRRRRKRRRRRRK",
        "KRRRRRRKRRRRRK",
        ".KRRRRKRRRRRK.",
        "..KRRRRKRRRK..",
        "...KRRKRRRK...",
        "....KRRKRK....",
        ".....KRKK.....",
        "......KK......",
        "..............",
    ], {"K": K, "R": R})
    return c


def star():
    c = Canvas()
    c.art([
        "......KK......",
        "......KK......",
        ".....KYYK.....",
        "KKKKKKYYKKKKKK",
        ".KYYYYYYYYYYK.",
        "..KYYYYYYYYK..",
        "...KYYYYYYK...",
        "...KYYYYYYK...",
        "..KYYYKKYYYK..",
        "..KYYK..KYYK..",
        ".KYKK....KKYK.",
        ".KK........KK.",
    ], {"K": K, "Y": Y})
    return c


def cat():
    c = Canvas()
    c.art([
        ".KK.......KK..",
        ".KOK.....KOK..",
        ".KOOKKKKKOOK..",
        ".KOOOOOOOOOK..",
        "KOOKOOOOKOOOK.",
        "KOOKOOOOKOOOK.",
        "KOOOOOIOOOOOK.",
        "KOOOOKKKOOOOK.",
        ".KOOOOOOOOOK..",
        "..KKOOOOOKK...",
        "....KKKKK.....",
        "..............",
    ], {"K": K, "O": O, "I": I})
    return c


def music_note():
    c = Canvas()
    c.art([
        "......KKKKKK..",
        "......KKKKKK..",
        "......K....K..",
        "......K....K..",
        "......K....K..",
        "......K....K..",
        "......K....K..",
        "...KKKK.KKKK..",
        "..KKKKKKKKKK..",
        "..KKKKK.KKKK..",
        "...KKK...KK...",
        "..............",
    ], {"K": P})
    return c


def bulb():
    c = Canvas()
    c.art([
        ".....KKKK.....",
        "....KYYYYK....",
        "...KYYWYYYK...",
        "...KYWYYYYK...",
        "...KYYYYYYK...",
        "....KYYYYK....",
        ".....KYYK.....",
        ".....KEEK.....",
        ".....KEEK.....",
        "......KK......",
        "..............",
        "..............",
    ], {"K": K, "Y": Y, "W": W, "E": E})
    return c


def mail():
    c = Canvas()
    c.art([
        "..............",
        "KKKKKKKKKKKKKK",
        "KKWWWWWWWWWWKK",
        "KWKWWWWWWWWKWK",
        "KWWKWWWWWWKWWK",
        "KWWWKWWWWKWWWK",
        "KWWWWKKKKWWWWK",
        "KWWWKWWWWKWWWK",
        "KWWKWWWWWWKWWK",
        "KWKWWWWWWWWKWK",
        "KKKKKKKKKKKKKK",
        "..............",
    ], {"K": K, "W": W})
    return c


def round_sign(colour, letter):
    c = Canvas()
    c.ellipse(6.5, 5.5, 6.4, 5.6, colour, outline=colour)
    c.text(5, 3, letter, W)
    return c


def warning_sign():
    c = Canvas()
    c.art([
        "......KK......",
        ".....KYYK.....",
        ".....KYYK.....",
        "....KYKKYK....",
        "....KYKKYK....",
        "...KYYKKYYK...",
        "...KYYKKYYK...",
        "..KYYYKKYYYK..",
        "..KYYYYYYYYK..",
        ".KYYYYKKYYYYK.",
        ".KYYYYYYYYYYK.",
        "KKKKKKKKKKKKKK",
    ], {"K": K, "Y": Y})
    return c


# ----- file types -----

def file_page(label, colour):
    """A sheet with a folded corner and a coloured band holding the label."""
    c = Canvas()
    c.rect(1, 0, 12, 11, W)
    c.rect(1, 0, 1, 11, E), c.rect(12, 3, 12, 11, E), c.rect(1, 11, 12, 11, E)
    c.rect(1, 0, 9, 0, E)
    c.art(["..........E...", "..........LE..", "..........EEE."], {"E": E, "L": L})
    c.set(10, 0, E), c.set(11, 1, E), c.set(12, 2, E)
    c.rect(0, 4, 13, 10, colour)
    width = 4 * len(label) - 1
    c.text((WIDTH - width + 1) // 2, 5, label, W)
    return c


ICONS = {
    # Emoticons, as the converter names them.
    "emoticon-smile.gif": lambda: face(SMILE),
    "emoticon-wink.gif": lambda: face(SMILE, eyes="wink"),
    "emoticon-laugh.gif": lambda: face(LAUGH),
    "emoticon-surprised.gif": lambda: face(SURPRISED, eyes="wide"),
    "emoticon-tongue-in-cheek.gif": lambda: face(TONGUE, eyes="wink"),
    "emoticon-unsure.gif": lambda: face(UNSURE),
    "emoticon-ambivalent.gif": lambda: face(STRAIGHT),
    "emoticon-sad.gif": lambda: face(SAD),
    "emoticon-y.gif": lambda: thumb(True),
    "emoticon-n.gif": lambda: thumb(False),
    "emoticon-u.gif": broken_heart,
    "emoticon-k.gif": lambda: badge("K", I),
    "emoticon-g.gif": lambda: badge("G", R),
    "emoticon-f.gif": lambda: badge("F", G),
    "emoticon-p.gif": lambda: badge("P", D),
    "emoticon-b.gif": lambda: badge("B", O),
    "emoticon-d.gif": lambda: badge("D", P),
    "emoticon-t.gif": lambda: badge("T", C),
    "emoticon-cat.gif": cat,
    "emoticon-c.gif": lambda: badge("C", N),
    "emoticon-i.gif": bulb,
    "emoticon-h.gif": lambda: badge("H", R),
    "emoticon-s.gif": lambda: badge("S", B),
    "emoticon-star.gif": star,
    "emoticon-8.gif": music_note,
    "emoticon-e.gif": mail,
    "emoticon-m.gif": lambda: badge("M", G),
    "icon-info.gif": lambda: round_sign(B, "I"),
    "icon-warning.gif": warning_sign,
    "icon-error.gif": lambda: round_sign(R, "X"),
    # File types: the extension and ".gif".
    "zip.gif": lambda: file_page("ZIP", N),
    "pdf.gif": lambda: file_page("PDF", R),
    "doc.gif": lambda: file_page("DOC", B),
    "xls.gif": lambda: file_page("XLS", G),
    "wav.gif": lambda: file_page("WAV", P),
    "txt.gif": lambda: file_page("TXT", E),
    "ppt.gif": lambda: file_page("PPT", O),
    "mov.gif": lambda: file_page("MOV", C),
    "mp3.gif": lambda: file_page("MP3", I),
    "mpeg.gif": lambda: file_page("MPE", D),
    "mpg.gif": lambda: file_page("MPG", D),
    "gz.gif": lambda: file_page("GZ", N),
    "chm.gif": lambda: file_page("CHM", B),
    "avi.gif": lambda: file_page("AVI", C),
}


# ----- GIF89a -----

def lzw_encode(indices, min_code_size):
    """GIF's variable-length LZW: codes packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    code_size = min_code_size + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += code_size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    emit(clear)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            # The decoder widens its codes once the next code needs more bits.
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        prefix = (index,)
    if prefix:
        emit(table[prefix])
    emit(end)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif_bytes(canvas):
    out = bytearray(b"GIF89a")
    out += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    out += bytes([0xF3, 0, 0])  # global colour table of 16 entries, 8 bits per primary
    for r, g, b in PALETTE:
        out += bytes([r, g, b])
    # Graphic control extension: colour 0 is transparent.
    out += bytes([0x21, 0xF9, 4, 0x01, 0, 0, T, 0])
    out += bytes([0x2C]) + (0).to_bytes(2, "little") * 2
    out += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + bytes([0])
    min_code_size = 4
    data = lzw_encode([c for row in canvas.px for c in row], min_code_size)
    out.append(min_code_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += bytes([0, 0x3B])
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--check", action="store_true",
                        help="compare the files in --out with what this script draws")
    args = parser.parse_args()
    differing = []
    for name, draw in ICONS.items():
        data = gif_bytes(draw())
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        differing.append(name)
            except OSError:
                differing.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if differing:
        print("make_icons.py: differs from what the script draws: " + ", ".join(differing),
              file=sys.stderr)
        return 1
    if not args.check:
        print(f"wrote {len(ICONS)} icons to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
