#!/usr/bin/env python3
"""Writes the hand-made seed files of the fuzz corpora (fuzz/corpus/<target>/).

The seeds taken from the demo archive are written by make_demo_seeds.sh; this
script writes the small files that are easier to state here: compressed
streams, tiny archives, knowledge bases, ini files, texts and templates.
Run from anywhere; it rewrites only the files it names.
"""
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def encode(data):
    """The entry codec: groups of eight items after a flag byte (1 = literal),
    references as a 12-bit ring position and a 4-bit length - 3."""
    out = bytearray()
    i = 0
    while i < len(data):
        flags = 0
        group = bytearray()
        for bit in range(8):
            if i >= len(data):
                break
            best, where = 0, 0
            for j in range(max(0, i - 4095), i):
                n = 0
                while n < 18 and i + n < len(data) and data[j + n] == data[i + n]:
                    n += 1
                if n > best:
                    best, where = n, j
            if best >= 3:
                p = where & 0xFFF
                group += bytes([p & 0xFF, (p >> 8) | ((best - 3) << 4)])
                i += best
            else:
                flags |= 1 << bit
                group.append(data[i])
                i += 1
        out.append(flags)
        out += group
    return bytes(out)


def archive(entries, archive_id=0x19):
    """A WAR archive: entries are (content, compress) or None for no data."""
    table = bytearray()
    data = bytearray()
    start = 8 + 4 * len(entries)
    for entry in entries:
        if entry is None:
            table += struct.pack("<I", 0xFFFFFFFF)
            continue
        content, compress = entry
        table += struct.pack("<I", start + len(data))
        stream = encode(content) if compress else content
        data += struct.pack("<I", len(content) | ((0x20 if compress else 0) << 24))
        data += stream
    return struct.pack("<II", archive_id, len(entries)) + table + data


TEXT = b"Quarvane reads the game's archives. " * 3 + b"\x00\x01\x02\x03" * 8
PALETTE = bytes((i * 7 // 4) & 0x3F for i in range(768))


def codec():
    put("codec", "literals", encode(b"Hello, archive!"))
    put("codec", "text", encode(TEXT))
    put("codec", "run", encode(b"\x00" * 200 + b"\xff" * 100))
    put("codec", "ring-wrap", encode(bytes(range(256)) * 18))
    put("codec", "empty", b"")


def archives():
    put("archive", "small", archive([(PALETTE, False), (TEXT, True), None, (b"ab", False), (b"", True)]))
    put("archive", "all-compressed", archive([(TEXT, True), (PALETTE, True), (b"xyz" * 20, True)]))
    put("archive", "empty", archive([]))
    put("archive", "no-data", archive([None, None, None]))
    # Offsets that do not increase: the later entry starts before the earlier one.
    bad = bytearray(archive([(TEXT, False), (b"abcdefgh", False)]))
    struct.pack_into("<I", bad, 12, 16)
    put("archive", "offsets-decrease", bytes(bad))
    # Claimed sizes far beyond the file: the most entries a header can count,
    # and an entry whose header claims 16 MB of compressed content.
    put("archive", "huge-count", struct.pack("<II", 0x19, 0xFFFF) + struct.pack("<I", 12) * 4)
    put("archive", "huge-unpacked-size", struct.pack("<III", 0x19, 1, 12) + struct.pack("<I", 0x20FFFFFF)
        + encode(b"tiny"))


def knowledge_bases():
    put("knowledgebase", "demo", "KNWB\r\n# a comment\r\n[demo.war]\r\n0=PAL,Palette\r\n1=IMG,0,Picture\r\n"
        "2-4=CMT,A range\r\n5=GFX,0,Sprite\r\n6=MMI,0,7,8,Tileset minis\r\n$a=XMI,Music\r\n"
        "[maindat.war]\r\n; another\r\n12=STR,Texts\r\n39=FNT,Font\r\n")
    put("knowledgebase", "unknown-code", "KNWB\n[demo.war]\n1=ZZZ,unknown\n2=PAL\n3=IMG,x,bad palette\n")
    put("knowledgebase", "no-magic", "KNWX\n[demo.war]\n1=PAL,Palette\n")
    put("knowledgebase", "many-sections", "KNWB\n" + "".join("[s%d.war]\n%d=CMT,n\n" % (i, i) for i in range(20)))


def inis():
    put("ini", "settings", "[Main]\r\nAutoload=1\r\nLastArchive=C:\\Games\\maindat.war\r\n; comment\r\n"
        "[Window]\r\nLeft=$10\r\nTop=-5\r\nWidth=640\r\n\r\n[Empty]\r\n")
    put("ini", "ed278-like", "[Sections]\n0=Footman\n1=Grunt\n[Events]\n0=Idle\n[Commands]\n0=1\n1=2\n"
        "[CommandTemplates]\n0=wait %d\n[Other]\nGlobalSize=32\nGlobalHandlers=1\nGlobalHandler1=4\n")
    put("ini", "aied-like", "[Names]\n0=Human campaign 1,Orc campaign 1\n[Vars]\n12=strategy %d,Strategy\n"
        "[Items]\n0=0 Peasant,Worker\n[Waits]\n1=wait for %d,Waits\n[Rates]\n0=gold,Gold rate\n")
    # A stray carriage return before a line break, in a file whose first line ends in "\n" alone.
    put("ini", "stray-carriage-return", "[Main]\nAutoload=1\r\n[Window]\nLeft=$10\r\r\nTop=1\n")
    put("ini", "stray", "\xef\xbb\xbfno section\nkey=before\n[unclosed\n=novalue\n[a]]\nx = y = z \n")


def texts():
    strings = [b"&Open archive", b"Gold: <1>\x0a", b"Stra\xdfe \xe4\xf6\xfc", b"", b"End\x00hidden"]
    count = len(strings)
    offsets = []
    body = bytearray()
    at = 2 + 2 * count
    for s in strings:
        offsets.append(at + len(body))
        body += s + b"\x00"
    put("text", "table", struct.pack("<H", count) + b"".join(struct.pack("<H", o) for o in offsets) + body)
    put("text", "display-form", "Hello <LF>\nworld<TAB>and <255> and <BAD\n<0>end")
    put("text", "empty-table", struct.pack("<H", 0))
    # Two offsets pointing at the same string, the later one first.
    put("text", "shared", struct.pack("<HHH", 2, 8, 6) + b"ab\x00")


def campaigns():
    put("campaign", "example", "# Quarvane Campaign Template - do not edit manually unless you exactly know what you do :)\n"
        "\n#DESC A small campaign\n#DESC in two lines\n\n[MAINDAT.WAR]\nR,278=C,unitscripts.dat\n"
        "B,12=U,title.img\n\n[STRDAT.WAR]\nA,4=C,texts.str\n")
    put("campaign", "no-archive", "R,1=C,file.dat\n")
    put("campaign", "bad-line", "[REZDAT.WAR]\nX,1=Q,\n")


def ai_sources():
    put("aisource", "small", "#include aidefs.inc\n; a tiny AI\nrate 0 = 50\n:start\nsleep 100\n"
        "wait 1\njump start\n")
    put("aisource", "no-jump", "sleep 5\n")
    put("aisource", "unknown", "#define X 3\nfrobnicate 7\n")


def midis():
    def chunk(tag, body):
        return tag + struct.pack(">I", len(body)) + body
    track = bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,   # tempo
                   0x00, 0xC0, 0x38,                           # program: trumpet
                   0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40,
                   0x00, 0x90, 0x40, 0x64, 0x60, 0x40, 0x00,   # running status, note off by velocity 0
                   0x00, 0xB0, 0x07, 0x50,
                   0x81, 0x00, 0xFF, 0x2F, 0x00])
    put("midi", "format0", chunk(b"MThd", struct.pack(">HHH", 0, 1, 96)) + chunk(b"MTrk", track))
    put("midi", "format1", chunk(b"MThd", struct.pack(">HHH", 1, 2, 480)) + chunk(b"MTrk", track)
        + chunk(b"MTrk", track[7:]))
    put("midi", "truncated", chunk(b"MThd", struct.pack(">HHH", 0, 1, 96)) + b"MTrk\x00\x00\x01\x00\x00\x90")
    # Chunk lengths near 4 GB in a file of a few bytes.
    put("midi", "huge-track-length", chunk(b"MThd", struct.pack(">HHH", 0, 1, 96)) + b"MTrk"
        + struct.pack(">I", 0xFFFFFFFF) + track)
    put("midi", "huge-header-length", b"MThd" + struct.pack(">IHHH", 0xFFFFFFFA, 1, 2, 96) + chunk(b"MTrk", track))


def xmis():
    def chunk(tag, body):
        return tag + struct.pack(">I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")
    events = bytes([0xC0, 0x05, 0x90, 0x3C, 0x64, 0x20, 0x10, 0xFF, 0x2F, 0x00])
    song = chunk(b"FORM", b"XMID" + chunk(b"TIMB", b"\x01\x00\x05\x00") + chunk(b"EVNT", events))
    # Two sequences under CAT chunks nested 300 deep, then FORM and CAT in
    # turn: the chunk walk must not recurse once per level.
    deep = chunk(b"CAT ", b"XMID" + song + song)
    for _ in range(300):
        deep = chunk(b"CAT ", b"XMID" + deep)
    put("xmi", "nested-cat", deep)
    mixed = song
    for level in range(200):
        mixed = chunk(b"FORM" if level % 2 else b"CAT ", b"XMID" + mixed)
    put("xmi", "nested-form-and-cat", chunk(b"CAT ", b"XMID" + song + mixed))
    # Lengths near 4 GB: the event chunk's, and an enclosing chunk's.
    put("xmi", "huge-event-length", b"FORM" + struct.pack(">I", 0x0E) + b"XDIRINFO\x00\x00\x00\x02\x01\x00"
        + b"CAT " + struct.pack(">I", 0xFFFFFFF0) + b"XMIDFORM" + struct.pack(">I", 0xFFFFFFFE) + b"XMID"
        + b"EVNT" + struct.pack(">I", 0xFFFFFFFF) + events)


def bmps():
    def bmp(width, height, bits, colors, rows, top_down=False):
        stride = (width * bits + 31) // 32 * 4
        table = b"".join(bytes([b, g, r, 0]) for r, g, b in colors)
        pixels = b"".join(row.ljust(stride, b"\x00") for row in rows)
        offset = 14 + 40 + len(table)
        return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
                + struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                              len(pixels), 2835, 2835, len(colors), 0) + table + pixels)
    ramp = [(i, 255 - i, i // 2) for i in range(256)]
    put("bmp", "8bit-10x6", bmp(10, 6, 8, ramp, [bytes((x * 25 + y * 40) % 256 for x in range(10)) for y in range(6)]))
    put("bmp", "8bit-top-down", bmp(12, 5, 8, ramp[:16], [bytes((x + y) % 16 for x in range(12)) for y in range(5)], True))
    put("bmp", "mono-9x5", bmp(9, 5, 1, [(0, 0, 0), (255, 255, 255)], [bytes([0b10101010, 0b10000000])] * 5))


def pngs():
    import zlib

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    def png(width, height, depth, rows, colors, alpha=None, interlace=0):
        raw = b"".join(b"\x00" + row for row in rows)
        out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, interlace))
        out += chunk(b"PLTE", b"".join(bytes(c) for c in colors))
        if alpha is not None:
            out += chunk(b"tRNS", alpha)
        return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    put("png", "1bit-16x4", png(16, 4, 1, [bytes([0b10110010, 0b01001101])] * 4, [(0, 0, 0), (250, 200, 10)]))
    put("png", "4bit-7x5-transparent", png(7, 5, 4, [bytes([0x01, 0x23, 0x45, 0x60])] * 5,
                                         [(i * 30, 255 - i * 30, 90) for i in range(8)], alpha=b"\xff\x00"))
    rows = [bytes((x * y) % 6 for x in range(9)) for y in range(9)]
    ramp = [(i * 40, i * 20, 255 - i * 40) for i in range(6)]
    put("png", "8bit-9x9", png(9, 9, 8, rows, ramp))
    # Marked interlaced, but the rows are stored plainly: too little data.
    put("png", "damaged-interlaced", png(9, 9, 8, rows, ramp, interlace=1))


def pud_chunk(name, data):
    return name.encode("ascii") + struct.pack("<I", len(data)) + data


def pud_map(width, height, era=0, units=(), udta=b"", extra=b""):
    tiles = b"".join(struct.pack("<H", 0x0010 + ((x * 3 + y * 5) % 4) + (0x0030 if (x + y) % 7 == 0 else 0))
                     for y in range(height) for x in range(width))
    unit_bytes = b"".join(struct.pack("<HHBBH", *u) for u in units)
    return (pud_chunk("TYPE", b"WAR2 MAP\x00\x00\x0a\xff") + pud_chunk("VER ", struct.pack("<H", 0x13))
            + pud_chunk("DIM ", struct.pack("<HH", width, height)) + pud_chunk("ERA ", struct.pack("<H", era))
            + pud_chunk("MTXM", tiles) + pud_chunk("UDTA", udta) + pud_chunk("UNIT", unit_bytes) + extra)


def puds():
    units = [(1, 1, 0x02, 0, 1), (4, 2, 0x5C, 15, 40), (2, 5, 0x3A, 1, 0), (6, 6, 0x4A, 2, 1)]
    put("pud", "8x8-summer-units", pud_map(8, 8, 0, units))
    put("pud", "16x4-winter-eraX", pud_map(16, 4, 1, units[:2], extra=pud_chunk("ERAX", struct.pack("<H", 3))))
    # Unit data that is present but short: the references stop midway.
    put("pud", "4x4-short-unit-data", pud_map(4, 4, 2, units[:1], udta=struct.pack("<H", 0) + bytes(300)))
    # The tiles chunk claims more than the file holds.
    whole = pud_map(8, 8, 3, units)
    put("pud", "truncated-tiles", whole[:120])


def tilesets():
    palette = bytes((i * 7 + c * 21) % 64 for i in range(256) for c in range(3))
    megatiles = 20
    mini_mapping = b"".join(struct.pack("<H", ((16 * m + i) % 300) * 4 + (m + i) % 4)
                            for m in range(megatiles) for i in range(16))
    minitiles = bytes((k * 13 + k // 64) % 256 for k in range(300 * 64))
    groups = b"".join(bytes(range(g, g + 8)) + b"".join(struct.pack("<H", (g * 3 + v) % megatiles if v < 6 else 0)
                      for v in range(16)) + struct.pack("<H", g) for g in range(4))
    parts = [palette, mini_mapping, minitiles, groups]
    put("tileset", "20-megatiles", b"".join(struct.pack("<H", len(p)) for p in parts) + b"".join(parts))
    short = [palette, mini_mapping[:200], minitiles[:1000], groups]
    put("tileset", "short-parts", b"".join(struct.pack("<H", len(p)) for p in short) + b"".join(short))


def smacker(width, height, frames, audio=None, magic=b"SMK2", trees_present=(False, False, False, True)):
    """A Smacker film whose frames are each one colour: every Huffman tree
    holds one code (present trees: both byte trees absent, three escapes,
    one leaf), so no block reads a bit; each frame's palette chunk sets
    entry 0. audio: (rate, channels, bits, samples a frame), raw PCM."""
    bits = []
    for present in trees_present:
        bits.append(1 if present else 0)
        if present:
            bits += [0, 0] + [1] * 48 + [0, 0]
    trees = bytearray((len(bits) + 7) // 8 + 2)
    for i, b in enumerate(bits):
        if b:
            trees[i // 8] |= 1 << (i % 8)
    sizes = [16 if t else 0 for t in trees_present]
    chunk_size = audio[1] * audio[2] // 8 * audio[3] if audio else 0
    rate_word = 0
    if audio:
        rate, channels, sample_bits, _ = audio
        flags = 0x40 | (0x20 if sample_bits == 16 else 0) | (0x10 if channels == 2 else 0)
        rate_word = rate | (flags << 24)
    bodies = []
    for k in range(frames):
        palette = bytearray([0, (k * 7 + 5) % 64, (k * 13 + 40) % 64, (63 - 3 * k) % 64, 0x80 | 127, 0x80 | 126])
        while len(palette) % 4:
            palette.append(0)
        palette[0] = len(palette) // 4
        body = bytearray(palette)
        if audio:
            body += struct.pack("<I", chunk_size + 4) + bytes((k * 37 + i * 3) % 256 for i in range(chunk_size))
        body += bytes(4)
        while len(body) % 4:
            body.append(0)
        bodies.append(body)
    out = bytearray(magic + struct.pack("<IIIiI", width, height, frames, 100, 0))
    out += struct.pack("<7I", chunk_size, 0, 0, 0, 0, 0, 0)
    out += struct.pack("<I", len(trees)) + struct.pack("<4I", *sizes)
    out += struct.pack("<7I", rate_word, 0, 0, 0, 0, 0, 0) + struct.pack("<I", 0)
    out += b"".join(struct.pack("<I", len(b) | (1 if k == 0 else 0)) for k, b in enumerate(bodies))
    out += bytes(1 | (2 if audio else 0) for _ in bodies)
    out += trees + b"".join(bodies)
    return bytes(out)


def smackers():
    put("smacker", "mono-8bit", smacker(32, 24, 3, (11025, 1, 8, 64)))
    put("smacker", "stereo-16bit-smk4", smacker(16, 8, 3, (22050, 2, 16, 32), magic=b"SMK4"))
    put("smacker", "silent", smacker(8, 8, 2))
    put("smacker", "every-tree", smacker(16, 16, 2, (8000, 1, 8, 16), trees_present=(True, True, True, True)))


if __name__ == "__main__":
    smackers()
    puds()
    tilesets()
    pngs()
    codec()
    archives()
    knowledge_bases()
    inis()
    texts()
    campaigns()
    ai_sources()
    midis()
    xmis()
    bmps()
