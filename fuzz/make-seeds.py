#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/corpus/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CATALOGUE = os.path.join(HERE, "..", "resources", "catalogue")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def settings(numbers):
    return b"".join(b"\n" + str(n).encode() + b"\r" for n in numbers)


write("fuzz_settingsreply", "numbers", settings([0, 12, 255, 300, 7] * 3))
write("fuzz_settingsreply", "raw-digits", b"\n\x01\x02\r\n\x00\r\n\x09\x09\x09\r")
write("fuzz_settingsreply", "long-field", b"\n12\r\n1234\r\n\r")
write("fuzz_settingsreply", "not-digit", b"\n1A\r\n2\r")
write("fuzz_settingsreply", "noise-around", b"xx\n5\r\n\n6\ryy")

# The first four bytes seed where the reads are cut.
def events(name, seed, data):
    write("fuzz_pedalevents", name, struct.pack("<I", seed) + data)


events("bank", 1, b"03")
events("effect", 63352, b"1002A")
events("upload", 63352, b"Upload complete")
events("control-changes", 134623, bytes([0xAA, 1, 2, 3, 4, 0xAA, 0, 5, 0x10, 0xFF]))
events("text-then-control", 150461, b"12A" + bytes([0xAA, 2, 0, 0, 9]))
events("cut-dump", 79190, bytes([0xAB]) + bytes(range(256)) * 4)
events("erased-dump", 102947, bytes([0xAB]) + b"\xFF" * 16384 + bytes([0xAA, 1, 1, 0, 1]))

write("fuzz_storedeffect", "effect", "0\r\n12\r\n3\r\n4\r\n")
write("fuzz_storedeffect", "empty-store", "255\r\n255\r\n255\r\n4\r\n")
write("fuzz_storedeffect", "erased", "0\r\n0\r\n0\r\n3\r\n")
write("fuzz_storedeffect", "no-lf", "0\r7\r1\r4\r")
write("fuzz_storedeffect", "garbled", "0\r\nx7\r\n1\r\n")
write("fuzz_storedeffect", "long-number", "0\r\n1234567890\r\n1\r\n4\r\n")

for name in ("AMBER_DRIVE_CTRLS", "ANALOG_DELAY_CTRLS", "BASIC_IR_LOADER_CTRLS", "GLITCH_MATRIX_CTRLS"):
    with open(os.path.join(CATALOGUE, name), "rb") as f:
        write("fuzz_descriptor", name.lower(), f.read())
write("fuzz_descriptor", "bom-header", b"\xEF\xBB\xBF1000\nLevel\n")
write("fuzz_descriptor", "bad-header", "1G0\nLevel\n")


def preset(number, version, values, assignments, reverse, leds):
    lines = ["%04X" % number, "%02X" % version, "%02X" % len(values)]
    lines += ["%08X" % (v << 13) for v in values]
    lines += ["%02X" % a for a in assignments]
    lines += ["1" if r else "0" for r in reverse]
    lines += ["%02X" % l for l in leds]
    return b"\xEF\xBB\xBF" + "".join(l + "\r" for l in lines).encode()


readbacks = b"\x00"  # the first byte: the readback count
write("fuzz_presetfile", "three", b"\x01" + preset(12, 2, [1, 2000, 8191], [0, 0xFF, 0x0B], [False, True, False], [3]))
write("fuzz_presetfile", "none", readbacks + preset(0, 0, [], [], [], []))
write("fuzz_presetfile", "crlf-lower", readbacks + b"00ab\r\n01\r\n01\r\n0000a000\r\nff\r\n1\r\n\r\n")
write("fuzz_presetfile", "short", readbacks + b"0012\r01\r05\r")
write("fuzz_presetfile", "many-readbacks", b"\xF0" + struct.pack("<i", 100000) + b"0012\r01\r00\r")


def wav(fmt_body, data_body, extra=b""):
    chunks = b"fmt " + struct.pack("<I", len(fmt_body)) + fmt_body
    chunks += extra
    chunks += b"data" + struct.pack("<I", len(data_body)) + data_body
    if len(data_body) % 2:
        chunks += b"\0"
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def fmt(tag, channels, bits, rate=48000, ext_sub=None):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if ext_sub is not None:
        guid_tail = bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
        body += struct.pack("<HHI", 22, bits, 4) + struct.pack("<H", ext_sub) + guid_tail
    return body


# The first byte picks the samples asked for (low three bits): 0..3 what an
# impulse-response effect takes, 4 none, 5..7 ((byte >> 3) & 15) x 73; its top
# bit puts a 65,500-byte chunk before the file's own chunks.
def wavseed(name, pick, data):
    write("fuzz_wav", name, bytes([pick]) + data)


samples16 = b"".join(struct.pack("<h", (i * 37) % 65536 - 32768) for i in range(1000))
wavseed("pcm16-mono", 0, wav(fmt(1, 1, 16), samples16))
samples24 = b"".join(struct.pack("<i", i * 9000)[:3] * 2 for i in range(950))
wavseed("pcm24-stereo", 1, wav(fmt(1, 2, 24), samples24, b"LIST" + struct.pack("<I", 5) + b"abcde\0"))
samplesf = b"".join(struct.pack("<f", ((i % 200) - 100) / 90.0) for i in range(920))
wavseed("float32", 2, wav(fmt(3, 1, 32), samplesf))
wavseed("extensible32", 3, wav(fmt(0xFFFE, 1, 32, ext_sub=1), b"".join(struct.pack("<i", i << 16) for i in range(900))))
wavseed("truncated", 0, wav(fmt(1, 1, 16), samples16)[:700])
wavseed("pcm8", 4, wav(fmt(1, 1, 8), bytes(64)))
wavseed("few-samples", 5 + (3 << 3), wav(fmt(1, 1, 16), samples16[:400]))
wavseed("pcm16-after-pad", 0x80 | 0, wav(fmt(1, 1, 16), samples16))
wavseed("pcm24-stereo-after-pad", 0x80 | 1, wav(fmt(1, 2, 24), samples24))

write("fuzz_version", "plain", "1.6")
write("fuzz_version", "pair", b"1.5.9\x001.6")
write("fuzz_version", "three", b"1.6.1\r\n\x001.6.0\x001.6")
write("fuzz_version", "not-version", b"v1.7\x001.-1\x00 1..2 ")

# The count asked for and the seed of the read cuts, then the answer.
def bootloader(name, count, seed, data):
    write("fuzz_bootloader", name, struct.pack("<iI", count, seed) + data)


bootloader("chunk", 256, 1, b"\x79" + bytes(range(256)))
bootloader("record", 8, 63352, b"\x79" + bytes(7) + b"\x02")
bootloader("noise-after", 4, 134623, b"\x79\x01\x02\x03\x04\x79\x79")
bootloader("nack", 16, 5, b"\x1F")
bootloader("short", 256, 77, b"\x79" + bytes(100))
bootloader("no-ack", 1, 9, b"\x00\x79")
bootloader("negative-count", -1, 3, b"\x79\xFF")
