// editseq run as a program: its output byte for byte, one table per option, the options
// together, the values it refuses, damaged inputs, and its runs over standard input and a
// folder. The rules of its command line it shares with the other tools are in cli_test.cpp.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tool/splitfiles.h"

namespace {

std::vector<uint8_t> format0(const std::string& body) { return smffile(0, 96, {body}); }
std::vector<uint8_t> format1(const std::vector<std::string>& bodies) {
    return smffile(1, 96, bodies);
}

// One run: args, then -q -o out.mid in.mid, on input; output is what out.mid must hold and
// err what follows "writing out.mid" on standard error.
struct EditCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    std::string err = "";
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditOutput : public testing::TestWithParam<EditCase> {};

TEST_P(EditOutput, ByteForByte) {
    const EditCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "in.mid", c.input);
    std::vector<std::string> args = c.args;
    for (const char* a : {"-q", "-o", "out.mid", "in.mid"})
        args.push_back(a);
    ProgramRun r = runprogram(EDITSEQ_PATH, args, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out.mid\n" + c.err);
    EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(c.output));
}

std::string casename(const testing::TestParamInfo<EditCase>& info) { return info.param.name; }

// The cut: -from and -to, with the state at -from given again at 0.
const EditCase CUTS[] = {
    // Of the three tempos before the cut only the last is given again.
    {"tempobeforecut",
     {"-from", "240"},
     format0(R"(
        00 FF 51 03 07 A1 20     // 0: 500000
        60 FF 51 03 0F 42 40     // 96: 1000000
        60 FF 51 03 03 D0 90     // 192: 250000
        60 90 3C 64              // 288
        60 80 3C 40              // 384
        00 FF 2F 00
     )"),
     format0(R"(
        00 FF 51 03 03 D0 90     // 0: the tempo in force at 240
        30 90 3C 64              // 48
        60 80 3C 40              // 144
        00 FF 2F 00              // 144: the track's end
     )")},
    // Note 60 sounds at 144 and is struck again at 0 with its velocity; 64 ended before.
    {"noteacrossfrom",
     {"-from", "144"},
     format0(R"(
        00 C0 05                 // 0: program 5
        00 90 3C 64              // 0: 60, velocity 100
        00 90 40 50              // 0: 64
        60 80 40 00              // 96: 64 ends before the cut
        60 80 3C 00              // 192: 60 ends after it
        60 FF 2F 00              // 288
     )"),
     format0(R"(
        00 C0 05
        00 90 3C 64              // 0: struck again
        30 3C 00                 // 48
        60 FF 2F 00              // 144
     )")},
    // Not struck again, and its note-off is left out with it.
    {"noteacrossfromnochase",
     {"-from", "144", "-nochase"},
     format0(R"(
        00 C0 05  00 90 3C 64  00 90 40 50  60 80 40 00  60 80 3C 00  60 FF 2F 00
     )"),
     format0(R"(
        00 C0 05
        81 10 FF 2F 00           // 144
     )")},
    // A note that ends at -from itself does not sound after it.
    {"noteoffatfrom",
     {"-from", "96"},
     format0(R"(
        00 90 3C 64              // 0
        60 80 3C 00              // 96: 60 ends at the cut
        60 90 3E 64              // 192
        60 80 3E 00              // 288
        00 FF 2F 00
     )"),
     format0(R"(
        60 90 3E 64              // 96
        60 3E 00                 // 192
        00 FF 2F 00
     )")},
    // 62 still sounds at -to and ends there; the track ends at -to.
    {"noteacrossto",
     {"-to", "240"},
     format0(R"(
        00 90 3C 64              // 0
        60 90 3E 64              // 96
        60 80 3C 00              // 192
        60 80 3E 00              // 288
        00 FF 2F 00
     )"),
     format0(R"(
        00 90 3C 64
        60 3E 64
        60 3C 00
        30 3E 00                 // 240: ended at -to
        00 FF 2F 00              // 240
     )")},
    // Each controller's last value in number order, then the bend and the pressure; per
    // channel in channel order.
    {"controllersandbend",
     {"-from", "64"},
     format0(R"(
        00 B0 07 64              // 0: volume 100
        00 B0 0A 20              // 0: pan 32
        10 B0 07 50              // 16: volume 80, the last
        00 B0 40 7F              // 16: sustain on
        10 E0 00 50              // 32: bend 0x2800
        00 D0 30                 // 32: pressure 48
        10 B1 01 10              // 48: channel 2, modulation 16
        10 90 3C 64              // 64
        60 80 3C 00              // 160
        00 FF 2F 00
     )"),
     format0(R"(
        00 B0 07 50
        00 B0 0A 20
        00 B0 40 7F
        00 E0 00 50
        00 D0 30
        00 B1 01 10
        00 90 3C 64
        60 3C 00
        00 FF 2F 00
     )")},
    // The bend range of 12 semitones and 0 cents as its parameter sequence, then the
    // parameter selected last (0/1, fine tuning), whose data entry is not kept.
    {"bendrange",
     {"-from", "96"},
     format0(R"(
        00 B0 65 00  00 B0 64 00  00 B0 06 0C    // bend range 12
        00 B0 26 00                              // and 0 cents
        00 B0 65 00  00 B0 64 01                 // parameter 0/1
        00 B0 06 40                              // its value
        60 90 3C 64                              // 96
        60 80 3C 00
        00 FF 2F 00
     )"),
     format0(R"(
        00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 B0 26 00
        00 B0 65 00  00 B0 64 01
        00 90 3C 64
        60 3C 00
        00 FF 2F 00
     )")},
    // Bars 1 and 2 of 3/4 (288 ticks each), then 2/4 (192): bar 4 beat 2 is at 864, bar 5
    // at 960. 60 sounds across both edges, 62 begins at -from and ends at -to.
    {"barsundertimesigchange",
     {"-from", "4:2", "-to", "5:1"},
     format0(R"(
        00 FF 58 04 03 02 18 08      // 0: 3/4
        84 40 FF 58 04 02 02 18 08   // 576: 2/4, bar 3
        00 90 3C 64                  // 576
        82 20 90 3E 64               // 864
        60 80 3E 00                  // 960
        00 80 3C 00                  // 960
        00 FF 2F 00
     )"),
     format0(R"(
        00 FF 58 04 02 02 18 08      // the signature in force
        00 90 3E 64                  // 0: the event at -from
        00 3C 64                     // 0: 60 struck again
        60 3C 00                     // 96: both end at -to
        00 3E 00
        00 FF 2F 00
     )")},
    // A signature in the middle of a bar begins a bar: 3/4 at 192 in the first bar of 4/4
    // begins bar 2, and bar 3 begins 288 ticks later.
    {"barcutshort",
     {"-from", "2:1", "-to", "3:1"},
     format0(R"(
        00 FF 58 04 04 02 18 08      // 0: 4/4
        81 40 FF 58 04 03 02 18 08   // 192: 3/4
        00 90 3C 64                  // 192
        83 00 80 3C 00               // 576
        00 FF 2F 00
     )"),
     format0(R"(
        00 FF 58 04 04 02 18 08
        00 FF 58 04 03 02 18 08
        00 90 3C 64
        82 20 3C 00                  // 288: ended at -to, 480
        00 FF 2F 00
     )")},
    // 1 s at 192 under 500000, 2 s at 288 under 1000000, then 250000: 1.5 s is at 240 and
    // 2.25 s at 384.
    {"secondsunderthreetempos",
     {"-from", "1.5s", "-to", "2.25s"},
     format0(R"(
        00 FF 51 03 07 A1 20         // 0: 500000
        81 40 FF 51 03 0F 42 40      // 192: 1000000
        60 FF 51 03 03 D0 90         // 288: 250000
        00 90 3C 64                  // 288
        81 40 80 3C 00               // 480
        00 FF 2F 00
     )"),
     format0(R"(
        00 FF 51 03 0F 42 40         // the tempo in force at 240
        30 FF 51 03 03 D0 90         // 48
        00 90 3C 64
        60 3C 00                     // 144: ended at -to
        00 FF 2F 00
     )")},
    {"minutesandseconds",
     {"-from", "0:01.5s", "-to", "0:02.25s"},
     format0(R"(
        00 FF 51 03 07 A1 20  81 40 FF 51 03 0F 42 40  60 FF 51 03 03 D0 90
        00 90 3C 64  81 40 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 FF 51 03 0F 42 40  30 FF 51 03 03 D0 90  00 90 3C 64  60 3C 00  00 FF 2F 00
     )")},
    // Past the last event: the state, and the track ends at 0.
    {"emptyrange",
     {"-from", "1000", "-to", "2000"},
     format0(R"(
        00 FF 51 03 07 A1 20  60 FF 51 03 03 D0 90  60 90 3C 64  60 80 3C 40  00 FF 2F 00
     )"),
     format0(R"(
        00 FF 51 03 03 D0 90
        00 FF 2F 00
     )")},
    // The conductor of a format-1 file ends at 0; its state still comes at 0, and its tempo
    // gives the seconds of the other track: 1 s is tick 96.
    {"conductorseconds",
     {"-from", "1s"},
     format1({R"(
        00 FF 51 03 0F 42 40  00 FF 58 04 04 02 18 08  00 FF 2F 00
     )",
              R"(
        00 C0 05  30 90 3C 64  60 80 3C 00  00 FF 2F 00   // 48 and 144
     )"}),
     format1({R"(
        00 FF 51 03 0F 42 40  00 FF 58 04 04 02 18 08  00 FF 2F 00
     )",
              R"(
        00 C0 05  00 90 3C 64  30 3C 00  00 FF 2F 00
     )"})},
    // Format 2: each track on its own times, its own tempo giving its seconds.
    {"format2seconds",
     {"-from", "1s"},
     smffile(2, 96,
             {"00 FF 51 03 07 A1 20  60 90 3C 64  60 80 3C 00  00 FF 2F 00",
              "00 FF 51 03 0F 42 40  60 90 3C 64  60 80 3C 00  00 FF 2F 00"}),
     smffile(2, 96,
             {"00 FF 51 03 07 A1 20  00 FF 2F 00",  // 1 s is 192, where the note ends
              "00 FF 51 03 0F 42 40  00 90 3C 64  60 3C 00  00 FF 2F 00"})},  // 96
    // A reset before the cut is given again first, and what it reset is forgotten.
    {"resetbeforecut",
     {"-from", "48"},
     format0(R"(
        00 B0 07 64  00 B0 0A 20     // 0: volume, pan
        10 F0 05 7E 7F 09 01 F7      // 16: General MIDI on
        10 B0 07 50                  // 32: volume 80
        10 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 F0 05 7E 7F 09 01 F7  00 B0 07 50  00 90 3C 64  60 3C 00  00 FF 2F 00
     )")},
    // The track's name comes at 0 from before the cut; its lyric does not; the marker at the
    // cut itself does.
    {"namesbeforecut",
     {"-from", "48"},
     format0(R"(
        00 FF 03 04 4C 65 61 64      // 0: "Lead"
        00 FF 05 02 6C 61            // 0: lyric
        30 FF 06 01 41               // 48: marker
        30 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 FF 03 04 4C 65 61 64  00 FF 06 01 41  30 90 3C 64  60 3C 00  00 FF 2F 00
     )")},
    // All notes off before the cut ends 60: it is not struck again, nor its note-off kept.
    {"allnotesoff",
     {"-from", "96"},
     format0(R"(
        00 90 3C 64  30 B0 7B 00  30 90 3E 64  60 80 3E 00  00 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 90 3E 64  60 3E 00  00 FF 2F 00
     )")},
};

INSTANTIATE_TEST_SUITE_P(Cut, EditOutput, testing::ValuesIn(CUTS), casename);

// A conductor and two tracks of one note each.
const char* const CONDUCTOR = "00 FF 51 03 07 A1 20  00 FF 2F 00";
const char* const PIANO = "00 90 3C 64  60 80 3C 00  00 FF 2F 00";
const char* const BASS = "00 91 28 64  60 81 28 00  00 FF 2F 00";
const char* const PIANOOUT = "00 90 3C 64  60 3C 00  00 FF 2F 00";
const char* const BASSOUT = "00 91 28 64  60 28 00  00 FF 2F 00";

// -tracks and -xtracks; a format-1 file keeps its first track unless -xtracks names it.
const EditCase TRACKS[] = {
    {"tracks", {"-tracks", "3"}, format1({CONDUCTOR, PIANO, BASS}), format1({CONDUCTOR, BASSOUT})},
    {"trackrange",
     {"-tracks", "2-3"},
     format1({CONDUCTOR, PIANO, BASS}),
     format1({CONDUCTOR, PIANOOUT, BASSOUT})},
    {"xtracks", {"-xtracks", "1,3"}, format1({CONDUCTOR, PIANO, BASS}), format1({PIANOOUT})},
    {"bothlists",
     {"-tracks", "2,3", "-xtracks", "3"},
     format1({CONDUCTOR, PIANO, BASS}),
     format1({CONDUCTOR, PIANOOUT})},
    // Format 2 has no conductor.
    {"format2",
     {"-tracks", "3"},
     smffile(2, 96, {CONDUCTOR, PIANO, BASS}),
     smffile(2, 96, {BASSOUT})},
};

INSTANTIATE_TEST_SUITE_P(Tracks, EditOutput, testing::ValuesIn(TRACKS), casename);

// Channels 1, 2 and 10.
const std::vector<uint8_t> CHANNELS = format0(R"(
    00 90 3C 64  00 91 40 64  00 99 24 64
    60 80 3C 00  00 81 40 00  00 89 24 00
    00 FF 2F 00
)");

const EditCase SELECTIONS[] = {
    {"channels", {"-channels", "1"}, CHANNELS, format0("00 90 3C 64  60 3C 00  00 FF 2F 00")},
    {"xchannels", {"-xchannels", "2,10"}, CHANNELS, format0("00 90 3C 64  60 3C 00  00 FF 2F 00")},
    {"nodrums",
     {"-nodrums"},
     CHANNELS,
     format0("00 90 3C 64  00 91 40 64  60 90 3C 00  00 91 40 00  00 FF 2F 00")},
    {"drums", {"-drums"}, CHANNELS, format0("00 99 24 64  60 24 00  00 FF 2F 00")},
    {"channelsthenx",
     {"-channels", "1-2", "-xchannels", "2"},
     CHANNELS,
     format0("00 90 3C 64  60 3C 00  00 FF 2F 00")},
    // Two channels sent to one play as one: every message of both on it.
    {"maptwotoone",
     {"-map", "2:1"},
     CHANNELS,
     format0("00 90 3C 64  00 40 64  00 99 24 64  60 90 3C 00  00 40 00  00 99 24 00  "
             "00 FF 2F 00")},
    {"mapswap",
     {"-map", "1:2,2:1"},
     CHANNELS,
     format0("00 91 3C 64  00 90 40 64  00 99 24 64  60 91 3C 00  00 90 40 00  00 99 24 00  "
             "00 FF 2F 00")},
    // The selection is by the input's channels, before the move.
    {"mapandselect",
     {"-map", "10:3", "-drums"},
     CHANNELS,
     format0("00 92 24 64  60 24 00  00 FF 2F 00")},
};

INSTANTIATE_TEST_SUITE_P(Channels, EditOutput, testing::ValuesIn(SELECTIONS), casename);

// A note and its key pressure on channel 1, a drum on channel 10.
const std::vector<uint8_t> TUNE = format0(R"(
    00 90 3C 64  00 99 24 64  00 A0 3C 20
    60 80 3C 00  00 89 24 00
    00 FF 2F 00
)");

const EditCase TRANSPOSES[] = {
    {"up",
     {"-transpose", "2"},
     TUNE,
     format0("00 90 3E 64  00 99 24 64  00 A0 3E 20  60 80 3E 00  00 89 24 00  00 FF 2F 00")},
    {"drumstoo",
     {"-transpose", "-2", "-transposedrums"},
     TUNE,
     format0("00 90 3A 64  00 99 22 64  00 A0 3A 20  60 80 3A 00  00 89 22 00  00 FF 2F 00")},
    // 60 + 70 is past 127: the note goes, note-on, key pressure and note-off.
    {"pastthetop",
     {"-transpose", "70"},
     TUNE,
     format0("00 99 24 64  60 24 00  00 FF 2F 00"),
     "warning: 1 note transposed outside 0..127 left out\n"},
    {"belowzero",
     {"-transpose", "-61"},
     TUNE,
     format0("00 99 24 64  60 24 00  00 FF 2F 00"),
     "warning: 1 note transposed outside 0..127 left out\n"},
};

INSTANTIATE_TEST_SUITE_P(Transpose, EditOutput, testing::ValuesIn(TRANSPOSES), casename);

// Velocities 100, 10 and 127, and a note-off of velocity 64, which keeps it; the two
// note-ons of velocity 0 after it are written under its status.
const std::vector<uint8_t> LOUDNESS = format0(R"(
    00 90 3C 64  00 3E 0A  00 40 7F
    60 80 3C 40  00 90 3E 00  00 40 00
    00 FF 2F 00
)");

std::vector<uint8_t> loudness(int a, int b, int c) {
    char body[160];
    snprintf(body, sizeof body,
             "00 90 3C %02X  00 3E %02X  00 40 %02X  60 80 3C 40  00 3E 00  00 40 00  "
             "00 FF 2F 00",
             a, b, c);
    return format0(body);
}

const EditCase VELOCITIES[] = {
    // 63.5 rounds to 64.
    {"half", {"-velocity", "0.5"}, LOUDNESS, loudness(50, 5, 64)},
    {"double", {"-velocity", "2"}, LOUDNESS, loudness(127, 20, 127)},
    {"up", {"-velocity", "+30"}, LOUDNESS, loudness(127, 40, 127)},
    // Never below 1, or the note-on would end a note.
    {"down", {"-velocity", "-20"}, LOUDNESS, loudness(80, 1, 107)},
    {"tiny", {"-velocity", "0.001"}, LOUDNESS, loudness(1, 1, 1)},
};

INSTANTIATE_TEST_SUITE_P(Velocity, EditOutput, testing::ValuesIn(VELOCITIES), casename);

const EditCase SPEEDS[] = {
    {"tempos",
     {"-speed", "2"},
     format0("00 FF 51 03 07 A1 20  60 FF 51 03 0F 42 40  60 90 3C 64  60 80 3C 00  00 FF 2F 00"),
     format0("00 FF 51 03 03 D0 90  60 FF 51 03 07 A1 20  60 90 3C 64  60 3C 00  00 FF 2F 00")},
    // 333333.3 rounds to 333333.
    {"fraction",
     {"-speed", "1.5"},
     format0("00 FF 51 03 07 A1 20  00 FF 2F 00"),
     format0("00 FF 51 03 05 16 15  00 FF 2F 00")},
    // Without a tempo at 0 the file plays at 500000 there: it gets that tempo, sped up.
    {"notempo",
     {"-speed", "2"},
     format0("60 90 3C 64  60 80 3C 00  00 FF 2F 00"),
     format0("00 FF 51 03 03 D0 90  60 90 3C 64  60 3C 00  00 FF 2F 00")},
    {"latertempo",
     {"-speed", "2"},
     format0("00 90 3C 64  60 FF 51 03 0F 42 40  00 80 3C 00  00 FF 2F 00"),
     format0("00 90 3C 64  00 FF 51 03 03 D0 90  60 FF 51 03 07 A1 20  00 80 3C 00  "
             "00 FF 2F 00")},
    // In the first track only, in format 1; in format 2 in every track.
    {"format1",
     {"-speed", "2"},
     format1({"00 FF 2F 00", PIANO}),
     format1({"00 FF 51 03 03 D0 90  00 FF 2F 00", PIANOOUT})},
    {"format2",
     {"-speed", "2"},
     smffile(2, 96, {"00 FF 2F 00", PIANO}),
     smffile(2, 96,
             {"00 FF 51 03 03 D0 90  00 FF 2F 00",
              "00 90 3C 64  00 FF 51 03 03 D0 90  60 80 3C 00  00 FF 2F 00"})},
};

INSTANTIATE_TEST_SUITE_P(Speed, EditOutput, testing::ValuesIn(SPEEDS), casename);

// 500000 up to 192, then 1000000.
const std::vector<uint8_t> TWOTEMPOS = format0(R"(
    00 FF 51 03 07 A1 20         // 0
    60 90 3C 64                  // 96: 0.5 s
    60 FF 51 03 0F 42 40         // 192: 1 s
    00 80 3C 00                  // 192
    60 90 3E 64                  // 288: 2 s
    60 80 3E 00                  // 384: 3 s
    00 FF 2F 00
)");

const EditCase TEMPOS[] = {
    // 60 beats a minute: 96 ticks a second.
    {"exact",
     {"-tempo", "60"},
     TWOTEMPOS,
     format0("00 FF 51 03 0F 42 40  30 90 3C 64  30 3C 00  60 3E 64  60 3E 00  00 FF 2F 00")},
    // 666667 microseconds a beat: each time is rounded from its exact value, 71.99996 to 72
    // and 431.9998 to 432, never from the last event's.
    {"rounded",
     {"-tempo", "90"},
     TWOTEMPOS,
     format0("00 FF 51 03 0A 2C 2B  48 90 3C 64  48 3C 00  81 10 3E 64  81 10 3E 00  "
             "00 FF 2F 00")},
    // At 750000 the ticks 1, 2 and 3 become 1.5, 3 and 4.5 at 500000: 2, 3 and 5, where
    // rounding each delta would give 2, 4 and 6.
    {"carried",
     {"-tempo", "120"},
     format0("00 FF 51 03 0B 71 B0  01 90 3C 64  01 90 3E 64  01 90 40 64  00 FF 2F 00"),
     format0("00 FF 51 03 07 A1 20  02 90 3C 64  01 3E 64  02 40 64  00 FF 2F 00")},
    // From the cut: 2 s is the new 0.
    {"withcut",
     {"-tempo", "60", "-from", "192"},
     TWOTEMPOS,
     format0("00 FF 51 03 0F 42 40  60 90 3E 64  60 3E 00  00 FF 2F 00")},
    // -speed makes the one tempo faster, the ticks staying where -tempo puts them.
    {"withspeed",
     {"-tempo", "60", "-speed", "2"},
     TWOTEMPOS,
     format0("00 FF 51 03 07 A1 20  30 90 3C 64  30 3C 00  60 3E 64  60 3E 00  00 FF 2F 00")},
};

INSTANTIATE_TEST_SUITE_P(Tempo, EditOutput, testing::ValuesIn(TEMPOS), casename);

// One event of every kind at 0, each with its -drop kind, and the end at 96.
struct KindLine {
    const char* kind;
    const char* bytes;
};
const KindLine KINDS[] = {
    {"meta", "00 FF 00 02 00 01"},  // sequence number
    {"text", "00 FF 01 01 61"},
    {"copyright", "00 FF 02 01 62"},
    {"trackname", "00 FF 03 01 63"},
    {"instrument", "00 FF 04 01 64"},
    {"lyric", "00 FF 05 01 65"},
    {"marker", "00 FF 06 01 66"},
    {"cuepoint", "00 FF 07 01 67"},
    {"text", "00 FF 0A 01 68"},  // a text type with no name
    {"tempo", "00 FF 51 03 07 A1 20"},
    {"timesig", "00 FF 58 04 04 02 18 08"},
    {"keysig", "00 FF 59 02 01 00"},
    {"meta", "00 FF 21 01 02"},            // port
    {"meta", "00 FF 7F 02 00 01"},         // sequencer-specific, not decoded
    {"sysex", "00 F0 05 7E 7F 09 01 F7"},  // General MIDI on
    {"sysex", "00 F0 03 43 12 F7"},
    {"sysex", "00 F7 02 F3 01"},  // an escape
    {"system", "00 F2 10 20"},
    {"system", "00 F8"},
    {"program", "00 C0 05"},
    {"control", "00 B0 07 64"},
    {"bend", "00 E0 00 40"},
    {"pressure", "00 D0 30"},
    {"pressure", "00 A0 3C 20"},
    {"note", "00 90 3C 64"},
    {"note", "00 80 3C 40"},
};

// The file of every line whose kind is not in dropped (a comma-separated list).
std::vector<uint8_t> kinds(const std::string& dropped) {
    std::string body;
    for (const KindLine& k : KINDS) {
        if (("," + dropped + ",").find("," + std::string(k.kind) + ",") == std::string::npos)
            body += std::string(k.bytes) + " ";
    }
    return format0(body + "60 FF 2F 00");
}

const EditCase DROPS[] = {
    {"none", {}, kinds(""), kinds("")},
    {"note", {"-drop", "note"}, kinds(""), kinds("note")},
    {"pressure", {"-drop", "pressure"}, kinds(""), kinds("pressure")},
    {"control", {"-drop", "control"}, kinds(""), kinds("control")},
    {"program", {"-drop", "program"}, kinds(""), kinds("program")},
    {"bend", {"-drop", "bend"}, kinds(""), kinds("bend")},
    {"sysex", {"-drop", "sysex"}, kinds(""), kinds("sysex")},
    {"system", {"-drop", "system"}, kinds(""), kinds("system")},
    {"text", {"-drop", "text"}, kinds(""), kinds("text")},
    {"copyright", {"-drop", "copyright"}, kinds(""), kinds("copyright")},
    {"trackname", {"-drop", "trackname"}, kinds(""), kinds("trackname")},
    {"instrument", {"-drop", "instrument"}, kinds(""), kinds("instrument")},
    {"lyric", {"-drop", "lyric"}, kinds(""), kinds("lyric")},
    {"marker", {"-drop", "marker"}, kinds(""), kinds("marker")},
    {"cuepoint", {"-drop", "cuepoint"}, kinds(""), kinds("cuepoint")},
    {"tempo", {"-drop", "tempo"}, kinds(""), kinds("tempo")},
    {"timesig", {"-drop", "timesig"}, kinds(""), kinds("timesig")},
    {"keysig", {"-drop", "keysig"}, kinds(""), kinds("keysig")},
    {"meta", {"-drop", "meta"}, kinds(""), kinds("meta")},
    {"several",
     {"-drop", "bend,pressure,control,program,sysex,text,lyric,marker"},
     kinds(""),
     kinds("bend,pressure,control,program,sysex,text,lyric,marker")},
};

INSTANTIATE_TEST_SUITE_P(Drop, EditOutput, testing::ValuesIn(DROPS), casename);

}  // namespace
