// splitseq -tempomap run as a program on hand-made format-1 inputs: every track is split as
// a format-2 track is, and gets the tempo and time-signature events of every other track at
// their times, before its own events of the same time and no later than its own end. Every
// output file is compared byte for byte. The map beyond its bound in memory and the
// failure of its temporary file are driven in-process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "splitfiles.h"
#include "tool/splitseq/tempomap.h"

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

TEST_P(TempoMapSplit, MergesTheMapOfEveryTrack) {
    const MapCase& c = GetParam();
    writefile(scratchpath("in.mid"), smffile(1, 96, c.tracks));
    expectsplit({"-q", "-tempomap", "in.mid"}, c.outputs);
}

// The tempo map of the first case, all in track 1, the conductor: 3/4 and 600000 at 0,
// 400000 at 288, 750000 at 576.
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

// The tracks of the case with the map in later tracks: a tempo and 4/4 at 0, 500000 at 384
// in track 2; 3/4 at 96 and 4/4 at 480 in track 3; notes alone in track 4, the longest.
const std::string TRACK2 =
    "00 FF 51 03 09 27 C0         // 600000 at 0\n"
    "00 FF 58 04 04 02 18 08      // 4/4 at 0\n"
    "00 90 3C 64                  // note on at 0\n"
    "83 00 80 3C 40               // note off at 384\n"
    "00 FF 51 03 07 A1 20         // 500000 at 384\n"
    "83 00 FF 2F 00               // end at 768\n";
const std::string TRACK3 =
    "00 C2 05                     // program at 0\n"
    "60 FF 58 04 03 02 18 08      // 3/4 at 96\n"
    "00 92 40 64                  // note on at 96\n"
    "83 00 FF 58 04 04 02 18 08   // 4/4 at 480\n"
    "00 82 40 40                  // note off at 480\n"
    "81 40 FF 2F 00               // end at 672\n";
const std::string TRACK4 = "00 93 43 64  87 40 83 43 40  60 FF 2F 00   // 0, 960, end at 1056\n";
const std::vector<uint8_t> TRACK4OUT = splitout(
    "00 FF 51 03 09 27 C0\n"
    "00 FF 58 04 04 02 18 08\n"
    "00 93 43 64\n"
    "60 FF 58 04 03 02 18 08\n"
    "82 20 FF 51 03 07 A1 20\n"
    "60 FF 58 04 04 02 18 08\n"
    "83 60 83 43 40\n"
    "60 FF 2F 00");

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
    // Track 1 holds a name alone, track 2 the tempo and track 3 the time signatures: every
    // part gets them all, the first too.
    {"tempoandtimesignatureinlatertracks",
     {"00 FF 03 04 53 6F 6E 67      // \"Song\" at 0\n"
      "87 40 FF 2F 00               // end at 960\n",
      TRACK2, TRACK3, TRACK4},
     {splitout("00 FF 51 03 09 27 C0      // track 2's at 0, before the name\n"
               "00 FF 58 04 04 02 18 08\n"
               "00 FF 03 04 53 6F 6E 67\n"
               "60 FF 58 04 03 02 18 08   // track 3's 3/4 at 96\n"
               "82 20 FF 51 03 07 A1 20   // track 2's 500000 at 384\n"
               "60 FF 58 04 04 02 18 08   // track 3's 4/4 at 480\n"
               "83 60 FF 2F 00            // at 960"),
      splitout("00 FF 51 03 09 27 C0      // its own at 0 where they were\n"
               "00 FF 58 04 04 02 18 08\n"
               "00 90 3C 64\n"
               "60 FF 58 04 03 02 18 08   // 3/4 at 96\n"
               "82 20 80 3C 40            // at 384\n"
               "00 FF 51 03 07 A1 20      // its own, not copied again\n"
               "60 FF 58 04 04 02 18 08   // 4/4 at 480\n"
               "82 20 FF 2F 00            // at 768"),
      splitout("00 FF 51 03 09 27 C0      // track 2's at 0, before the program\n"
               "00 FF 58 04 04 02 18 08\n"
               "00 C2 05\n"
               "60 FF 58 04 03 02 18 08   // its own 3/4\n"
               "00 92 40 64\n"
               "82 20 FF 51 03 07 A1 20   // 500000 at 384\n"
               "60 FF 58 04 04 02 18 08   // its own 4/4 at 480\n"
               "00 82 40 40\n"
               "81 40 FF 2F 00            // at 672"),
      TRACK4OUT}},
    // Tempi at 96 in tracks 1 and 2: in the song the later track's, 500000, is in force from
    // 96 on, and so in every part: track 1's own is followed by track 2's, and track 2's own
    // comes after track 1's, which is copied.
    {"equaltimesintwotracks",
     {"00 FF 51 03 0F 42 40         // 1000000 at 0\n"
      "60 FF 51 03 0B 71 B0         // 750000 at 96\n"
      "60 FF 2F 00                  // end at 192\n",
      "00 90 3C 64                  // at 0\n"
      "60 FF 51 03 07 A1 20         // 500000 at 96\n"
      "00 80 3C 40                  // at 96\n"
      "60 FF 2F 00\n",
      "60 91 40 64  60 81 40 40  00 FF 2F 00   // 96 and 192\n"},
     {splitout("00 FF 51 03 0F 42 40\n"
               "60 FF 51 03 0B 71 B0      // its own at 96\n"
               "00 FF 51 03 07 A1 20      // then track 2's\n"
               "60 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40      // track 1's at 0 before its note\n"
               "00 90 3C 64\n"
               "60 FF 51 03 0B 71 B0      // track 1's at 96 before its own\n"
               "00 FF 51 03 07 A1 20\n"
               "00 80 3C 40\n"
               "60 FF 2F 00"),
      splitout("00 FF 51 03 0F 42 40\n"
               "60 FF 51 03 0B 71 B0      // in track order\n"
               "00 FF 51 03 07 A1 20\n"
               "00 91 40 64\n"
               "60 81 40 40\n"
               "00 FF 2F 00")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TempoMapSplit, testing::ValuesIn(mapcases),
                         [](const testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.name);
                         });

// The map's runs of channel messages across the window's edge: a text event in front of
// them grows by one byte per step, which moves every one of them, and the tempo and time
// signature between them, across the end of the first window (input positions 22 to 1045)
// one split at a time; track 2's file must stay the same.
TEST(TempoMapWindow, MapAcrossTheWindowEdge) {
    const std::string track = "00 90 30 64  83 00 30 00  00 FF 2F 00";
    const std::vector<uint8_t> out2 = splitout(
        "00 90 30 64\n"
        "40 FF 51 03 0F 42 40\n"
        "81 20 FF 58 04 03 02 18 08\n"
        "81 20 80 30 00\n"
        "00 FF 2F 00   // 16640 is past the track's end");
    for (int pad = 940; pad <= 1020; pad++) {
        SCOPED_TRACE(pad);
        writefile(scratchpath("in.mid"), smffile(1, 96, {padtext(pad) + WINDOWRUNS, track}));
        ProgramRun r = split({"-q", "-tempomap", "in.mid"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "writing out1.mid\nwriting out2.mid\n");
        EXPECT_EQ(hexstring(readfile(scratchpath("out2.mid"))), hexstring(out2));
    }
}

// The map's reader opens the input again by its name, which for a redirected standard input
// is the same file again.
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

struct Stopped {
    int status;
};

// The splitter with a bound of four entries in memory, its stop turned into an exception.
class SmallMapSplitter : public TempoSplitter {
public:
    explicit SmallMapSplitter(const char* name) : TempoSplitter(name, 4) {}

protected:
    void quit(int status) override { throw Stopped{status}; }
};

class TempoMapSpill : public testing::Test {
protected:
    void SetUp() override {
        quiet = 1;
        prefix = scratchpath("out");
        outprefix = prefix.c_str();
        input = scratchpath("in.mid");
        inputname = input.c_str();
    }
    void TearDown() override {
        outprefix = "out";
        inputname = nullptr;
        quiet = 0;
    }
    std::string prefix, input;
};

// Five entries, past the bound of four: the map is in the temporary file, and each of the
// four parts, which walks it once, gets the same bytes as from memory.
TEST_F(TempoMapSpill, SameBytesFromTheTemporaryFile) {
    const MapCase& c = mapcases[6];
    ASSERT_EQ(std::string(c.name), "tempoandtimesignatureinlatertracks");
    writefile(input, smffile(1, 96, c.tracks));
    SmallMapSplitter splitter(input.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(splitter.split(), 0);
    std::string writing;
    for (size_t i = 0; i < c.outputs.size(); i++) {
        std::string name = prefix + std::to_string(i + 1) + ".mid";
        writing += "writing " + name + "\n";
        EXPECT_EQ(hexstring(readfile(name)), hexstring(c.outputs[i])) << name;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), writing);
}

// The map goes to the temporary file before any part is written: without one, nothing is.
TEST_F(TempoMapSpill, NoTemporaryFile) {
    writefile(input, smffile(1, 96, mapcases[6].tracks));
    std::string missing = scratchpath("missing");
    int status = -1;
    std::string err;
    {
        ScopedTmpdir dir(missing);
        testing::internal::CaptureStderr();
        try {
            SmallMapSplitter splitter(input.c_str());
            splitter.split();
        } catch (const Stopped& s) {
            status = s.status;
        }
        err = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "temporary file in " + missing + ": No such file or directory\n");
    EXPECT_EQ(leftovers(scratchdir(), {"in.mid"}).size(), 0u);
}

}  // namespace
