// editseq run as a program: its output byte for byte, one table per option, the options
// together, the values it refuses, damaged inputs, and its runs over standard input and a
// folder. The rules of its command line it shares with the other tools are in cli_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // A cut ends every note at the range's end, one the input never ends too.
    {"hangingnote",
     {"-from", "0"},
     format0("00 90 3C 64  60 FF 2F 00"),
     format0("00 90 3C 64  60 3C 00  00 FF 2F 00")},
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
    // The bank before the program it selects from, whatever order the input set them in.
    {"bankandprogram",
     {"-from", "96"},
     format0(R"(
        00 C0 05  00 B0 07 64  00 B0 20 02  00 B0 00 01     // program, volume, bank
        60 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 B0 00 01  00 B0 20 02  00 C0 05  00 B0 07 64
        00 90 3C 64  60 3C 00  00 FF 2F 00
     )")},
    // A reset of all controllers forgets the modulation and the bend, not the volume.
    {"resetallcontrollers",
     {"-from", "48"},
     format0(R"(
        00 B0 01 40  00 B0 07 64  00 E0 00 50     // modulation, volume, bend
        10 B0 79 00                               // 16: reset all controllers
        10 B0 01 20                               // 32: modulation again
        10 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0("00 B0 01 20  00 B0 07 64  00 90 3C 64  60 3C 00  00 FF 2F 00")},
    // A non-registered parameter selected after the bend range is selected again after it.
    {"nrpnselected",
     {"-from", "96"},
     format0(R"(
        00 B0 63 01  00 B0 62 08                  // parameter 1/8, non-registered
        00 B0 65 00  00 B0 64 00  00 B0 06 02     // bend range 2
        00 B0 63 01  00 B0 62 08                  // 1/8 again
        60 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0(R"(
        00 B0 65 00  00 B0 64 00  00 B0 06 02  00 B0 63 01  00 B0 62 08
        00 90 3C 64  60 3C 00  00 FF 2F 00
     )")},
    {"keysigandport",
     {"-from", "48"},
     format0(R"(
        00 FF 59 02 FE 01  00 FF 21 01 03  10 FF 59 02 02 00
        20 90 3C 64  60 80 3C 00  00 FF 2F 00
     )"),
     format0("00 FF 59 02 02 00  00 FF 21 01 03  00 90 3C 64  60 3C 00  00 FF 2F 00")},
    // A kind that -drop leaves out is not given at the cut either.
    {"dropbeforecut",
     {"-from", "48", "-drop", "control"},
     format0("00 B0 07 64  00 C0 05  30 90 3C 64  60 80 3C 00  00 FF 2F 00"),
     format0("00 C0 05  00 90 3C 64  60 3C 00  00 FF 2F 00")},
    // Two notes of one pitch sound at -from: both are struck again, with the last velocity,
    // and each note-off ends one, as in the input.
    {"overlappingatfrom",
     {"-from", "96"},
     format0("00 90 3C 64  30 90 3C 50  60 80 3C 00  30 80 3C 00  00 FF 2F 00"),
     format0("00 90 3C 50  00 3C 50  30 3C 00  30 3C 00  00 FF 2F 00")},
    // One of two ends at -from itself: the other is struck again.
    {"overlappingendsatfrom",
     {"-from", "96"},
     format0("00 90 3C 64  30 90 3C 50  30 80 3C 00  60 80 3C 00  00 FF 2F 00"),
     format0("00 90 3C 50  60 3C 00  00 FF 2F 00")},
    // Two of one pitch still sound at -to: each gets its note-off.
    {"overlappingatto",
     {"-to", "96"},
     format0("00 90 3C 64  30 90 3C 50  60 80 3C 00  00 FF 2F 00"),
     format0("00 90 3C 64  30 3C 50  30 3C 00  00 3C 00  00 FF 2F 00")},
    // SMPTE frames: 25 of 40 ticks a second, so 0.5 s is 500; 29 is 30000/1001 frames, here
    // of 30 ticks, so 1 s is 899.1, and the cut is at 900.
    {"smpteseconds",
     {"-from", "0.5s"},
     smffile(0, 0xE728, {"00 90 3C 64  87 68 80 3C 00  00 FF 2F 00"}),
     smffile(0, 0xE728, {"00 90 3C 64  83 74 3C 00  00 FF 2F 00"})},
    {"smpte2997",
     {"-from", "1s"},
     smffile(0, 0xE31E, {"00 90 3C 64  8E 08 80 3C 00  00 FF 2F 00"}),
     smffile(0, 0xE31E, {"00 90 3C 64  87 04 3C 00  00 FF 2F 00"})},
};

INSTANTIATE_TEST_SUITE_P(Cut, EditOutput, testing::ValuesIn(CUTS), casename);

// 960000 microseconds a quarter at 96 ticks: a tick is 10 ms. 62 begins at 1.000 s, 60 ends
// at 1.010 s.
const std::vector<uint8_t> TENMS = format0(R"(
    00 FF 51 03 0E A6 00         // 0: 960000
    00 C0 05                     // 0: program 5
    00 90 3C 64                  // 0: 60
    64 90 3E 50                  // 100: 62
    01 80 3C 00                  // 101: 60 ends
    09 80 3E 00                  // 110
    0A 90 40 64                  // 120: 64
    14 80 40 00                  // 140
    00 FF 2F 00
)");

// 480000 up to 100 (0.5 s), then 960000: 0.604 s is 0.4 of a tick before 111.
const char* const TWOSPEEDS = R"(
    00 FF 51 03 07 53 00         // 0: 480000, 5 ms a tick
    64 FF 51 03 0E A6 00         // 100: 960000
    05 90 3C 64                  // 105
    0A 80 3C 00                  // 115
    05 90 3E 64                  // 120
    0A 80 3E 00                  // 130
    00 FF 2F 00
)";

// A cut in seconds between two ticks: -from is the next tick, and the output's first tick
// lasts from the second to it, a tempo of that many microseconds times the division; the
// tempo in force follows at 1, where every event of -from comes. The notes that sound at the
// second are struck at 0, one that ends at -from's tick too.
const EditCase EXACTCUTS[] = {
    // 1.0025 s is 100.25 ticks: -from is 101, 7.5 ms later, a tempo of 720000; -to 1.2425 s
    // is 125, 25 in the output.
    {"betweenticks", {"-from", "1.0025s", "-to", "1.2425s"}, TENMS, format0(R"(
        00 FF 51 03 0A FC 80         // 0: 720000
        00 C0 05
        00 90 3C 64                  // 0: 60 and 62 struck again
        00 3E 50
        01 FF 51 03 0E A6 00         // 1: the tempo in force
        00 80 3C 00                  // 1: 60 ends at 101
        09 3E 00                     // 10: 110
        0A 90 40 64                  // 20: 120
        05 40 00                     // 25: ended at -to
        00 FF 2F 00
     )")},
    // 7.4996 ms, 719961.6 units, rounds to 719962.
    {"nearestunit", {"-from", "1.0025004s", "-to", "1.2425s"}, TENMS, format0(R"(
        00 FF 51 03 0A FC 5A  00 C0 05  00 90 3C 64  00 3E 50  01 FF 51 03 0E A6 00
        00 80 3C 00  09 3E 00  0A 90 40 64  05 40 00  00 FF 2F 00
     )")},
    // 1.01 s is tick 101 itself: no extra tick, and 60, which ends there, is not struck.
    {"ontick", {"-from", "1.01s"}, TENMS, format0(R"(
        00 FF 51 03 0E A6 00  00 C0 05
        00 90 3E 50                  // 0: 62 struck again
        09 3E 00  0A 40 64  14 40 00  00 FF 2F 00
     )")},
    // The lateness is in the tempo of the tick before -from: 6 ms, 576000; 960000 follows.
    {"undertempochange", {"-from", "0.604s"}, format0(TWOSPEEDS), format0(R"(
        00 FF 51 03 08 CA 00         // 0: 576000
        00 90 3C 64                  // 0: 60 struck again
        01 FF 51 03 0E A6 00         // 1
        04 80 3C 00                  // 5: 115
        05 90 3E 64  0A 3E 00        // 10 and 20
        00 FF 2F 00
     )")},
    // Format 1: the tempos in the first track, which ends at 1 with them; the other shifted
    // alike.
    {"format1",
     {"-from", "1.0025s"},
     format1({"00 FF 51 03 0E A6 00  00 FF 58 04 04 02 18 08  00 FF 2F 00",
              R"(
        00 C0 05
        32 90 3C 64                  // 50
        33 90 3E 64                  // 101
        0A 80 3E 00                  // 111
        27 80 3C 00                  // 150
        00 FF 2F 00
     )"}),
     format1({"00 FF 51 03 0A FC 80  00 FF 58 04 04 02 18 08  01 FF 51 03 0E A6 00  00 FF 2F 00",
              R"(
        00 C0 05
        00 90 3C 64                  // 0: 60 struck again
        01 3E 64                     // 1: 101
        0A 3E 00                     // 11
        27 3C 00                     // 50
        00 FF 2F 00
     )"})},
    // Without the first track the output has no tempo map to make a tick longer: the cut is
    // at 101, as in ticks.
    {"format1withoutfirst",
     {"-from", "1.0025s", "-xtracks", "1"},
     format1({"00 FF 51 03 0E A6 00  00 FF 2F 00",
              "00 C0 05  32 90 3C 64  33 90 3E 64  0A 80 3E 00  27 80 3C 00  00 FF 2F 00"}),
     format1({"00 C0 05  00 90 3E 64  00 3C 64  0A 3E 00  27 3C 00  00 FF 2F 00"})},
    // Format 2: each track its own tick and lateness; at 500000 0.604 s is 115.968 ticks,
    // 116 is 16000 units late.
    {"format2",
     {"-from", "0.604s"},
     smffile(2, 96, {TWOSPEEDS, "00 FF 51 03 07 A1 20  00 90 3C 64  81 00 80 3C 00  00 FF 2F 00"}),
     smffile(2, 96,
             {"00 FF 51 03 08 CA 00  00 90 3C 64  01 FF 51 03 0E A6 00  04 80 3C 00  "
              "05 90 3E 64  0A 3E 00  00 FF 2F 00",
              "00 FF 51 03 00 3E 80  00 90 3C 64  01 FF 51 03 07 A1 20  0C 80 3C 00  "
              "00 FF 2F 00"})},  // 128 is 13
    // Not struck again: their note-offs go too; the first tick stays.
    {"nochase", {"-from", "1.0025s", "-nochase"}, TENMS, format0(R"(
        00 FF 51 03 0A FC 80  00 C0 05  01 FF 51 03 0E A6 00
        13 90 40 64  14 40 00  00 FF 2F 00   // 20 and 40
     )")},
    // Both tempos twice as fast.
    {"speed", {"-from", "1.0025s", "-speed", "2"}, TENMS, format0(R"(
        00 FF 51 03 05 7E 40         // 360000
        00 C0 05  00 90 3C 64  00 3E 50
        01 FF 51 03 07 53 00         // 480000
        00 80 3C 00  09 3E 00  0A 90 40 64  14 40 00  00 FF 2F 00
     )")},
    // -tempo times each event from the second: at 62.5 beats a minute a tick is 10 ms again,
    // and 101 comes 0.75 of a tick after 0, rounded to 1; 110 at 9.75, 10.
    {"tempo", {"-from", "1.0025s", "-to", "1.2425s", "-tempo", "62.5"}, TENMS, format0(R"(
        00 FF 51 03 0E A6 00  00 C0 05  00 90 3C 64  00 3E 50
        01 3C 00  09 3E 00  0A 40 64  05 40 00  00 FF 2F 00
     )")},
    // Past the last event: the state and the tempos, and the track ends at 1.
    {"emptyrange",
     {"-from", "5.0025s", "-to", "6s"},
     TENMS,
     format0("00 FF 51 03 0A FC 80  00 C0 05  01 FF 51 03 0E A6 00  00 FF 2F 00")},
    // Without tempo events there is no tick to make longer.
    {"droptempo",
     {"-from", "1.0025s", "-drop", "tempo"},
     TENMS,
     format0("00 C0 05  00 90 3E 50  09 3E 00  0A 40 64  14 40 00  00 FF 2F 00")},
};

INSTANTIATE_TEST_SUITE_P(Seconds, EditOutput, testing::ValuesIn(EXACTCUTS), casename);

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
    // No track at all: a header of none.
    {"none", {"-xtracks", "1-3"}, format1({CONDUCTOR, PIANO, BASS}), mthd(1, 0)},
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

// The options together, in one pass: 1 s and 3 s are 192 and 576 under the conductor's
// 500000; the drum track is not kept, nor the drums of track 2; its channel 1 goes to 3, its
// notes up 2 and louder by 10; the tempo is twice as fast.
const EditCase COMBINED[] = {
    {"all",
     {"-from", "1s", "-to", "3s", "-tracks", "2", "-nodrums", "-map", "1:3", "-transpose", "2",
      "-velocity", "+10", "-speed", "2"},
     format1({"00 FF 51 03 07 A1 20  00 FF 58 04 04 02 18 08  00 FF 2F 00",
              R"(
        00 B0 07 64                  // 0: volume 100
        00 99 24 64                  // 0: a drum
        00 90 3C 50                  // 0: 60, velocity 80
        60 89 24 00                  // 96
        81 10 80 3C 00               // 240
        00 90 3E 50                  // 240: 62
        83 30 80 3E 00               // 672, after -to
        00 FF 2F 00
     )",
              "00 99 24 64  60 89 24 00  00 FF 2F 00"}),
     format1({"00 FF 51 03 03 D0 90  00 FF 58 04 04 02 18 08  00 FF 2F 00",
              R"(
        00 B2 07 64                  // the state at 192, on channel 3
        00 92 3E 5A                  // 62 struck again, velocity 90
        30 3E 00                     // 48
        00 40 5A                     // 48: 64
        82 50 40 00                  // 384: ended at -to
        00 FF 2F 00
     )"})},
};

INSTANTIATE_TEST_SUITE_P(Combined, EditOutput, testing::ValuesIn(COMBINED), casename);

// The inputs of the refusals, each in the folder of every case.
const struct {
    const char* name;
    std::vector<uint8_t> bytes;
} INPUTS[] = {
    {"in.mid",
     format1({"00 FF 51 03 07 A1 20  00 FF 58 04 04 02 18 08  00 FF 2F 00", PIANO, BASS})},
    {"smpte.mid", smffile(0, 0xE728, {PIANO})},  // 25 frames of 40 ticks a second
    {"zero.mid", smffile(0, 0, {PIANO})},
    {"format2.mid",
     smffile(2, 96, {PIANO, BASS, "00 FF 58 04 03 02 18 08  00 FF 2F 00"})},  // 3/4 in track 3
    {"empty.mid", mthd(1, 0)},
};

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The values the options refuse, before any file is looked at (the first group) or once the
// header of the input is read, and the inputs the tool refuses; nothing is written.
const RefusalCase REFUSALS[] = {
    {"time",
     {"-from", "1:x", "in.mid"},
     "option -from 1:x: not a time in ticks (1920), bars:beats (5:2.5) or seconds (12.5s, "
     "1:02.5s)\n"},
    {"timesign",
     {"-from", "-5", "in.mid"},
     "option -from -5: not a time in ticks (1920), bars:beats (5:2.5) or seconds (12.5s, "
     "1:02.5s)\n"},
    {"timepoint",
     {"-to", "1.s", "in.mid"},
     "option -to 1.s: not a time in ticks (1920), bars:beats (5:2.5) or seconds (12.5s, "
     "1:02.5s)\n"},
    {"timefraction",
     {"-to", "1.0123456789s", "in.mid"},
     "option -to 1.0123456789s: not a time in ticks (1920), bars:beats (5:2.5) or seconds "
     "(12.5s, 1:02.5s)\n"},
    {"tobeforefrom",
     {"-from", "20s", "-to", "10s", "in.mid"},
     "option -to 10s: not after -from 20s\n"},
    {"toatfrom",
     {"-from", "2:1", "-to", "2:1.0", "in.mid"},
     "option -to 2:1.0: not after -from 2:1\n"},
    {"toatstart", {"-to", "0", "in.mid"}, "option -to 0: not after the start\n"},
    {"barzero", {"-from", "0:1", "in.mid"}, "option -from 0:1: bars count from 1\n"},
    {"beatbelowone", {"-from", "3:0.5", "in.mid"}, "option -from 3:0.5: beats count from 1\n"},
    {"seconds60",
     {"-from", "1:75s", "in.mid"},
     "option -from 1:75s: the seconds after the minutes are 60 or more\n"},
    {"channel17",
     {"-channels", "1,17", "in.mid"},
     "option -channels 1,17: channel 17 is not 1 to 16\n"},
    {"channel0", {"-xchannels", "0", "in.mid"}, "option -xchannels 0: channel 0 is not 1 to 16\n"},
    {"channellist",
     {"-xchannels", "1,,2", "in.mid"},
     "option -xchannels 1,,2: not a list of channels such as 1,3-5\n"},
    {"track0", {"-tracks", "0", "in.mid"}, "option -tracks 0: tracks count from 1\n"},
    {"trackrange",
     {"-tracks", "3-1", "in.mid"},
     "option -tracks 3-1: not a list of tracks such as 1,3-5\n"},
    {"trackbeyondheaders",
     {"-xtracks", "70000", "in.mid"},
     "option -xtracks 70000: a file holds at most 65535 tracks\n"},
    {"mapchannel", {"-map", "2:17", "in.mid"}, "option -map 2:17: channel 17 is not 1 to 16\n"},
    {"maptwice", {"-map", "2:5,2:6", "in.mid"}, "option -map 2:5,2:6: channel 2 is moved twice\n"},
    {"maplist",
     {"-map", "2-5", "in.mid"},
     "option -map 2-5: not a list of channel moves such as 2:5,3:4\n"},
    {"transpose",
     {"-transpose", "128", "in.mid"},
     "option -transpose 128: not a number of semitones from -127 to 127\n"},
    {"transposesign",
     {"-transpose", "+", "in.mid"},
     "option -transpose +: not a number of semitones from -127 to 127\n"},
    {"velocityzero", {"-velocity", "0", "in.mid"}, "option -velocity 0: not a factor above 0\n"},
    {"velocity",
     {"-velocity", "+127", "in.mid"},
     "option -velocity +127: not a factor (0.8) or a shift (+10, -10) of velocities\n"},
    {"speedzero", {"-speed", "0", "in.mid"}, "option -speed 0: not a factor above 0\n"},
    {"speednegative", {"-speed", "-1", "in.mid"}, "option -speed -1: not a factor above 0\n"},
    {"tempolow",
     {"-tempo", "3.9", "in.mid"},
     "option -tempo 3.9: not a tempo from 4 to 60000000 beats per minute\n"},
    {"tempohigh",
     {"-tempo", "60000001", "in.mid"},
     "option -tempo 60000001: not a tempo from 4 to 60000000 beats per minute\n"},
    {"dropkind",
     {"-drop", "bend,x", "in.mid"},
     "option -drop bend,x: 'x' is not a kind of event: note, pressure, control, program, bend, "
     "sysex, system, text, copyright, trackname, instrument, lyric, marker, cuepoint, tempo, "
     "timesig, keysig, meta\n"},
    // Once the header is read.
    {"trackbeyond", {"-tracks", "5", "in.mid"}, "option -tracks 5: the file has 3 tracks\n"},
    {"xtrackbeyond", {"-xtracks", "2,4", "in.mid"}, "option -xtracks 2,4: the file has 3 tracks\n"},
    {"smptetempo",
     {"-tempo", "120", "smpte.mid"},
     "option -tempo 120: the file counts time in SMPTE frames, not in beats\n"},
    {"smptespeed",
     {"-speed", "2", "smpte.mid"},
     "option -speed 2: the file counts time in SMPTE frames, not in beats\n"},
    {"smptebars",
     {"-from", "2:1", "smpte.mid"},
     "option -from 2:1: the file counts time in SMPTE frames, not in bars\n"},
    {"nolength",
     {"-to", "1s", "zero.mid"},
     "option -to 1s: the file's division gives its ticks no length\n"},
    {"beatpastbar", {"-from", "1:5", "in.mid"}, "option -from 1:5: bar 1 has 4 beats\n"},
    // Bar 3 is at 4 s.
    {"mixedkinds", {"-from", "3:1", "-to", "2s", "in.mid"}, "option -to 2s: not after -from 3:1\n"},
    {"trackbeats",
     {"-from", "1:4.5", "format2.mid"},
     "option -from 1:4.5: bar 1 has 3 beats in track 3\n"},
    {"notracks", {"empty.mid"}, "This file has no tracks.\n"},
};

class EditRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(EditRefusal, WritesNothing) {
    const RefusalCase& c = GetParam();
    std::string dir = scratchdir();
    for (const auto& in : INPUTS)
        writefile(dir + in.name, in.bytes);
    ProgramRun r = runprogram(EDITSEQ_PATH, c.args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(leftovers(dir, inputnames(INPUTS)), std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditRefusal, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// A damaged input: the output holds what was read, then the faults as the merging tools
// report them.
struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    const char* err;  // after "writing out.mid"
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Track 2's F1 stands at byte 46, at tick 96; its chunk ends where track 3 begins.
const std::vector<uint8_t> BADCOMMAND =
    format1({CONDUCTOR, "00 91 40 64  60 F1 00", "00 92 43 64  60 82 43 00  00 FF 2F 00"});

const FaultCase FAULTS[] = {
    // The track ends at its fault; the next one is read from its chunk's end.
    {"readerror",
     {},
     BADCOMMAND,
     format1({CONDUCTOR, "00 91 40 64  60 FF 2F 00", "00 92 43 64  60 43 00  00 FF 2F 00"}),
     "in.mid: unexpected command byte F1 in track 2 at byte 46\n"
     "in.mid: 2 of 3 tracks whole, track 2 read to tick 96\n"},
    // With a cut, the note that sounds where the track was read to is ended.
    {"readerrorcut",
     {"-to", "48"},
     BADCOMMAND,
     format1(
         {CONDUCTOR, "00 91 40 64  30 40 00  00 FF 2F 00", "00 92 43 64  30 43 00  00 FF 2F 00"}),
     "in.mid: unexpected command byte F1 in track 2 at byte 46\n"
     "in.mid: 2 of 3 tracks whole, track 2 read to tick 96\n"},
    // The input ends inside track 2's note-off at 96, whose chunk runs past it: track 3
    // cannot be there.
    {"cut",
     {},
     concat({mthd(1, 3), mtrk(hexbytes(CONDUCTOR)), mtrk(hexbytes("00 91 40 64  60 81"), 8)}),
     format1({CONDUCTOR, "00 91 40 64  60 FF 2F 00"}),
     "in.mid: unexpected end of file in track 2 at byte 46\n"
     "in.mid: 1 of 3 tracks whole, track 2 read to tick 96, track 3 missing\n"},
};

class EditFault : public testing::TestWithParam<FaultCase> {};

TEST_P(EditFault, KeepsWhatWasRead) {
    const FaultCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "in.mid", c.input);
    std::vector<std::string> args = c.args;
    for (const char* a : {"-q", "in.mid"})
        args.push_back(a);
    ProgramRun r = runprogram(EDITSEQ_PATH, args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("writing out.mid\n") + c.err);
    EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(c.output));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditFault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// Any track count a header holds: n tracks of format 1, track i (from 1) with one note of
// channel i % 16 and key i % 128 from tick i % 5 to 96 ticks later, then its end; but track
// 3000, which meets F1 in place of its note-off. fault is where that F1 stands.
std::vector<uint8_t> manytracks(int n, size_t& fault) {
    std::vector<uint8_t> input = mthd(1, n);
    for (int i = 1; i <= n; i++) {
        const uint8_t key = (uint8_t)(i % 128);
        std::vector<uint8_t> events = {(uint8_t)(i % 5), (uint8_t)(0x90 | i % 16), key, 0x40, 0x60};
        if (i == 3000) {
            fault = input.size() + 8 + events.size();
            events.push_back(0xF1);
        } else {
            events.insert(events.end(),
                          {(uint8_t)(0x80 | i % 16), key, 0x00, 0x00, 0xFF, 0x2F, 0x00});
        }
        std::vector<uint8_t> track = mtrk(events);
        input.insert(input.end(), track.begin(), track.end());
    }
    return input;
}

// -from 2 -to 50 -transpose 2 on every track: a note that begins before tick 2 is struck
// again at 0, every note ends at -to (48) and every track there; channel 10 keeps its keys.
// A key pushed past 127 leaves its track with its end alone; it is counted when its note
// begins inside the range: 19 tracks of key 126 and 19 of key 127 at 4096 tracks, 307 and
// 307 at 65535 (every such track is on channel 15 or 16). Track 3000 ends at its fault, read
// to tick 96, past -to, so its output is as any other's.
TEST(EditTrackCount, ManyTracksAreCutAndTransposed) {
    for (auto [n, lost] : {std::pair<int, int>{4096, 38}, {65535, 614}}) {
        SCOPED_TRACE(n);
        size_t fault = 0;
        std::string dir = scratchdir();
        writefile(dir + "in.mid", manytracks(n, fault));
        std::vector<uint8_t> output = mthd(1, n);
        for (int i = 1; i <= n; i++) {
            const int channel = i % 16, key = i % 128 + (channel == 9 ? 0 : 2), t = i % 5;
            std::vector<uint8_t> events = {0x30};  // the end alone, at 48
            if (key <= 127) {
                const uint8_t at = (uint8_t)(t < 2 ? 0 : t - 2), on = (uint8_t)(0x90 | channel);
                const uint8_t k = (uint8_t)key;
                events = {at, on, k, 0x40, (uint8_t)(48 - at), k, 0x00, 0x00};
            }
            events.insert(events.end(), {0xFF, 0x2F, 0x00});
            std::vector<uint8_t> track = mtrk(events);
            output.insert(output.end(), track.begin(), track.end());
        }
        ProgramRun r = runprogram(
            EDITSEQ_PATH, {"-q", "-from", "2", "-to", "50", "-transpose", "2", "in.mid"}, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "writing out.mid\nwarning: " + std::to_string(lost) +
                             " notes transposed outside 0..127 left out\n"
                             "in.mid: unexpected command byte F1 in track 3000 at byte " +
                             std::to_string(fault) + "\nin.mid: " + std::to_string(n - 1) + " of " +
                             std::to_string(n) + " tracks whole, track 3000 read to tick 96\n");
        EXPECT_EQ(readfile(dir + "out.mid"), output);
    }
}

// Tracks picked by numbers past 255: 1 (the first of format 1), 4094 and 4096. Track 4094,
// key 126 on channel 15, loses its note; the damaged track 3000 is passed over unread.
TEST(EditTrackCount, TracksPastTheFirstHundredsArePicked) {
    size_t fault = 0;
    std::string dir = scratchdir();
    writefile(dir + "in.mid", manytracks(4096, fault));
    ProgramRun r = runprogram(EDITSEQ_PATH,
                              {"-q", "-xtracks", "2-4093,4095", "-transpose", "2", "in.mid"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out.mid\nwarning: 1 note transposed outside 0..127 left out\n");
    const std::vector<uint8_t> output = smffile(1, 96,
                                                {
                                                    "01 91 03 40  60 03 00  00 FF 2F 00",
                                                    "64 FF 2F 00",  // its end at 100
                                                    "01 90 02 40  60 02 00  00 FF 2F 00",
                                                });
    EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(output));
}

// Standard input to standard output, through a pipe each way.
TEST(EditRun, PipeToPipe) {
    std::string dir = scratchdir();
    ProgramInput in;
    in.kind = ProgramInput::FROMPIPE;
    in.bytes = TUNE;
    ProgramRun r = runprogram(EDITSEQ_PATH, {"-q", "-transpose", "2", "-o", "-", "-"}, dir, in);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "writing -\n");
    EXPECT_EQ(hexstring(std::vector<uint8_t>(r.out.begin(), r.out.end())),
              hexstring(TRANSPOSES[0].output));
}

// A folder of outputs: an input that cannot take an option is refused under its name, and
// the next one is edited.
TEST(EditRun, Folder) {
    std::string dir = scratchdir();
    writefile(dir + "a.mid", format0(PIANO));
    writefile(dir + "b.mid", format1({CONDUCTOR, PIANO, BASS}));
    mkdir((dir + "out").c_str(), 0755);
    ProgramRun r =
        runprogram(EDITSEQ_PATH, {"-q", "-tracks", "3", "-d", "out", "a.mid", "b.mid"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "a.mid: option -tracks 3: the file has 1 track\n"
              "b.mid: writing out/b.mid\n");
    EXPECT_EQ(listfolder(dir + "out"), std::vector<std::string>{"b.mid"});
    EXPECT_EQ(hexstring(readfile(dir + "out/b.mid")), hexstring(format1({CONDUCTOR, BASSOUT})));
}

// -h is --help, as the usage text says, and the progress shows without -q.
TEST(EditRun, ShortHelpAndProgress) {
    ProgramRun help = runprogram(EDITSEQ_PATH, {"-h", "missing.mid"}, scratchdir());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
              "editseq cuts a time range of midi sequences and edits their tracks, channels, "
              "notes and tempo");
    std::string dir = scratchdir();
    writefile(dir + "in.mid", TUNE);
    ProgramRun r = runprogram(EDITSEQ_PATH, {"in.mid"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.substr(0, 16), "writing out.mid\n");
    EXPECT_EQ(r.err.substr(r.err.size() - 5), "100%\r");
}

}  // namespace
