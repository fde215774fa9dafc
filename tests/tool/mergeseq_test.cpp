// mergeseq run as a program: its merged output byte for byte, and each fault with its
// message, its status and the output it leaves. What it shares with chanseq (refusals, names,
// progress, runs over a folder) is in merging_test.cpp.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tool/splitfiles.h"

namespace {

std::vector<uint8_t> format1(const std::vector<std::string>& bodies) {
    return smffile(1, 96, bodies);
}

// What mergeseq must write: format 0, one track of body, division 96.
std::vector<uint8_t> merged(const char* body) { return smffile(0, 96, {body}); }

ProgramRun merge(const std::vector<std::string>& args) {
    return runprogram(MERGESEQ_PATH, args, scratchdir());
}

// Two tracks of 14 and 11 bytes.
const char* const TRACK1 = "00 90 3C 64  30 3E 64  30 3C 00  00 FF 2F 00";
const char* const TRACK2 = "18 91 40 50  30 40 00  30 FF 2F 00";

// The warnings of the channel prefix and of a second port.
const std::string PREFIXWARNING =
    "warning: channel prefix left out: the merged track cannot keep the channels it names\n";
const std::string PORTWARNING =
    "warning: tracks on more than one port: port events left out, all play on one port\n";

struct MergeCase {
    const char* name;
    std::vector<uint8_t> input;
    const char* out;  // the track body of the merged file
    std::string err;  // after "writing out.mid"
    int division = 96;
};
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

const MergeCase MERGES[] = {
    // Running status in both inputs; each event is decoded with its own track's status,
    // and the output's follows the writer's rule.
    {"interleaved", format1({TRACK1, TRACK2}),
     R"(
        00 90 3C 64     // 0: track 1
        18 91 40 50     // 24: track 2
        18 90 3E 64     // 48: track 1, another status than the event before
        18 91 40 00     // 72: track 2's note-on of velocity 0
        18 90 3C 00     // 96: track 1's
        18 FF 2F 00     // 120: the later end, track 2's
    )",
     ""},
    {"equaltimes",
     format1({"00 90 3C 64  00 3E 64  60 FF 2F 00", "00 90 40 64  60 80 40 00  00 FF 2F 00",
              "00 C2 05  00 FF 2F 00"}),
     R"(
        00 90 3C 64     // 0: all of track 1 first
        00 3E 64
        00 40 64        // then track 2, under the same running status
        00 C2 05        // then track 3
        60 80 40 00     // 96: a note-off stays one
        00 FF 2F 00
    )",
     ""},
    {"tempomap",
     format1({"00 FF 51 03 07 A1 20  83 00 FF 51 03 0F 42 40  00 FF 2F 00",
              "00 FF 58 04 04 02 18 08  00 FF 2F 00", "60 90 3C 64  83 00 3C 00  00 FF 2F 00"}),
     R"(
        00 FF 51 03 07 A1 20        // 0: tempo 500000, track 1
        00 FF 58 04 04 02 18 08     // 0: 4/4, track 2
        60 90 3C 64                 // 96: track 3
        82 20 FF 51 03 0F 42 40     // 384: tempo 1000000, track 1
        60 80 3C 00                 // 480: no note status before it, so a note-off
        00 FF 2F 00
    )",
     ""},
    {"emptytrack", format1({"", "00 90 3C 64  60 3C 00  00 FF 2F 00"}),
     R"(
        00 90 3C 64
        60 3C 00
        00 FF 2F 00
    )",
     ""},
    {"endsdiffer",
     format1({"00 90 3C 64  60 3C 00  83 60 FF 2F 00", "30 91 40 64  30 40 00  00 FF 2F 00"}),
     R"(
        00 90 3C 64     // 0
        30 91 40 64     // 48
        30 90 3C 00     // 96: track 1
        00 91 40 00     // 96: track 2, whose end comes here
        83 60 FF 2F 00  // 576: track 1's end, the latest
    )",
     ""},
    // 2^24 ticks: warned by the merger that reads it and by the writer that writes it.
    {"hugedelta", format1({"00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00", "00 FF 2F 00"}),
     R"(
        00 90 3C 64
        88 80 80 00 3C 00
        00 FF 2F 00
    )",
     "warning: Unrealistic large pause found\n"
     "midi write warning: generating unrealistic large pause\n"},
    {"prefixandports",
     format1({"00 FF 21 01 00  00 FF 20 01 00  00 90 3C 64  60 3C 00  00 FF 2F 00",
              "00 FF 21 01 01  00 91 40 64  60 40 00  00 FF 2F 00"}),
     R"(
        00 90 3C 64     // port 0 and channel prefix 0 left out
        00 91 40 64     // port 1 left out
        60 90 3C 00
        00 91 40 00
        00 FF 2F 00
    )",
     PREFIXWARNING + PORTWARNING},
    // One port for all tracks: left out as well, but nothing is lost.
    {"oneport",
     format1({"00 FF 21 01 02  00 90 3C 64  00 FF 2F 00", "00 FF 21 01 02  00 FF 2F 00"}),
     R"(
        00 90 3C 64
        00 FF 2F 00
    )",
     ""},
    // What the copier copies is copied alike: key signature, sequence number, text.
    {"copied",
     format1(
         {"00 FF 00 02 00 07  00 FF 59 02 FE 01  00 FF 2F 00", "00 FF 01 02 68 69  00 FF 2F 00"}),
     R"(
        00 FF 00 02 00 07
        00 FF 59 02 FE 01
        00 FF 01 02 68 69
        00 FF 2F 00
    )",
     ""},
    // A format-0 input is copied in the writer's form: a note-off of velocity 0 after a
    // note-on is written as a note-on of velocity 0.
    {"formatzero", smffile(0, 96, {"00 90 3C 64  60 80 3C 00  00 FF 2F 00"}), R"(
        00 90 3C 64
        60 3C 00
        00 FF 2F 00
    )",
     ""},
    // The division is the input's.
    {"division", smffile(1, 480, {"00 FF 2F 00", "00 FF 2F 00"}), "00 FF 2F 00", "", 480},
};

class MergeOutput : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeOutput, ByteForByte) {
    const MergeCase& c = GetParam();
    writefile(scratchpath("in.mid"), c.input);
    ProgramRun r = merge({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out.mid\n" + c.err);
    EXPECT_EQ(hexstring(readfile(scratchpath("out.mid"))),
              hexstring(smffile(0, c.division, {c.out})));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeOutput, testing::ValuesIn(MERGES),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                             return std::string(info.param.name);
                         });

// Faults in the data: the three streams' contents, the exit status, the input as it was, and
// the complete output that the run leaves beside it, byte for byte.
struct FaultCase {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<std::string> args;
    const char* out;
    const char* err;
    const char* merged;  // the track body of out.mid
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase FAULTS[] = {
    // A read error in track 2: that track ends before it, track 1 is merged to its end, and
    // the output is complete. The fault, then what was kept.
    {"readerror",
     format1({"00 90 3C 64  83 00 3C 00  00 FF 2F 00", "00 91 40 64  60 F1 00"}),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected command byte F1 in track 2 at byte 47\n"
     "in.mid: 1 of 2 tracks whole, track 2 read to tick 96\n",
     R"(
        00 90 3C 64
        00 91 40 64
        83 00 90 3C 00  // 384: track 1 after track 2's fault at 96
        00 FF 2F 00
    )"},
    // The input ends inside track 2 of 3, inside a tempo event that the reader still
    // delivers, as tempo 0: it is not written. Track 3 cannot be there.
    {"cutinput",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 00 60   // 3 tracks
        4D 54 72 6B 00 00 00 13                      // MTrk, 19 bytes
        00 FF 51 03 07 A1 20                         // @0 tempo 500000
        00 90 3C 64                                  // @0
        83 00 3C 00                                  // @384
        00 FF 2F 00
        4D 54 72 6B 00 00 00 1E                      // MTrk, 30 bytes announced
        00 91 40 64                                  // @0 channel 1
        00 92 43 64                                  // @0 channel 2
        60 81 40 00                                  // @96
        00 FF 51 03 07                               // @96, at 62: one byte of three
    )"),
     {"in.mid"},
     "",
     // The first delta of each track read, 2 of 49 track bytes, and no 100%.
     "writing out.mid\n4  %\r"
     "in.mid: unexpected end of file in track 2 at byte 62\n"
     "in.mid: 1 of 3 tracks whole, track 2 read to tick 96, track 3 missing\n",
     R"(
        00 FF 51 03 07 A1 20
        00 90 3C 64
        00 91 40 64
        00 92 43 64
        60 91 40 00     // a note-off of velocity 0 after a note-on status
        82 20 90 3C 00  // 384
        00 FF 2F 00
    )"},
    {"missingchunk",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        00 54 72 6B 00 00 00 04  00 FF 2F 00     // "\0Trk": no chunk to skip
    )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: missing midi track MTrk in track 2 at byte 26\n"
     "in.mid: 1 of 2 tracks whole, track 2 missing\n",
     "00 FF 2F 00"},
    // The input ends inside track 2's chunk length: without its chunk head the track is
    // missing, like every track after it, though the reader announced it.
    {"cutchunkhead",
     hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 00 60   // 3 tracks
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00                            // at 26: two bytes of the length
    )"),
     {"-q", "in.mid"},
     "",
     "writing out.mid\n"
     "in.mid: unexpected end of file in track 2 at byte 26\n"
     "in.mid: 1 of 3 tracks whole, tracks 2 to 3 missing\n",
     "00 FF 2F 00"},
};

// A delta time as it stands in a track, for times below 2^21.
std::vector<uint8_t> delta(uint32_t ticks) {
    if (ticks < 0x80)
        return {(uint8_t)ticks};
    if (ticks < 0x4000)
        return {(uint8_t)(0x80 | ticks >> 7), (uint8_t)(ticks & 0x7F)};
    return {(uint8_t)(0x80 | ticks >> 14), (uint8_t)(0x80 | (ticks >> 7 & 0x7F)),
            (uint8_t)(ticks & 0x7F)};
}

// Any track count the header holds: track i (from 0) has one note-on, of channel i % 16 and
// note i % 128, at tick (n - 1 - i) / 2, so that the merge reverses the tracks' order and
// puts two of them at every time but the last; at equal times the lower track comes first.
// Consecutive events have different channels, so every status byte is written.
TEST(MergeTrackCount, ManyTracksMergeInTimeOrder) {
    for (int n : {4096, 65535}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> input = mthd(1, n);
        for (int i = 0; i < n; i++) {
            std::vector<uint8_t> events = delta((uint32_t)(n - 1 - i) / 2);
            const uint8_t note[] = {
                (uint8_t)(0x90 | i % 16), (uint8_t)(i % 128), 0x40, 0x00, 0xFF, 0x2F, 0x00};
            events.insert(events.end(), note, note + sizeof note);
            std::vector<uint8_t> track = mtrk(events);
            input.insert(input.end(), track.begin(), track.end());
        }
        std::vector<uint8_t> body;
        for (int t = 0; t <= (n - 1) / 2; t++) {
            bool first = true;
            for (int i = n - 2 - 2 * t; i <= n - 1 - 2 * t; i++) {
                if (i < 0)
                    continue;
                body.push_back(first && t > 0 ? 0x01 : 0x00);
                first = false;
                body.push_back((uint8_t)(0x90 | i % 16));
                body.push_back((uint8_t)(i % 128));
                body.push_back(0x40);
            }
        }
        body = concat({body, hexbytes("00 FF 2F 00")});
        std::string dir = scratchdir();
        writefile(dir + "in.mid", input);
        ProgramRun r = merge({"-q", "in.mid"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "writing out.mid\n");
        EXPECT_EQ(readfile(dir + "out.mid"), concat({mthd(0, 1), mtrk(body)}));
    }
}

class MergeFault : public testing::TestWithParam<FaultCase> {};

TEST_P(MergeFault, FailsWithItsMessage) {
    const FaultCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "in.mid", c.input);
    ProgramRun r = merge(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readfile(dir + "in.mid"), c.input);
    EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>{"out.mid"});
    EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(merged(c.merged)));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeFault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
