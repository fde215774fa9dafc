// chanseq run as a program: its output byte for byte, the round trip through mergeseq,
// standard input and output, each fault with its message, its status and the output it
// leaves, and a channel track whose temporary file cannot be made. What it shares with
// mergeseq (refusals, names, progress, runs over a folder) is in merging_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tool/chanseq/chanseq.h"
#include "tool/splitfiles.h"

namespace {

std::vector<uint8_t> format0(const char* body) { return smffile(0, 96, {body}); }

// What chanseq must write: format 1, division 96, the conductor track and then one track
// per channel, each body as written here.
std::vector<uint8_t> sorted(const std::vector<std::string>& bodies) {
    return smffile(1, 96, bodies);
}

ProgramRun chanseq(const std::vector<std::string>& args) {
    return runprogram(CHANSEQ_PATH, args, scratchdir());
}

// Three channels, each note on its own; 57 bytes.
const char* const SONG = R"(
    00 90 3C 64     // 0: channel 1
    00 3E 64        // 0: channel 1, running status
    18 91 40 64     // 24: channel 2
    18 92 43 64     // 48: channel 3
    18 80 3C 40     // 72: channel 1, a note-off of velocity 64
    00 90 3E 00     // 72: channel 1, a note-on of velocity 0, read as a note-off
    18 91 40 00     // 96: channel 2
    18 92 43 00     // 120: channel 3
    18 FF 2F 00     // 144
)";

const std::vector<std::string> SONGOUT = {
    "81 10 FF 2F 00",  // the conductor: nothing but the end, at 144
    NAME1 R"(
        00 90 3C 64
        00 3E 64
        48 80 3C 40     // 72: a status of its own
        00 3E 00        // 72: a note-off of velocity 0, under the 80 status
        48 FF 2F 00     // 144
    )",
    NAME2 R"(
        18 91 40 64     // 24
        48 40 00        // 96: a note-on of velocity 0 after a note-on, running status
        30 FF 2F 00     // 144
    )",
    NAME3 R"(
        30 92 43 64     // 48
        48 43 00        // 120
        18 FF 2F 00     // 144
    )",
};

const std::string PREFIXWARNING =
    "warning: channel prefix left out: the merged track cannot keep the channels it names\n";
const std::string PORTWARNING =
    "warning: tracks on more than one port: port events left out, all play on one port\n";

struct ChanCase {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<std::string> out;  // the track bodies of the output
    std::string err;               // after "writing out.mid"
};
void PrintTo(const ChanCase& c, std::ostream* os) { *os << c.name; }

const ChanCase SORTS[] = {
    {"interleaved", format0(SONG), SONGOUT, ""},
    // The input's order between channels at one time is not kept: the lower channel's
    // track comes first.
    {"equaltimes",
     format0(R"(
        00 C1 21        // 0: channel 2
        00 C0 00        // 0: channel 1
        00 91 30 64
        00 90 3C 64
        60 81 30 00     // 96: a note-off of velocity 0
        00 80 3C 00
        00 FF 2F 00
     )"),
     {"60 FF 2F 00", NAME1 R"(
        00 C0 00
        00 90 3C 64
        60 3C 00        // the writer's form: a note-on of velocity 0, running status
        00 FF 2F 00
      )",
      NAME2 R"(
        00 C1 21
        00 91 30 64
        60 30 00
        00 FF 2F 00
      )"},
     ""},
    {"conductorbetween",
     format0(R"(
        00 FF 51 03 07 A1 20        // 0: tempo 500000
        00 90 3C 64                 // 0
        30 FF 58 04 03 02 18 08     // 48: 3/4
        00 F0 05 7E 7F 09 01 F7     // 48: General MIDI reset
        30 80 3C 00                 // 96
        00 FF 01 03 65 6E 64        // 96: text "end"
        60 FF 2F 00                 // 192
     )"),
     {R"(
        00 FF 51 03 07 A1 20
        30 FF 58 04 03 02 18 08
        00 F0 05 7E 7F 09 01 F7
        30 FF 01 03 65 6E 64
        60 FF 2F 00
      )",
      NAME1 R"(
        00 90 3C 64
        60 3C 00        // 96, with no conductor event between to break running status
        60 FF 2F 00     // 192: the input's end
      )"},
     ""},
    {"programonly",
     format0(R"(
        00 90 3C 64     // 0: channel 1
        30 CF 10        // 48: channel 16, program 16, and nothing else on it
        30 80 3C 00     // 96
        00 FF 2F 00
     )"),
     {"60 FF 2F 00", NAME1 R"(
        00 90 3C 64
        60 3C 00
        00 FF 2F 00
      )",
      NAME16 R"(
        30 CF 10
        30 FF 2F 00
      )"},
     ""},
    // A channel's track is made by its first message of any kind, at that message's time.
    {"firstmessages",
     format0(R"(
        00 B0 07 64     // 0: channel 1, volume
        00 A1 3C 20     // 0: channel 2, key pressure
        30 D2 30        // 48: channel 3, channel pressure
        00 E1 00 40     // 48: channel 2, pitch bend
        30 B2 40 7F     // 96: channel 3, sustain
        00 FF 2F 00
     )"),
     {"60 FF 2F 00", NAME1 "00 B0 07 64  60 FF 2F 00",
      NAME2 "00 A1 3C 20  30 E1 00 40  30 FF 2F 00", NAME3 "30 D2 30  30 B2 40 7F  00 FF 2F 00"},
     ""},
    {"nochannel",
     format0("00 FF 51 03 07 A1 20  60 FF 01 02 68 69  60 FF 2F 00"),
     {"00 FF 51 03 07 A1 20  60 FF 01 02 68 69  60 FF 2F 00"},
     ""},
    {"emptytrack", format0(""), {"00 FF 2F 00"}, ""},
    // Read as one bendrange(), written back as the writer writes it.
    {"bendrange",
     format0(R"(
        00 B1 65 00  00 B1 64 00  00 B1 06 0C   // channel 2, 12 semitones
        00 91 3C 64
        60 E1 00 50     // 96: pitch bend
        00 81 3C 40
        00 FF 2F 00
     )"),
     {"60 FF 2F 00", NAME2 R"(
        00 B1 65 00
        00 B1 64 00
        00 B1 06 0C
        00 91 3C 64
        60 E1 00 50
        00 81 3C 40
        00 FF 2F 00
      )"},
     ""},
    {"prefixandports",
     format0(R"(
        00 FF 21 01 00  // port 0
        00 FF 20 01 00  // channel prefix 0
        00 90 3C 64
        00 FF 21 01 01  // port 1: a second port
        00 91 40 64
        60 80 3C 00
        00 81 40 00
        00 FF 2F 00
     )"),
     {"60 FF 2F 00", NAME1 "00 90 3C 64  60 3C 00  00 FF 2F 00",
      NAME2 "00 91 40 64  60 40 00  00 FF 2F 00"},
     PREFIXWARNING + PORTWARNING},
    // The tracks are merged first, so channel 1's notes from both tracks stand together.
    {"formatonemixed",
     smffile(1, 96,
             {"00 FF 51 03 07 A1 20  00 90 3C 64  60 80 3C 40  00 FF 2F 00",
              "00 91 40 64  30 90 43 64  30 81 40 40  30 80 43 40  30 FF 2F 00"}),
     {"00 FF 51 03 07 A1 20  81 40 FF 2F 00",  // the end at 192, track 2's
      NAME1 R"(
        00 90 3C 64     // 0: track 1
        30 43 64        // 48: track 2, under the running status of track 1's note
        30 80 3C 40     // 96: track 1
        30 43 40        // 144: track 2
        30 FF 2F 00
      )",
      NAME2 "00 91 40 64  60 81 40 40  60 FF 2F 00"},
     ""},
};

class ChanOutput : public testing::TestWithParam<ChanCase> {};

TEST_P(ChanOutput, ByteForByte) {
    const ChanCase& c = GetParam();
    writefile(scratchpath("in.mid"), c.input);
    ProgramRun r = chanseq({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out.mid\n" + c.err);
    EXPECT_EQ(hexstring(readfile(scratchpath("out.mid"))), hexstring(sorted(c.out)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanOutput, testing::ValuesIn(SORTS),
                         [](const testing::TestParamInfo<ChanCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ChanOutput, DivisionIsTheInputs) {
    writefile(scratchpath("in.mid"), smffile(0, 480, {"00 FF 2F 00"}));
    ProgramRun r = chanseq({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hexstring(readfile(scratchpath("out.mid"))),
              "4D 54 68 64 00 00 00 06 00 01 00 01 01 E0 4D 54 72 6B 00 00 00 04 00 FF 2F 00");
}

// The reader's percentages of a format-0 input: before each of SONG's nine events, its
// position times 100 over the 57 bytes; then 100 once the output is complete.
TEST(ChanOutput, ProgressIsTheReaders) {
    writefile(scratchpath("in.mid"), format0(SONG));
    ProgramRun r = chanseq({"in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "writing out.mid\n38 %\r45 %\r50 %\r57 %\r64 %\r71 %\r78 %\r85 %\r92 %\r100%\r");
}

// The events of a file in merged order, one list per channel and one for the events of no
// channel (-1), each line with its time in ticks. End-of-track, channel prefix and port
// events are not listed: chanseq and mergeseq leave them out or write their own.
class Streams : public Recorder<TrackMerger> {
public:
    Streams(const char* name, FILE* f) : Recorder<TrackMerger>(name, f) {}
    std::map<int, std::string> lists;

protected:
    void checkchannel(int channel) override { channel_ = channel; }
    void line(const std::string& text, bool event) override {
        int channel = channel_;
        channel_ = -1;
        if (!event)
            return;
        std::string name = text.substr(0, text.find(' '));
        if (name == "deltatime" || name == "endoftrack" || name == "channelprefix" ||
            name == "port")
            return;
        lists[channel] += std::to_string(ticks_) + " " + text + "\n";
    }

private:
    int channel_ = -1;
};

std::map<int, std::string> streams(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr)
        return {};
    std::map<int, std::string> lists;
    {
        Streams s(path.c_str(), f);
        EXPECT_EQ(s.run(), 1) << path;
        lists = s.lists;
    }
    fclose(f);
    return lists;
}

// mergeseq of chanseq's output gives every event of the input at its time, in its order
// within its channel and within the events of no channel; only the track names are new.
TEST(ChanRoundTrip, MergeseqGivesTheInputsEvents) {
    for (const ChanCase& c : SORTS) {
        SCOPED_TRACE(c.name);
        std::string in = scratchpath(std::string(c.name) + ".mid");
        std::string out = scratchpath(std::string(c.name) + "-channels.mid");
        std::string back = scratchpath(std::string(c.name) + "-merged.mid");
        writefile(in, c.input);
        ASSERT_EQ(runprogram(CHANSEQ_PATH, {"-q", "-o", out, in}).status, 0);
        ASSERT_EQ(runprogram(MERGESEQ_PATH, {"-q", "-o", back, out}).status, 0);
        std::map<int, std::string> want = streams(in), got = streams(back);
        for (const auto& list : want) {
            if (list.first < 0)
                continue;
            // "textevent 3 9 trackname" and "Channel N" in hex.
            std::string name = "Channel " + std::to_string(list.first + 1);
            std::string line = "0 textevent 3 " + std::to_string(name.size()) + " trackname " +
                               hexstring((const uint8_t*)name.data(), name.size()) + "\n";
            size_t at = got[-1].find(line);
            ASSERT_NE(at, std::string::npos) << name;
            got[-1].erase(at, line.size());
        }
        if (got[-1].empty())
            got.erase(-1);
        EXPECT_EQ(got, want);
    }
}

struct FaultCase {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<std::string> args;
    const char* out;
    const char* err;
    std::vector<std::string> tracks;  // the track bodies of out.mid
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Each with status 1, the input intact and a complete output.
const FaultCase FAULTS[] = {
    // An event that cannot be decoded, at 31: the output holds what was read before it,
    // every track ending at the time reached, and is complete. The fault, then what was kept.
    {"readerror",
     format0("00 90 3C 64  00 91 40 64  60 F1 00"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected command byte F1 in track 1 at byte 31\n"
     "in.mid: 0 of 1 tracks whole, track 1 read to tick 96\n",
     {"60 FF 2F 00", NAME1 "00 90 3C 64  60 FF 2F 00", NAME2 "00 91 40 64  60 FF 2F 00"}},
    // The input ends inside a tempo event, which the reader still delivers, as tempo 0: it
    // is not written. Its delta was read, so every track ends at 120.
    {"cutinput",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 1E     // 30 bytes announced, 24 there
        00 FF 51 03 07 A1 20        // @0 tempo 500000
        00 90 3C 64                 // @0 channel 1
        00 91 40 64                 // @0 channel 2
        60 80 3C 40                 // @96 channel 1
        18 FF 51 03 07              // @120, at 42: one byte of three
     )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected end of file in track 1 at byte 42\n"
     "in.mid: 0 of 1 tracks whole, track 1 read to tick 120\n",
     {"00 FF 51 03 07 A1 20  78 FF 2F 00", NAME1 "00 90 3C 64  60 80 3C 40  18 FF 2F 00",
      NAME2 "00 91 40 64  78 FF 2F 00"}},
    // Track 2 of 2 ends at an event that cannot be decoded, at 96; the merge goes on with
    // track 1 to 384, where every track ends.
    {"secondtrackerror",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 0C  00 90 3C 64  83 00 3C 00  00 FF 2F 00
        4D 54 72 6B 00 00 00 07
        00 91 40 64                 // @0 channel 2
        60 F1 00                    // @96, at 47
     )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected command byte F1 in track 2 at byte 47\n"
     "in.mid: 1 of 2 tracks whole, track 2 read to tick 96\n",
     {"83 00 FF 2F 00", NAME1 "00 90 3C 64  83 00 3C 00  00 FF 2F 00",
      NAME2 "00 91 40 64  83 00 FF 2F 00"}},
    // Track 2 of 2 ends inside a text event at 96, which is not written; the fault is named
    // at that event, 47. The merge goes on with track 1 to 384.
    {"cutsecondtrack",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 0C  00 90 3C 64  83 00 3C 00  00 FF 2F 00
        4D 54 72 6B 00 00 00 0C     // 12 bytes announced, 10 there
        00 91 40 64                 // @0 channel 2
        60 FF 01 05 61 62           // @96: two bytes of a text of five
     )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected end of file in track 2 at byte 47\n"
     "in.mid: 1 of 2 tracks whole, track 2 read to tick 96\n",
     {"83 00 FF 2F 00", NAME1 "00 90 3C 64  83 00 3C 00  00 FF 2F 00",
      NAME2 "00 91 40 64  83 00 FF 2F 00"}},
    {"missingchunk",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        00 54 72 6B 00 00 00 08  00 90 3C 64  00 FF 2F 00     // "\0Trk": no chunk to skip
     )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: missing midi track MTrk in track 1 at byte 14\n"
     "in.mid: 0 of 1 tracks whole, track 1 missing\n",
     {"00 FF 2F 00"}},
};

class ChanFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ChanFault, FailsWithItsMessage) {
    const FaultCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "in.mid", c.input);
    ProgramRun r = chanseq(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readfile(dir + "in.mid"), c.input);
    EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>{"out.mid"});
    EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(sorted(c.tracks)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanFault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// With room for the input, the output and one channel track only (the shell first closes
// whatever descriptors the test runner left open), the tracks of channels 2 and 3 cannot
// be made when their first messages come: each is left out with the spool's message and
// one of its own, the output is completed with the conductor and channel 1, and the status
// is 1. In a run of several inputs the messages name their input. The spool keeps nothing.
const char* const FEWFILES =
    "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&- && ulimit -n 6 && exec \"$0\" \"$@\"";

TEST(ChanTemporary, ChannelWithoutATrackIsLeftOut) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime opens descriptors of its own for its checks, and fails them
    // when none is left.
    GTEST_SKIP() << "no descriptors to spare under the sanitizers";
#endif
    const struct {
        const char* name;  // the run's folder
        std::vector<std::string> args;
        std::string label;  // what every line starts with
        std::string output;
    } RUNS[] = {
        {"one", {"-q", "in.mid"}, "", "out.mid"},
        {"folder", {"-q", "-d", "out", "in.mid"}, "in.mid: ", "out/in.mid"},
    };
    for (const auto& run : RUNS) {
        SCOPED_TRACE(run.name);
        std::string dir = scratchpath(std::string(run.name) + "/");
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "out").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "tmp").c_str(), 0755), 0);
        writefile(dir + "in.mid", format0(SONG));
        std::vector<std::string> args = {"-c", FEWFILES, CHANSEQ_PATH};
        args.insert(args.end(), run.args.begin(), run.args.end());
        ProgramSetup setup;
        setup.env = {"TMPDIR=tmp"};
        ProgramRun r = runprogram("/bin/sh", args, dir, {}, setup);
        std::string err = run.label + "writing " + run.output + "\n";
        for (const char* channel : {"2", "3"}) {
            err += run.label + "temporary file in tmp: Too many open files\n";
            err += run.label + "channel " + channel + " left out: its track could not be made\n";
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(hexstring(readfile(dir + run.output)),
                  hexstring(sorted({SONGOUT[0], SONGOUT[1]})));
        EXPECT_EQ(listfolder(dir + "tmp"), std::vector<std::string>());
    }
}

// "-": standard input, copied into a temporary file unless it is a regular file, and
// standard output (-o -), which is written to a temporary file and copied out once
// complete. The folder holds song.mid and the folder tmp, the TMPDIR of the run, where the
// channel tracks' temporary files go too, and which is empty again after every run.
struct PipeCase {
    const char* name;
    std::vector<std::string> args;
    ProgramInput::Kind stdinkind;  // FROMFILE: song.mid; FROMPIPE: a pipe holding its bytes
    ProgramSetup::Output output;
    int status;
    const char* err;
    bool tostdout;  // the sorted song is on standard output; else in out.mid, on success
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

const PipeCase PIPES[] = {
    {"stdinpipe",
     {"-q", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOFILE,
     0,
     "writing out.mid\n",
     false},
    {"stdinfile",
     {"-q", "-"},
     ProgramInput::FROMFILE,
     ProgramSetup::TOFILE,
     0,
     "writing out.mid\n",
     false},
    {"stdoutpipe",
     {"-q", "-o", "-", "song.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     0,
     "writing -\n",
     true},
    {"pipetopipe",
     {"-q", "-o", "-", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOPIPE,
     0,
     "writing -\n",
     true},
    // Standard input redirected from the output's file: refused, as by name.
    {"outputisstdin",
     {"-q", "-o", "song.mid", "-"},
     ProgramInput::FROMFILE,
     ProgramSetup::TOFILE,
     1,
     "song.mid: output file is the input file\n",
     false},
};

class ChanPipe : public testing::TestWithParam<PipeCase> {};

TEST_P(ChanPipe, StatusAndOutput) {
    const PipeCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "song.mid", format0(SONG));
    ASSERT_EQ(mkdir((dir + "tmp").c_str(), 0755), 0);
    ProgramInput in;
    in.kind = c.stdinkind;
    in.path = dir + "song.mid";
    in.bytes = format0(SONG);
    ProgramSetup setup;
    setup.seconds = 10;
    setup.output = c.output;
    setup.env = {"TMPDIR=tmp"};
    ProgramRun r = runprogram(CHANSEQ_PATH, c.args, dir, in, setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(hexstring(std::vector<uint8_t>(r.out.begin(), r.out.end())),
              c.tostdout ? hexstring(sorted(SONGOUT)) : "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listfolder(dir + "tmp"), std::vector<std::string>());
    EXPECT_EQ(readfile(dir + "song.mid"), format0(SONG));
    if (c.status == 0 && !c.tostdout)
        EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(sorted(SONGOUT)));
    else
        EXPECT_FALSE(fileexists(dir + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanPipe, testing::ValuesIn(PIPES),
                         [](const testing::TestParamInfo<PipeCase>& info) {
                             return std::string(info.param.name);
                         });

// A sorter of class S run in this process on in, as chanseq runs it, with the flags
// set; the fixture restores the tool's globals whatever happens.
class ChanInProcess : public testing::Test {
protected:
    void SetUp() override {
        savedin_ = inputname;
        savedquiet_ = quiet;
        quiet = 1;
    }
    void TearDown() override {
        inputname = savedin_;
        quiet = savedquiet_;
    }
    // The exit status; err receives what was printed on standard error.
    template <class S>
    int sort(const std::string& in, const std::string& out, uint16_t flags, std::string& err) {
        inputname = in.c_str();
        testing::internal::CaptureStderr();
        int status;
        {
            S sorter(in.c_str(), out.c_str());
            sorter.setflags(flags);
            status = sorter.convert();
        }
        err = testing::internal::GetCapturedStderr();
        return status;
    }

private:
    const char* savedin_;
    int savedquiet_;
};

// Channel messages that a subclass's flags deliver raw still go to their channel's track,
// written as they came.
TEST_F(ChanInProcess, RawChannelMessagesGoToTheirChannel) {
    std::string in = scratchpath("in.mid"), out = scratchpath("out.mid"), err;
    writefile(in, format0(R"(
        00 90 3C 64
        00 FF 01 01 61      // text "a"
        00 91 40 64
        60 80 3C 00         // a note-off of velocity 0, raw: no note-on in its place
        00 FF 2F 00
    )"));
    EXPECT_EQ(sort<ChannelSorter>(in, out, SmfReader::RAWNOTES, err), 0);
    EXPECT_EQ(err, "writing " + out + "\n");
    EXPECT_EQ(hexstring(readfile(out)),
              hexstring(sorted({"00 FF 01 01 61  60 FF 2F 00",
                                NAME1 "00 90 3C 64  60 80 3C 00  00 FF 2F 00",
                                NAME2 "00 91 40 64  60 FF 2F 00"})));
}

}  // namespace
