#!/usr/bin/env python3
"""Writes the seed corpus into fuzz/corpus: small valid and damaged files, each a start
from which the fuzzer reaches one area of the reader, the splitter or the merger, and two
texts for undumpseq, one of each form."""
import os


def chunk(tag, data, length=None):
    n = len(data) if length is None else length
    return tag + n.to_bytes(4, "big") + data


def header(fmt, ntracks, division=96, length=6):
    return chunk(b"MThd", fmt.to_bytes(2, "big") + ntracks.to_bytes(2, "big") +
                 division.to_bytes(2, "big"), length)


def track(hexes, length=None):
    return chunk(b"MTrk", bytes.fromhex(hexes), length)


EOT = "00 FF 2F 00"

# Every kind of event the reader decodes, in two tracks.
T1 = (
    "00 FF 03 05 70 69 61 6E 6F"  # track name "piano"
    " 00 FF 51 03 07 A1 20"  # tempo 500000
    " 00 FF 58 04 04 02 18 08"  # 4/4
    " 00 FF 59 02 00 00"  # C major, dropped by the splitter
    " 00 F0 05 7E 7F 09 01 F7"  # GM reset, dropped
    " 00 C0 05 00 B0 07 64"  # program, volume
    " 00 B0 65 00 00 B0 64 00 00 B0 06 0C"  # pitch-bend sensitivity 12
    " 00 90 3C 64 60 3E 64"  # note on, then one by running status
    " 00 E0 00 40 30 80 3C 40 00 90 3E 00"  # bend, note off, note on of velocity 0
    " 00 A0 3C 10 00 D0 20"  # key and channel pressure
    " 00 F0 03 43 10 F7"  # another sysex, copied
    " 00 FF 7F 03 00 00 41 " + EOT)
T2 = (
    "00 FF 00 02 00 01 00 FF 20 01 01 00 FF 21 01 00"  # sequence number, prefix, port
    " 00 FF 54 05 60 00 00 00 00"  # SMPTE offset
    " 00 F2 10 20 00 F3 05 00 F6 00 F8 00 FA 00 FB 00 FC 00 FE"  # system messages
    " 10 91 40 50 83 60 40 00 00 B1 40 7F 00 B1 5B 20 " + EOT)

seeds = {
    "split2.mid": header(2, 2) + track(T1) + track(T2),
    "format0.mid": header(0, 1, 480) + track("00 90 3C 64 83 60 80 3C 40 " + EOT),
    "format1.mid": header(1, 3) + track("00 FF 51 03 07 A1 20 " + EOT) +
    track("00 90 3C 64 60 3C 00 " + EOT) + track("30 92 40 64 60 40 00 " + EOT),
    "truncated.mid": (header(2, 2) + track(T1) + track(T2))[:150],
    "longchunk.mid": header(2, 1) + track("00 90 3C 64 40 80 3C 40 " + EOT, 0xFFFFFFFF),
    "bigdelta.mid": header(2, 2) + track("FF FF FF 7F 90 3C 64 FF FF FF 7F FF 2F 00") +
    track("FF FF FF 7F FF 59 02 00 00 FF FF FF 7F 90 3C 64 " + EOT),
    "longmeta.mid": header(2, 1) + track("08 FF 01 88 4C " + "61 " * 1100 +
                                         "10 90 3C 64 " + EOT),
    "badsysex.mid": header(2, 2) + track("00 F0 02 43 10 F7 00 90 3C 64 " + EOT) +
    track("00 90 3C 64 00 F0 05 7E 7F 09 01 00 80 3C 40"),
    "widesysex.mid": header(2, 1) + track("00 F0 81 48 " + "11 " * 199 + "F7 " + EOT),
    "prefixed.mid": b"RIFF\x00\x00\x00\x00junk" + header(2, 1) + track(EOT),
    "nostatus.mid": header(2, 2) + track(EOT) + track("00 40 7F " + EOT),
    "badcommand.mid": header(2, 1) + track("00 90 3C 64 00 F4 " + EOT),
    "highdata.mid": header(2, 1) + track("00 90 C8 64 00 90 3C C8 00 B0 07 90 00 C0 81 " +
                                         EOT),
    "badheader.mid": header(2, 1, 96, 7) + b"\x00" + track(EOT),
    "manytracks.mid": header(2, 0x8000) + track(EOT),
    "smpte.mid": header(2, 1, 0xE728) + track("00 90 3C 64 81 00 80 3C 40 " + EOT),
    # A conductor with a tempo map among notes, for the split with -tempomap.
    "tempomap.mid": header(1, 3) + track(
        "00 FF 58 04 03 02 18 08 00 FF 51 03 09 27 C0"  # 3/4, 600000
        " 00 90 3C 64 60 3C 00 00 FF 51 03 06 1A 80"  # a note, 400000 at 96
        " 60 FF 58 04 06 03 18 08 81 00 FF 51 03 0B 71 B0 " + EOT) +  # 6/8, 750000
    track("00 C1 06 30 91 40 64 30 40 00 30 43 64 81 00 43 00 " + EOT) + track("83 00 " + EOT),
    # The tempo map spread over the tracks, two tempi at one time, for the same split with a
    # map of four entries in memory.
    "tempomapeverytrack.mid": header(1, 3) + track("00 FF 03 01 41 60 FF 51 03 0B 71 B0 " + EOT) +
    track("00 FF 51 03 09 27 C0 00 90 3C 64 60 FF 51 03 06 1A 80 00 3C 00 " + EOT) +
    track("00 FF 58 04 03 02 18 08 60 FF 51 03 07 A1 20 00 91 40 64 60 40 00 " + EOT),
}

# Every item and mark of the text form, and the CSV form's records, for undumpseq.
seeds["seqtext.txt"] = """seqtext 1
lead 52494646
header 1 96
headerdata ABCD
chunk "XFIH"
chunkdata 0102
1 track
1 0 track-name "A\\"\\\\\\x0A"
1 0 tempo 500000
1 0 time-signature 6 8 24 8
1 0 key-signature -3 minor
1 0 smpte-offset 1 2 3 4 5
1 0 sequence-number 5
1 0 channel-prefix 10
1 0 port 7
1 0 sequencer-specific 0041
1 0 meta 60 AA
1 0 program 1 5
1 0 note-on 1 60 c4 64
1 16 note-on 1 60 c4 0
1 16 note-on 1 62 d4 64 status
1 16 text "A" length=8001
1 16 note-on 1 60 c4 64 running
1 16 note-off 1 60 c4 64 delta=8000
1 16 key-pressure 2 60 c4 5
1 16 control 2 7 100
1 16 channel-pressure 2 32
1 16 pitch-bend 2 8192
1 16 raw 90 C864
1 16 song-position 257
1 16 song-select 5
1 16 tune-request
1 16 clock
1 16 sysex 7E7F0901F7
1 16 sysex 431200
1 16 escape 43F7
1 16 sysex 4142F7 count=02
1 16 sysex 41F7 count=04
1 16 sysex 05F7 count=81828384
1 96 end-of-track delta=80808080
1 end
2 track
2 end
trailing 0011
""".encode()
seeds["midicsv.csv"] = b"""0, 0, Header, 1, 1, 96
1, 0, Start_track
1, 0, Title_t, \"\"\"A\\\\\\012\"
1, 0, Time_signature, 6, 3, 24, 8
1, 0, Key_signature, -3, "minor"
1, 0, Tempo, 500000
1, 0, Program_c, 0, 5
1, 0, Note_on_c, 0, 60, 64
1, 96, Note_off_c, 0, 60, 0
1, 96, Pitch_bend_c, 0, 8192
1, 96, System_exclusive, 3, 67, 18, 247
1, 96, System_exclusive_packet, 2, 67, 247
1, 96, Unknown_meta_event, 96, 1, 170
1, 96, Sequencer_specific, 1, 65
1, 96, End_track
0, 0, End_of_file
"""

# The split target takes an input with an odd byte sum with -tempomap.
assert sum(seeds["tempomap.mid"]) % 2 == 1
assert sum(seeds["tempomapeverytrack.mid"]) % 4 == 3

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
