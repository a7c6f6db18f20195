#!/usr/bin/env python3
"""Generates the demo effect catalogue and firmware images under resources/.

The real catalogue is product data we do not ship; this demo catalogue has the
same shape (names, list layout, image fields, descriptor format, sizes) so the
editor, the simulator and the tests can run against it. Everything comes from a
fixed seed: running the script twice writes identical files.

Usage: python3 tools/gen_catalogue.py [resources-dir]
"""

import os
import random
import sys

SEED = "strellx-demo-catalogue-1"

CRLF = "\r\n"
LF = "\n"

# Category lists in category order: (resource, names shown in that category).
CATEGORIES = [
    ("GAIN", [
        "Velvet Boost", "Amber Drive", "Copper Fuzz", "Glass Overdrive",
        "Iron Distortion", "Thunder Fuzz", "Crunch Stack", "Stack-X Lead",
        "Fuzz+Oct", "Hollow Drive", "Treble Booster", "Dual Stage Drive",
        "Flux Drive", "Granite Gain", "Sputter Fuzz", "Cascade Distortion",
    ]),
    ("MODULATION", [
        "Liquid Chorus", "Deep Flanger", "Tap Tremolo", "Swirl Phaser",
        "Harmonic Tremolo", "Warble Vibrato", "Rotary Cab", "Wobble-Chorus",
        "Ring Modulator", "Auto Pan", "Chorus + Vibrato", "Ensemble 12",
        "Jet Flanger", "Stereo Widener", "Multi-X Phaser",
    ]),
    ("SYNTHESIS", [
        "Dual Osc Synth", "Square Synth", "Octave Synth", "Sub Octaver",
        "Pulse Synth", "Bass Synth", "Poly Octave",
    ]),
    ("FILTER", ["Auto Wah", "Envelope Filter", "Fixed Wah", "Formant Filter"]),
    ("DYNAMIC", ["Studio Compressor", "Noise Gate"]),
    ("IMPULSE_RESPONSE", [
        "Basic IR Loader", "IR Loader + EQ", "Mirrow + IR Loader", "Zarp + IR Loader",
    ]),
    ("OTHER", [
        "Analog Delay", "Ping-Pong Delay", "Hall Reverb", "Spring Reverb",
        "Shimmer Verb", "Pitch Shifter", "Glitch Matrix",
    ]),
]

# Effects the pedal may hold that no category offers.
UNLISTED = [
    "Calibration Tone", "Line Check", "Legacy Chorus", "Legacy Drive",
    "Proto X Filter", "Reverse Delay", "Freeze Pad",
]

# GAIN and SYNTHESIS end with a line break, the other lists do not.
LISTS_WITH_FINAL_BREAK = {"GAIN", "SYNTHESIS"}

# The impulse-response block of each IR effect: (first byte, 32-bit words).
IR_BLOCKS = {
    "Basic IR Loader": (230, 912),
    "IR Loader + EQ": (230, 882),
    "Mirrow + IR Loader": (362, 703),
    "Zarp + IR Loader": (370, 703),
}

# Image sizes fixed by hand; the others are drawn at random within the bank limit.
BANK_LIMIT = 5440
FIXED_SIZES = {
    "Velvet Boost": 1216,
    "Iron Distortion": 5440,
    "Basic IR Loader": 9472,
    "IR Loader + EQ": 8960,
    "Mirrow + IR Loader": 7744,
    "Zarp + IR Loader": 7808,
}
# Effects above the bank limit besides the four IR effects.
LARGE = [
    "Rotary Cab", "Poly Octave", "Hall Reverb", "Spring Reverb",
    "Shimmer Verb", "Pitch Shifter", "Reverse Delay", "Freeze Pad",
]

FIRMWARE_SIZES = [41252, 41396, 41420, 41356]

# Control sets per kind of effect: knob names (the first min..max are used),
# switch-section lines, selector lines, readbacks.
KINDS = {
    "drive": (["Gain", "Tone", "Level", "Bass", "Treble", "Mid"], (3, 5),
              ["Boost:OFF:ON", "Clip:Soft:Hard", "Bright:OFF:ON"], ["Voice;Warm;Bright;Fat"], []),
    "fuzz": (["Fuzz", "Tone", "Level", "Bias", "Gate"], (3, 5),
             ["Octave:OFF:ON", "Mode:Vintage:Modern"], [], []),
    "boost": (["Level", "Treble", "Bass"], (2, 3), ["Range:Low:Full"], [], []),
    "chorus": (["Rate", "Depth", "Mix", "Level", "Tone", "Delay"], (3, 6),
               ["Mode:Mono:Stereo", "Tap:OFF:ON@"], ["Voices;1;2;3;4"], ["LFO"]),
    "flanger": (["Rate", "Depth", "Feedback", "Manual", "Mix", "Level"], (4, 6),
                ["Polarity:Pos:Neg", "Tap:OFF:ON@"], ["Wave;Sine;Triangle"], ["LFO"]),
    "phaser": (["Rate", "Depth", "Feedback", "Level", "Mix"], (3, 5),
               ["Tap:OFF:ON@"], ["Stages;4;6;8;12"], ["LFO"]),
    "tremolo": (["Rate", "Depth", "Level", "Shape", "Spread"], (3, 5),
                ["Tap:OFF:ON@", "Stereo:OFF:ON"], ["Wave;Sine;Triangle;Square"], ["LFO"]),
    "rotary": (["Slow Rate", "Fast Rate", "Horn Depth", "Drum Depth", "Drive", "Level"], (5, 6),
               ["Speed:Slow:Fast", "Brake:OFF:ON"], ["Cabinet;Open;Closed"], ["LFO A", "LFO B"]),
    "ringmod": (["Frequency", "Mix", "Level", "LFO Rate", "LFO Depth"], (4, 5),
                ["Range:Low:High"], ["Wave;Sine;Square"], ["LFO"]),
    "synth": (["Attack", "Release", "Filter", "Resonance", "Level", "Dry Level"], (4, 6),
              ["Glide:OFF:ON", "Hold:OFF:ON@"], ["Wave;Square;Saw;Pulse"], ["ENV"]),
    "pitch": (["Pitch", "Fine", "Mix", "Level", "Tracking"], (3, 5),
              ["Hold:OFF:ON@", "Dry Kill:OFF:ON"], ["Interval;-12;-7;-5;+5;+7;+12"], []),
    "filter": (["Sensitivity", "Range", "Resonance", "Level", "Attack", "Decay"], (3, 6),
               ["Direction:Up:Down"], ["Type;LP;BP;HP"], ["ENV"]),
    "compressor": (["Threshold", "Ratio", "Attack", "Release", "Level", "Blend"], (4, 6),
                   ["Knee:Hard:Soft"], [], ["GR"]),
    "gate": (["Threshold", "Release", "Range"], (2, 3), ["Mode:Gate:Duck"], [], ["GATE"]),
    "delay": (["Time", "Feedback", "Mix", "Level", "Tone", "Modulation"], (3, 6),
              ["Tap:OFF:ON@", "Trails:OFF:ON"], ["Subdivision;1/4;1/8;Dotted;Triplet"], ["TAP"]),
    "reverb": (["Decay", "Pre Delay", "Tone", "Mix", "Level", "Damping"], (4, 6),
               ["Freeze:OFF:ON@", "Trails:OFF:ON"], ["Room;Small;Medium;Large"], []),
    "utility": (["Frequency", "Level"], (1, 2), ["Output:Mute:Live"], ["Tone;Sine;Square;Noise"], []),
}

EFFECT_KIND = {
    "Amber Drive": "drive", "Copper Fuzz": "fuzz", "Glass Overdrive": "drive",
    "Iron Distortion": "drive", "Thunder Fuzz": "fuzz", "Crunch Stack": "drive",
    "Stack-X Lead": "drive", "Fuzz+Oct": "fuzz", "Hollow Drive": "drive",
    "Treble Booster": "boost", "Dual Stage Drive": "drive", "Flux Drive": "drive",
    "Granite Gain": "drive", "Sputter Fuzz": "fuzz", "Cascade Distortion": "drive",
    "Liquid Chorus": "chorus", "Deep Flanger": "flanger", "Swirl Phaser": "phaser",
    "Harmonic Tremolo": "tremolo", "Warble Vibrato": "tremolo", "Rotary Cab": "rotary",
    "Wobble-Chorus": "chorus", "Ring Modulator": "ringmod", "Auto Pan": "tremolo",
    "Chorus + Vibrato": "chorus", "Ensemble 12": "chorus", "Jet Flanger": "flanger",
    "Stereo Widener": "chorus", "Multi-X Phaser": "phaser",
    "Square Synth": "synth", "Octave Synth": "synth", "Sub Octaver": "synth",
    "Pulse Synth": "synth", "Poly Octave": "pitch",
    "Envelope Filter": "filter", "Fixed Wah": "filter", "Formant Filter": "filter",
    "Studio Compressor": "compressor", "Noise Gate": "gate",
    "Analog Delay": "delay", "Hall Reverb": "reverb", "Spring Reverb": "reverb",
    "Shimmer Verb": "reverb", "Pitch Shifter": "pitch",
    "Calibration Tone": "utility", "Line Check": "utility", "Legacy Chorus": "chorus",
    "Legacy Drive": "drive", "Proto X Filter": "filter", "Reverse Delay": "delay",
}

# Descriptors written out in full: (header, lines after the header).
FIXED_DESCRIPTORS = {
    "Velvet Boost": ("3000", ["Level", "High Cut", "Low Cut"]),
    "Tap Tremolo": ("3211", ["Rate", "Depth", "Level", "Wave:Sine:PWM", "Tap:OFF:ON@",
                             "Subdivision;OFF;2;4;8", "LFO"]),
    "Dual Osc Synth": ("9521", [
        "Osc 1 Level", "Osc 2 Level", "Detune", "Sine Rate", "PWM Rate", "Attack",
        "Release", "Filter", "Dry Level",
        "Pitch Hold:OFF:ON", "Octave Down:OFF:ON", "Sync:OFF:ON", "Glide:OFF:ON",
        "Ring:OFF:ON",
        "Sine Range;I;II;III;IV;V", "PWM Range;I;II;III;IV;V",
        "LFO"]),
    # Declares 10 + 12 + 2 = 24 controls and one readback, but carries no
    # readback line: the one faulty descriptor of the catalogue.
    "Glitch Matrix": ("AC21", [
        "Slice", "Repeat", "Stutter", "Scatter", "Pitch", "Reverse Mix", "Filter",
        "Decay", "Mix", "Level",
        "Freeze:OFF:ON", "Gate:OFF:ON", "Reverse:OFF:ON", "Half Speed:OFF:ON",
        "Double:OFF:ON", "Bitcrush:OFF:ON", "Lo-Fi:OFF:ON", "Tape Stop:OFF:ON",
        "Sync:Free:Tempo", "Hold:OFF:ON@", "Tap:OFF:ON@", "Random:OFF:ON",
        "Grid;1/4;1/8;1/16;1/32", "Pattern;A;B;C;D"]),
    # A three-character header: the "ENV" line after the selector is not a
    # readback and must be ignored.
    "Auto Wah": ("311", ["Sensitivity", "Range", "Resonance", "Direction:Up:Down",
                         "Type;LP;BP;HP", "ENV"]),
    "Ping-Pong Delay": ("5311", ["Time", "Feedback", "Mix", "Level", "Width",
                                "Tap:OFF:ON@", "Split", "Trails:OFF:ON",
                                "Subdivision;1/4;1/8;Dotted;Triplet", "TAP"]),
    "Bass Synth": ("5211", ["Attack", "Release", "Filter", "Level", "Sub Level",
                           "Kill", "Glide:OFF:ON", "Wave;Square;Saw", "ENV"]),
    "Freeze Pad": ("6214", ["Attack", "Release", "Shimmer", "Tone", "Mix", "Level",
                           "Freeze:OFF:ON@", "Swell:OFF:ON", "Voice;Pad;Choir;Strings",
                           "LFO A", "LFO B", "ENV", "CLIP"]),
    "Basic IR Loader": ("4100", ["Level", "Low Cut", "High Cut", "Mix",
                                "Phase:Normal:Invert"]),
    "IR Loader + EQ": ("7100", ["Level", "Low Cut", "High Cut", "Bass", "Middle",
                               "Mid Freq", "Treble", "Phase:Normal:Invert"]),
    "Mirrow + IR Loader": ("6111", ["Rate", "Depth", "Mix", "Level", "Low Cut", "High Cut",
                                   "Tap:OFF:ON@", "Subdivision;OFF;2;4;8", "LFO"]),
    "Zarp + IR Loader": ("5110", ["Gain", "Tone", "Level", "Low Cut", "High Cut",
                                 "Bright:OFF:ON", "Voice;Clean;Crunch;Lead"]),
}


def format_resource_name(name):
    """The editor's naming rule, in its order; stored names are upper case."""
    return name.replace(" ", "_").replace("-", "_").replace("+", "plus").replace("X", "mult")


def rng_for(*parts):
    # Seeding with a string hashes it, so every resource gets its own stream
    # that does not depend on the order in which resources are generated.
    return random.Random(SEED + ":" + ":".join(str(p) for p in parts))


def random_bytes(rng, n):
    return rng.getrandbits(8 * n).to_bytes(n, "little") if n else b""


def join_lines(lines, eol, final_break):
    return eol.join(lines) + (eol if final_break else "")


def all_effects():
    listed = [name for _, names in CATEGORIES for name in names]
    return listed + UNLISTED


def effect_numbers():
    """Effect number (1..62) per display name; the list is ordered by number."""
    names = all_effects()
    rng = rng_for("numbers")
    order = names[:]
    rng.shuffle(order)
    return {name: i + 1 for i, name in enumerate(order)}


def image_sizes():
    rng = rng_for("sizes")
    sizes = {}
    for name in all_effects():
        if name in FIXED_SIZES:
            sizes[name] = FIXED_SIZES[name]
        elif name in LARGE:
            sizes[name] = rng.randrange(BANK_LIMIT + 64, 9472, 64)
        else:
            # Strictly between the smallest image and the bank limit.
            sizes[name] = rng.randrange(1216 + 64, BANK_LIMIT, 64)
    return sizes


def parameter_addresses(rng):
    # Parameter slots of the DSP program: ascending, distinct, word aligned.
    addr = rng.randrange(0x0040, 0x0200, 4)
    out = []
    for _ in range(16):
        out.append(addr)
        addr += rng.choice((2, 4, 4, 8, 12))
    return out


def effect_image(name, number, size):
    rng = rng_for("image", name)
    data = bytearray(random_bytes(rng, size))
    data[0] = 0x00
    data[1:3] = size.to_bytes(2, "big")
    for i, addr in enumerate(parameter_addresses(rng)):
        data[3 + 2 * i:5 + 2 * i] = addr.to_bytes(2, "big")
    data[125:127] = number.to_bytes(2, "big")
    data[127] = rng.randint(1, 9)
    if name in IR_BLOCKS:
        start, words = IR_BLOCKS[name]
        block = bytes.fromhex("FF800000") + bytes(4 * (words - 1))
        data[start:start + len(block)] = block
    return data.hex().upper()


def generated_descriptor(name):
    knobs, (kmin, kmax), switches, selectors, readbacks = KINDS[EFFECT_KIND[name]]
    rng = rng_for("ctrls", name)
    p = rng.randint(kmin, kmax)
    s = rng.randint(0, len(switches))
    m = rng.randint(0, len(selectors))
    r = len(readbacks)
    header = "%X%X%X%X" % (p, s, m, r)
    return header, knobs[:p] + switches[:s] + selectors[:m] + readbacks


def descriptor(name, index):
    header, lines = FIXED_DESCRIPTORS.get(name) or generated_descriptor(name)
    # Line ends and the final break vary across descriptors, as they do in the
    # product's catalogue; the parser must accept all four combinations.
    eol = CRLF if index % 2 == 0 else LF
    final_break = (index // 2) % 2 == 1
    return join_lines([header] + lines, eol, final_break)


def firmware_image(index, size):
    rng = rng_for("firmware", index)
    data = bytearray(random_bytes(rng, size))
    flash = 0x08000000
    vectors = 16 + 68  # Cortex-M core vectors, then the peripheral interrupts
    table = [0] * vectors
    table[0] = 0x20005000
    code = flash + 4 * vectors
    reset = code + 0x40 + 4 * rng.randrange(0, 16)
    default_handler = code + 0x10 * rng.randrange(0x10, 0x20)
    table[1] = reset | 1
    for v in (2, 3, 4, 5, 6, 11, 12, 14, 15):  # NMI .. SysTick; 7-10 and 13 reserved
        table[v] = (code + 0x10 * rng.randrange(1, 0x10)) | 1
    for v in range(16, vectors):
        # Most interrupts fall through to the shared default handler.
        if rng.random() < 0.2:
            table[v] = (code + 0x100 + 0x20 * rng.randrange(0, 0x200)) | 1
        else:
            table[v] = default_handler | 1
    for v, word in enumerate(table):
        data[4 * v:4 * v + 4] = word.to_bytes(4, "little")
    return bytes(data)


def write(path, data):
    mode = "wb"
    if isinstance(data, str):
        data = data.encode("ascii")
    with open(path, mode) as f:
        f.write(data)


def qrc(entries):
    out = ["<!DOCTYPE RCC>", "<RCC version=\"1.0\">", "<qresource prefix=\"/res\">"]
    for alias, path in entries:
        out.append("    <file alias=\"%s\">%s</file>" % (alias, path))
    out += ["</qresource>", "</RCC>", ""]
    return "\n".join(out)


def check(effects, numbers, sizes):
    assert len(effects) == 62 and len(set(effects)) == 62
    assert [len(n) for _, n in CATEGORIES] == [16, 15, 7, 4, 2, 4, 7]
    resource_names = set()
    for name in effects:
        assert len(name) <= 23 and all(c.isalnum() or c in " -+" for c in name), name
        res = format_resource_name(name).upper()
        assert res not in resource_names, name
        resource_names.add(res)
    reserved = {c for c, _ in CATEGORIES} | {"EFFECT_LIST"}
    assert not resource_names & reserved
    assert not {r + "_CTRLS" for r in resource_names} & resource_names
    assert sum(1 for s in sizes.values() if s > BANK_LIMIT) == 12
    assert sum(1 for s in sizes.values() if s == BANK_LIMIT) == 1
    assert min(sizes.values()) == 1216 and max(sizes.values()) == 9472
    for name, (start, words) in IR_BLOCKS.items():
        assert sizes[name] > BANK_LIMIT and start + 4 * words <= sizes[name]
    assert sorted(numbers.values()) == list(range(1, 63))
    assert set(EFFECT_KIND) | set(FIXED_DESCRIPTORS) == set(effects)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    cat_dir = os.path.join(root, "catalogue")
    fw_dir = os.path.join(root, "firmware")
    os.makedirs(cat_dir, exist_ok=True)
    os.makedirs(fw_dir, exist_ok=True)

    effects = all_effects()
    numbers = effect_numbers()
    sizes = image_sizes()
    check(effects, numbers, sizes)

    files = {}
    by_number = sorted(effects, key=lambda n: numbers[n])
    files["EFFECT_LIST"] = join_lines(
        ["0:empty"] + ["%X:%s" % (numbers[n], n) for n in by_number], CRLF, True)
    for res, names in CATEGORIES:
        files[res] = join_lines(names, CRLF, res in LISTS_WITH_FINAL_BREAK)
    for index, name in enumerate(by_number):
        res = format_resource_name(name).upper()
        files[res] = effect_image(name, numbers[name], sizes[name])
        files[res + "_CTRLS"] = descriptor(name, index)

    for old in os.listdir(cat_dir):
        if old not in files:
            os.remove(os.path.join(cat_dir, old))
    for res in sorted(files):
        write(os.path.join(cat_dir, res), files[res])
    write(os.path.join(root, "catalogue.qrc"),
          qrc([(res, "catalogue/" + res) for res in sorted(files)]))

    fw = []
    for i, size in enumerate(FIRMWARE_SIZES, start=1):
        res = "FIRMWARE_%d" % i
        write(os.path.join(fw_dir, res), firmware_image(i, size))
        fw.append((res, "firmware/" + res))
    write(os.path.join(root, "firmware.qrc"), qrc(fw))


if __name__ == "__main__":
    main()
