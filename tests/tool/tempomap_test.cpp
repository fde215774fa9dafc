// splitseq -tempomap run as a program on hand-made format-1 inputs: track 1, the conductor,
// is split as a format-2 track is, and every later track gets the conductor's tempo and
// time-signature events at their times, before its own events of the same time and no
// later than its own end. Every output file is compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

// One input, its tracks as chunk bodies, and each output file in track order, each the
// events after the tool's own tempo (splitout()).
struct MapCase {
    const char* name;
    std::vector<std::string> tracks;
    std::vector<std::vector<uint8_t>> outputs;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// Runs splitseq with args on in.mid, then compares everything it wrote.
void expectsplit(const std::vector<std::string>& args,
                 const std::vector<std::vector<uint8_t>>& outputs, const ProgramInput& input = {}) {
    ProgramRun r = runprogram(SPLITSEQ_PATH, args, scratchdir(), input);
    std::string writing;
    for (size_t i = 0; i < outputs.size(); i++)
        writing += "writing out" + std::to_string(i + 1) + ".mid\n";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, writing);
    for (size_t i = 0; i < outputs.size(); i++) {
        std::string name = "out" + std::to_string(i + 1) + ".mid";
        EXPECT_EQ(hexstring(readfile(scratchpath(name))), hexstring(outputs[i])) << name;
    }
    EXPECT_EQ(leftovers(scratchdir(), {"in.mid"}).size(), outputs.size());
}

class TempoMapSplit : public testing::TestWithParam<MapCase> {};

TEST_P(TempoMapSplit, MergesTheConductorIntoEveryLaterTrack) {
    const MapCase& c = GetParam();
    writefile(scratchpath("in.mid"), smffile(1, 96, c.tracks));
    expectsplit({"-q", "-tempomap", "in.mid"}, c.outputs);
}

// The conductor of the first case: 3/4 and 600000 at 0, 400000 at 288, 750000 at 576.
const std::string CONDUCTOR =
    "00 FF 58 04 03 02 18 08   // 3/4\n"
    "00 FF 51 03 09 27 C0      // 600000\n"
    "82 20 FF 51 03 06 1A 80   // 400000 at 288\n"
    "82 20 FF 51 03 0B 71 B0   // 750000 at 576\n"
    "00 FF 2F 00\n";
const std::vector<uint8_t> CONDUCTOROUT = splitout(
    "00 FF 58 04 03 02 18 08\n"
    "00 FF 51 03 09 27 C0\n"
    "82 20 FF 51 03 06 1A 80\n"
    "82 20 FF 51 03 0B 71 B0\n"
    "00 FF 2F 00");
const std::string SHORTTRACK =
    "00 C0 00      // program at 0\n"
    "00 90 3C 64   // note on at 0\n"
    "83 00 3C 00   // note off at 384, by running status\n"
    "00 FF 2F 00\n";
const std::string LONGTRACK =
    "00 B1 07 64      // volume at 0\n"
    "87 40 91 40 50   // note on at 960\n"
    "60 40 00         // note off at 1056, by running status\n"
    "00 FF 2F 00\n";

const MapCase mapcases[] = {
    {"twotempochangesandatimesignature",
     {CONDUCTOR, SHORTTRACK, LONGTRACK},
     {CONDUCTOROUT,
      splitout("00 FF 58 04 03 02 18 08   // the conductor's at 0, in its order\n"
               "00 FF 51 03 09 27 C0\n"
               "00 C0 00\n"
               "00 90 3C 64\n"
               "82 20 FF 51 03 06 1A 80   // 400000 at 288; 750000 at 576 is past the end\n"
               "60 80 3C 00               // after a meta the status is written again\n"
               "00 FF 2F 00               // at 384, as in the track"),
      splitout("00 FF 58 04 03 02 18 08\n"
               "00 FF 51 03 09 27 C0\n"
               "00 B1 07 64\n"
               "82 20 FF 51 03 06 1A 80   // at 288\n"
               "82 20 FF 51 03 0B 71 B0   // at 576\n"
               "83 00 91 40 50            // still at 960\n"
               "60 40 00\n"
               "00 FF 2F 00")}},
    {"sametickconductorfirst",
     {"00 FF 51 03 0F 42 40      // 1000000 at 0\n"
      "60 FF 58 04 06 03 18 08   // 6/8 at 96\n"
      "00 FF 51 03 0B 71 B0      // 750000 at 96\n"
      "00 FF 2F 00\n",
      "00 90 3C 64   // at 0\n"
      "60 80 3C 40   // at 96\n"
      "00 90 3E 64   // at 96\n"
      "60 3E 00      // at 192\n"
      "00 FF 2F 00\n"},
     {splitout("00 FF 51 03 0F 42 40\n"
               "60 FF 58 04 06 03 18 08\n"
               "00 FF 51 03 0B 71 B0\n"
               "00 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40      // before the track's event at 0\n"
               "00 90 3C 64\n"
               "60 FF 58 04 06 03 18 08   // both before the track's events at 96\n"
               "00 FF 51 03 0B 71 B0\n"
               "00 80 3C 40\n"
               "00 90 3E 64\n"
               "60 3E 00\n"
               "00 FF 2F 00")}},
    // Track 2 ends at 192 on its last note, track 3 at 480 on its end of track alone.
    {"conductorafterthetrackend",
     {"00 FF 51 03 0F 42 40         // 1000000 at 0\n"
      "81 40 FF 58 04 02 02 18 08   // 2/4 at 192\n"
      "01 FF 51 03 0B 71 B0         // 750000 at 193\n"
      "82 33 FF 51 03 07 A1 20      // 500000 at 500\n"
      "00 FF 2F 00\n",
      "00 90 3C 64  81 40 3C 00  00 FF 2F 00\n", "83 60 FF 2F 00\n"},
     {splitout("00 FF 51 03 0F 42 40\n"
               "81 40 FF 58 04 02 02 18 08\n"
               "01 FF 51 03 0B 71 B0\n"
               "82 33 FF 51 03 07 A1 20\n"
               "00 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40\n"
               "00 90 3C 64\n"
               "81 40 FF 58 04 02 02 18 08   // at the track's end, so still in\n"
               "00 80 3C 00\n"
               "00 FF 2F 00                  // 193 and 500 are later"),
      splitout("00 FF 51 03 0F 42 40\n"
               "81 40 FF 58 04 02 02 18 08\n"
               "01 FF 51 03 0B 71 B0\n"
               "82 1F FF 2F 00               // 480 still; 500 is later")}},
    // Its own file keeps what the split keeps; the other tracks get the tempo alone.
    {"conductortextandkeysignaturenotcopied",
     {"00 FF 03 05 53 6F 6E 67 21   // track name \"Song!\"\n"
      "00 FF 59 02 FE 00            // key signature, two flats\n"
      "00 FF 51 03 0F 42 40         // 1000000\n"
      "00 F0 03 43 10 F7            // sysex\n"
      "00 C0 05  00 90 3C 64        // program, note on\n"
      "60 FF 06 03 41 42 43         // marker \"ABC\" at 96\n"
      "00 FF 01 02 68 69            // text \"hi\"\n"
      "00 FF 59 02 01 01            // key signature, one sharp, minor\n"
      "00 80 3C 00                  // note off\n"
      "60 FF 7F 03 00 00 41         // sequencer specific at 192\n"
      "00 FF 2F 00\n",
      "00 90 40 64  60 40 00  60 FF 2F 00\n"},
     {splitout("00 FF 03 05 53 6F 6E 67 21\n"
               "00 FF 51 03 0F 42 40\n"
               "00 F0 03 43 10 F7\n"
               "00 C0 05  00 90 3C 64\n"
               "60 FF 06 03 41 42 43\n"
               "00 FF 01 02 68 69\n"
               "00 80 3C 00\n"
               "60 FF 7F 03 00 00 41\n"
               "00 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40\n"
               "00 90 40 64  60 40 00\n"
               "60 FF 2F 00")}},
    // An empty chunk, and a track of its end alone, both end at 0: the conductor's events
    // at 0 are in, the later one not.
    {"emptytracks",
     {"00 FF 51 03 0F 42 40  60 FF 51 03 0B 71 B0  00 FF 2F 00\n", "", "00 FF 2F 00\n"},
     {splitout("00 FF 51 03 0F 42 40  60 FF 51 03 0B 71 B0  00 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40  00 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40  00 FF 2F 00")}},
    {"emptyconductor",
     {"", SHORTTRACK},
     {splitout("00 FF 2F 00"), splitout("00 C0 00  00 90 3C 64  83 00 3C 00  00 FF 2F 00")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TempoMapSplit, testing::ValuesIn(mapcases),
                         [](const testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.name);
                         });

// The conductor's channel messages are passed over in runs inside its reader's window. A text
// event in front of them grows by one byte per step, which moves every one of them, and the
// tempo and time signature between them, across the end of the first window (input
// positions 22 to 1045) one split at a time; track 2's file must stay the same.
TEST(TempoMapWindow, ConductorAcrossTheWindowEdge) {
    const std::string body =
        "00 90 3C 64  10 3E 64  10 3C 00   // notes, by running status, 0 to 32\n"
        "10 C0 05  10 B0 07 64             // program at 48, volume at 64\n"
        "00 FF 51 03 0F 42 40              // 1000000 at 64\n"
        "10 B0 0A 40  81 00 90 40 64       // at 80 and 208\n"
        "00 D0 20  10 E0 00 40             // pressure at 208, bend at 224\n"
        "00 FF 58 04 03 02 18 08           // 3/4 at 224\n"
        "20 80 40 00  81 80 00 90 41 64    // at 256 and 16640, past the track\n"
        "00 FF 2F 00\n";
    const std::string track = "00 90 30 64  83 00 30 00  00 FF 2F 00";
    const std::vector<uint8_t> out2 = splitout(
        "00 90 30 64\n"
        "40 FF 51 03 0F 42 40\n"
        "81 20 FF 58 04 03 02 18 08\n"
        "81 20 80 30 00\n"
        "00 FF 2F 00");
    for (int pad = 940; pad <= 1020; pad++) {
        SCOPED_TRACE(pad);
        char text[32];
        snprintf(text, sizeof text, "00 FF 01 %02X %02X ", 0x80 | pad >> 7, pad & 0x7F);
        std::string conductor = text;
        for (int i = 0; i < pad; i++)
            conductor += "61 ";
        writefile(scratchpath("in.mid"), smffile(1, 96, {conductor + body, track}));
        ProgramRun r = split({"-q", "-tempomap", "in.mid"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "writing out1.mid\nwriting out2.mid\n");
        EXPECT_EQ(hexstring(readfile(scratchpath("out2.mid"))), hexstring(out2));
    }
}

// The conductor's reader opens the input again by its name, which for a redirected standard
// input is the same file again.
TEST(TempoMapInput, RedirectedStandardInput) {
    writefile(scratchpath("in.mid"), smffile(1, 96, mapcases[0].tracks));
    ProgramInput input;
    input.kind = ProgramInput::FROMFILE;
    input.path = scratchpath("in.mid");
    expectsplit({"-q", "-tempomap", "/dev/stdin"}, mapcases[0].outputs, input);
}

// The tracks of the first case as a format-2 file: each is split alone, with the option
// or without it.
TEST(TempoMapFormat2, SplitsAsWithoutTheOption) {
    const std::vector<std::vector<uint8_t>> alone = {
        CONDUCTOROUT,
        splitout("00 C0 00  00 90 3C 64  83 00 3C 00  00 FF 2F 00"),
        splitout("00 B1 07 64  87 40 91 40 50  60 40 00  00 FF 2F 00"),
    };
    for (bool option : {false, true}) {
        SCOPED_TRACE(option ? "-tempomap" : "no option");
        writefile(scratchpath("in.mid"), smffile(2, 96, {CONDUCTOR, SHORTTRACK, LONGTRACK}));
        if (option)
            expectsplit({"-q", "-tempomap", "in.mid"}, alone);
        else
            expectsplit({"-q", "in.mid"}, alone);
    }
}

}  // namespace
