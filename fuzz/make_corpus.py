#!/usr/bin/env python3
"""Writes the seed corpus in fuzz/corpus (committed; run again only to change the seeds).

Scene files and scripts are copied from the game's content and the tests; WAV files and store
files are made here, small enough for the fuzzers' input sizes.
"""
import os
import shutil
import sqlite3
import struct
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def out(target, name, data):
    os.makedirs(os.path.join(CORPUS, target), exist_ok=True)
    with open(os.path.join(CORPUS, target, name), "wb") as f:
        f.write(data)


def copy_tree(target, folder, suffix):
    for base, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(files):
            if name.endswith(suffix):
                rel = os.path.relpath(os.path.join(base, name), ROOT).replace(os.sep, "_")
                with open(os.path.join(base, name), "rb") as f:
                    out(target, rel, f.read())


def chunk(cid, body, size=None):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body) if size is None else size) + body + pad


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(tag, channels, rate, align, bits, ext=b""):
    extra = struct.pack("<H", len(ext)) + ext if tag != 1 else b""
    return struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra


def wavs():
    tone16 = b"".join(struct.pack("<h", (i * 997) % 32767 - 16000) for i in range(400))
    out("sound_fuzz", "pcm16_mono.wav", riff(chunk(b"fmt ", fmt(1, 1, 22050, 2, 16)), chunk(b"data", tone16)))
    out("sound_fuzz", "pcm8_stereo.wav", riff(chunk(b"fmt ", fmt(1, 2, 11025, 2, 8)), chunk(b"data", bytes(range(256)) * 2)))
    out("sound_fuzz", "pcm24.wav", riff(chunk(b"fmt ", fmt(1, 1, 48000, 3, 24)), chunk(b"data", b"\x01\x02\x03" * 200)))
    out("sound_fuzz", "float32.wav", riff(chunk(b"fmt ", fmt(3, 1, 44100, 4, 32)), chunk(b"data", struct.pack("<f", 0.25) * 300)))
    out("sound_fuzz", "mulaw.wav", riff(chunk(b"fmt ", fmt(7, 1, 8000, 1, 8)), chunk(b"data", bytes(range(200)))))
    out("sound_fuzz", "list_then_data.wav", riff(chunk(b"fmt ", fmt(1, 1, 22050, 2, 16)), chunk(b"LIST", b"INFOISFT\x04\0\0\0rat\0"), chunk(b"data", tone16[:200])))
    coef = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
    ms_ext = struct.pack("<HH", 500, 7) + b"".join(struct.pack("<hh", a, b) for a, b in coef)
    ms_block = (bytes([0]) + struct.pack("<hhh", 16, 0, 0))[:7] + bytes(249)
    out("sound_fuzz", "ms_adpcm.wav", riff(chunk(b"fmt ", fmt(2, 1, 8000, 256, 4, ms_ext)), chunk(b"data", ms_block * 2)))
    ima_block = struct.pack("<hBB", 0, 0, 0) + bytes(252)
    out("sound_fuzz", "ima_adpcm.wav", riff(chunk(b"fmt ", fmt(0x11, 1, 8000, 256, 4, struct.pack("<H", 505))), chunk(b"data", ima_block * 2)))
    for name in sorted(os.listdir(os.path.join(ROOT, "tests", "data", "wav_out_of_memory"))):
        with open(os.path.join(ROOT, "tests", "data", "wav_out_of_memory", name), "rb") as f:
            out("sound_fuzz", "oom_" + name, f.read())


def stores():
    schema = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID"
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "p.sqlite")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA journal_mode=DELETE")
        db.execute(schema)
        db.executemany("INSERT INTO kv VALUES(?, ?)", [("GameScore", 400), ("Lock1", 1), ("Player", 2), ("mainSound", 1)])
        db.close()
        with open(path, "rb") as f:
            plain = f.read()
        out("store_fuzz", "store_whole", b"\xff" + plain)
        out("store_fuzz", "store_half", b"\xff" + plain[: len(plain) // 2])
        # A journal left by a save that never finished: SQLite rolls it back when it opens.
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA cache_size=1")
        db.execute("BEGIN")
        db.executemany("INSERT INTO kv VALUES(?, ?)", [("key%d" % i, i) for i in range(200)])
        with open(path, "rb") as f:
            main = f.read()
        with open(path + "-journal", "rb") as f:
            journal = f.read()
        db.execute("ROLLBACK")
        db.close()
        split = round(255 * len(main) / (len(main) + len(journal)))
        out("store_fuzz", "store_hot_journal", bytes([split]) + main + journal)
        db = sqlite3.connect(os.path.join(tmp, "odd.sqlite"), isolation_level=None)
        db.execute("CREATE TABLE kv(key TEXT, value)")
        db.executemany("INSERT INTO kv VALUES(?, ?)", [("GameScore", 1.5), (7, 3), ("Lock2", "x"), ("big", 2**40)])
        db.close()
        with open(os.path.join(tmp, "odd.sqlite"), "rb") as f:
            out("store_fuzz", "store_odd_rows", b"\xff" + f.read())
    out("store_fuzz", "not_a_database", b"\xff" + b"SQLite format 3\0" + bytes(100))


def scripts():
    copy_tree("script_fuzz", os.path.join("content", "scripts"), ".txt")
    out("script_fuzz", "fixture_every_command.txt", b"""wait 0.5s
click go
press go
release go
hold go 250ms
expect DemoCounter.presses >= 1
expect Counter/DemoCounter.presses >= 1
expect DemoCounter.label.text != ""
expect DemoCounter.label.object.name == Label
set UI/go/Image.fill 0.25
set DemoCounter.tick_interval 0.5
set Hidden.active true
call DemoCounter.add 3
call DemoCounter.pause
call DemoCounter.resume
expect count tag:crumb == 2
expect store GameScore >= 0
expect active Crumb
expect inactive Hidden
expect log "button pressed"
expect scene == 0
axis Vertical 1 for 0.1s
key E
key "Left Ctrl"
button Fire1
frames 3
walk_to Crumb within 0.5 timeout 0.2s
screenshot shot.png
load second
load 0
""")


def scenes():
    copy_tree("content_fuzz", os.path.join("content", "scenes"), ".json")
    copy_tree("content_fuzz", os.path.join("tests", "data", "script_content", "scenes"), ".json")


if __name__ == "__main__":
    shutil.rmtree(CORPUS, ignore_errors=True)
    scenes()
    scripts()
    wavs()
    stores()
