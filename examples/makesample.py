#!/usr/bin/env python3
"""Writes examples/sample.mid, the format-2 file that `make run` splits, and
examples/sample1.mid, the format-1 file that the README merges with mergeseq.

Three independent sequences of a few bars of 4/4 at 96 ticks per quarter note. Between
them they hold most kinds of event a file carries, so each output shows what is copied
and what is left out:

  track 1, melody on channel 0: track name, tempo, time and key signature (dropped),
           program, volume, pan, notes with running status and note-ons of velocity 0,
           pitch bend, a lyric and a marker;
  track 2, bass on channel 1: a GM reset (dropped), another sysex (copied), a
           pitch-bend-sensitivity sequence, sustain, key and channel pressure,
           note-offs, and an end of track 96 ticks after the last note;
  track 3, drums on channel 9: copyright, port and SMPTE offset (dropped), a
           sequencer-specific meta event (copied unchanged), reverb and chorus.

sample1.mid, a song of three bars of 4/4 at 96 ticks per quarter note whose tracks play
together:

  track 1, the tempo map: track name, tempo 120, time signature, and two tempo changes,
           to 150 and then to 100 per minute, at the start of bars 2 and 3;
  track 2, piano on channel 0: track name, a port event (left out by the merge),
           program, notes with running status and note-ons of velocity 0, a chord;
  track 3, bass on channel 1: track name, program, notes at the same times as the
           piano's, the last one ended by a note-off.

Usage: makesample.py [output [output1]]   (default: sample.mid and sample1.mid next to
this script)
"""
import os
import sys


def hexbytes(text):
    """Hex pairs separated by white space; '#' starts a comment."""
    out = bytearray()
    for line in text.splitlines():
        out += bytes.fromhex(line.split("#", 1)[0])
    return bytes(out)


def chunk(tag, body):
    return tag + len(body).to_bytes(4, "big") + body


HEADER = hexbytes("""
    00 02               # format 2: the tracks are independent sequences
    00 03               # three tracks
    00 60               # 96 ticks per quarter note
""")

MELODY = hexbytes("""
    00 FF 03 06 4D 65 6C 6F 64 79   # track name "Melody"
    00 FF 51 03 07 A1 20            # tempo 500000 (120 per minute)
    00 FF 58 04 04 02 18 08         # time signature 4/4, 24 clocks, 8 32nds
    00 FF 59 02 00 00               # key signature C major: left out
    00 C0 00                        # program 0, acoustic grand piano
    00 B0 07 64                     # volume 100
    00 B0 0A 40                     # pan centre
    00 90 3C 50                     # c4 on
    00 FF 05 03 4C 61 2D            # lyric "La-"
    60 3C 00                        # c4 off (running status, velocity 0)
    00 3E 50                        # d4 on
    60 3E 00                        # d4 off
    00 40 50                        # e4 on
    60 40 00                        # e4 off
    00 41 50                        # f4 on
    60 41 00                        # f4 off
    00 FF 06 05 56 65 72 73 65      # marker "Verse"
    00 90 43 60                     # g4 on
    30 E0 00 48                     # pitch bend up a little
    30 E0 00 40                     # pitch bend back to the centre
    60 90 43 00                     # g4 off, a half note after it began; the status
                                    # is written again since the bend changed it
    00 90 40 50                     # e4 on
    60 80 40 40                     # e4 off by a note-off of velocity 64
    00 90 3C 50                     # c4 on
    83 00 3C 00                     # c4 off after a whole note
    00 FF 2F 00                     # end of track
""")

BASS = hexbytes("""
    00 F0 05 7E 7F 09 01 F7         # General MIDI system on: left out
    00 F0 08 43 10 4C 08 01 03 01 F7   # another sysex (an XG part setting): copied
    00 FF 03 04 42 61 73 73         # track name "Bass"
    00 C1 21                        # program 33, electric bass (finger)
    00 B1 65 00                     # pitch-bend sensitivity: RPN 0/0 ...
    00 B1 64 00
    00 B1 06 02                     # ... two semitones
    00 B1 40 7F                     # sustain on
    00 91 24 64                     # c2 on
    83 00 81 24 40                  # c2 off
    00 91 2B 64                     # g2 on
    40 A1 2B 50                     # key pressure on g2
    40 D1 30                        # channel pressure
    82 00 81 2B 40                  # g2 off
    00 B1 40 00                     # sustain off
    00 91 29 64                     # f2 on
    86 00 29 00                     # f2 off after a whole note (running status)
    60 FF 2F 00                     # end of track a quarter note later
""")

DRUMS = hexbytes("""
    00 FF 02 05 28 63 29 20 78      # copyright "(c) x"
    00 FF 21 01 00                  # port 0: left out
    00 FF 54 05 60 00 00 00 00      # SMPTE offset: left out
    00 FF 7F 04 00 00 41 01         # sequencer-specific data: copied unchanged
    00 B9 5B 28                     # reverb 40
    00 B9 5D 10                     # chorus 16
    00 99 24 64                     # bass drum on
    00 2A 50                        # closed hi-hat on (running status)
    30 24 00                        # bass drum off
    00 2A 00                        # hi-hat off
    30 99 2A 50                     # hi-hat on
    30 2A 00                        # hi-hat off
    30 26 64                        # snare on
    00 2A 50                        # hi-hat on
    30 26 00                        # snare off
    00 2A 00                        # hi-hat off
    30 31 60                        # crash cymbal on
    87 40 31 00                     # crash off after the rest of the bars
    00 FF 2F 00                     # end of track
""")


SONGHEADER = hexbytes("""
    00 01               # format 1: the tracks play together
    00 03               # three tracks
    00 60               # 96 ticks per quarter note
""")

TEMPOMAP = hexbytes("""
    00 FF 03 05 54 65 6D 70 6F      # track name "Tempo"
    00 FF 51 03 07 A1 20            # tempo 500000 (120 per minute)
    00 FF 58 04 04 02 18 08         # time signature 4/4, 24 clocks, 8 32nds
    83 00 FF 51 03 06 1A 80         # bar 2: tempo 400000 (150 per minute)
    83 00 FF 51 03 09 27 C0         # bar 3: tempo 600000 (100 per minute)
    83 00 FF 2F 00                  # end of track after bar 3
""")

PIANO = hexbytes("""
    00 FF 03 05 50 69 61 6E 6F      # track name "Piano"
    00 FF 21 01 00                  # port 0: left out by the merge
    00 C0 00                        # program 0, acoustic grand piano
    00 90 3C 50                     # c4 on
    60 3C 00                        # c4 off (running status, velocity 0)
    00 40 50                        # e4 on
    60 40 00                        # e4 off
    00 43 50                        # g4 on
    60 43 00                        # g4 off
    00 48 50                        # c5 on
    60 48 00                        # c5 off
    00 3C 50                        # bar 2: a chord of c4, e4 and g4
    00 40 50
    00 43 50
    83 00 3C 00                     # its end at bar 3
    00 40 00
    00 43 00
    00 41 50                        # f4 on
    83 00 41 00                     # f4 off after a whole note
    00 FF 2F 00                     # end of track
""")

SONGBASS = hexbytes("""
    00 FF 03 04 42 61 73 73         # track name "Bass"
    00 C1 21                        # program 33, electric bass (finger)
    00 91 24 64                     # c2 on, at the time of the piano's first note
    83 00 24 00                     # c2 off (running status, velocity 0)
    00 24 64                        # bar 2: c2 on
    83 00 24 00                     # c2 off
    00 29 64                        # bar 3: f2 on
    83 00 81 29 40                  # f2 off by a note-off of velocity 64
    00 FF 2F 00                     # end of track
""")


def write(path, header, tracks):
    data = chunk(b"MThd", header)
    for track in tracks:
        data += chunk(b"MTrk", track)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample.mid")
    path1 = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "sample1.mid")
    write(path, HEADER, (MELODY, BASS, DRUMS))
    write(path1, SONGHEADER, (TEMPOMAP, PIANO, SONGBASS))


if __name__ == "__main__":
    main()
