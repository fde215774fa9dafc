// Track reading: the channel scan, the declared chunk length against the events, skipped
// tracks, large pauses, progress, and tracks the input cuts short.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "support/support.h"

namespace {

TEST(Track, EmptyChunk) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 01 00 60   // format 2, 1 track
        4D 54 72 6B 00 00 00 00                      // MTrk, no data
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.log, "header 2 1 96\ntrackstart 1 0 -1\ntrackend 1\nprogress 100\nendoffile\n");
    EXPECT_EQ(r.result, 1);
}

struct ChannelCase {
    const char* name;
    std::vector<uint8_t> events;
    int channel;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class TrackChannel : public testing::TestWithParam<ChannelCase> {};

TEST_P(TrackChannel, FromTheStartOfTheTrack) {
    const ChannelCase& c = GetParam();
    RunResult r = runall(onetrack(c.events));
    EXPECT_EQ(r.result, 1) << r.log;
    EXPECT_NE(r.log.find("\ntrackstart 1 " + std::to_string(c.events.size()) + " " +
                         std::to_string(c.channel) + "\n"),
              std::string::npos)
        << r.log;
}

// A text of len bytes, then events.
std::vector<uint8_t> textthen(int len, const char* events) {
    std::vector<uint8_t> bytes = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | len >> 7),
                                  (uint8_t)(len & 0x7F)};
    bytes.resize(bytes.size() + (size_t)len, 0x20);
    return concat({bytes, hexbytes(events)});
}

const ChannelCase channelcases[] = {
    {"onechannel", hexbytes("00 93 3C 40  00 83 3C 00  00 FF 2F 00"), 3},
    {"twochannels", hexbytes("00 93 3C 40  00 95 3C 40  00 FF 2F 00"), -2},
    {"metaonly", hexbytes("00 FF 03 01 41  00 FF 2F 00"), -1},
    {"runningstatusandonebytemessages", hexbytes("00 C3 05  00 06  00 D3 40  00 40  00 B3 07 10"),
     3},
    {"pastsysexandsystemmessages",
     hexbytes("00 F0 03 01 02 F7  00 F8  00 F2 00 00  00 F3 01  00 FE  00 E4 00 40  00 FF 2F 00"),
     4},
    // Empty meta events have nothing to skip; the scan goes on past them.
    {"pastemptymetaevents", hexbytes("00 FF 01 00  00 FF 2F 00  00 96 3C 40"), 6},
    // The scan looks at the window it has: the text fills it, the note lies beyond.
    {"nothingbeyondthewindow", textthen(1000, "00 99 3C 40  00 FF 2F 00"), -1},
    {"lasteventinthewindow", textthen(990, "00 99 3C 40  00 FF 2F 00"), 9},
};
INSTANTIATE_TEST_SUITE_P(Reader, TrackChannel, testing::ValuesIn(channelcases),
                         [](const testing::TestParamInfo<ChannelCase>& i) { return i.param.name; });

// The data of a meta event too long for the window are never taken for events: here they
// look like a note on channel 5 and a meta event longer than the input.
TEST(TrackChannel, LongMetaFirstEndsTheScan) {
    std::vector<uint8_t> events = hexbytes("00 FF 7F 88 01");  // length 1025
    std::vector<uint8_t> data = hexbytes("00 95 3C 40  00 FF 7F FF FF FF 7F");
    data.resize(1025, 0x00);
    events = concat({events, data, hexbytes("00 92 3C 40  00 FF 2F 00")});
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        RunResult r = runall(onetrack(events), 0, load);
        EXPECT_EQ(r.log,
                  "header 0 1 96\ntrackstart 1 1038 -1\ndeltatime 0\n"
                  "metaevent 127 1025 overlong\ndeltatime 0\nnoteon 2 60 64\ndeltatime 0\n"
                  "endoftrack\ntrackend 1\nendoffile\n");
        EXPECT_EQ(r.result, 1);
    }
}

// The scan walks the items that lie whole in the window and frames the one across its end
// with the primitives, as it frames a sysex: a system message, a text, a delta of four bytes,
// a message in running status and two system messages cross the end of the first window
// (1002 bytes of the track) one byte at a time. An item that starts in the window is taken
// whole; the scan stops at the first that starts past it. Channel 3 starts at len + 16,
// channel 5 at len + 31.
TEST(TrackChannel, ItemsAcrossTheWindowEnd) {
    for (int len = 955; len <= 1000; len++) {
        SCOPED_TRACE(len);
        std::vector<uint8_t> events = textthen(len,
                                               "00 F2 01 02  00 FF 01 03 41 42 43  81 80 80 00 93 "
                                               "3C 40  00 3C 00  00 F6  00 F3 01  00 95 3C 40  "
                                               "00 FF 2F 00");
        int expected = len + 16 >= 1002 ? -1 : len + 31 >= 1002 ? 3 : -2;
        for (uint8_t load = 0; load <= 1; load++) {
            RunResult r = runall(onetrack(events), 0, load);
            EXPECT_NE(r.log.find("\ntrackstart 1 " + std::to_string(events.size()) + " " +
                                 std::to_string(expected) + "\n"),
                      std::string::npos)
                << r.log.substr(0, 60);
        }
    }
}

TEST(Track, SkipEventsAnnouncesEveryTrack) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
        4D 54 72 6B 00 00 00 08                      // MTrk, 8 bytes
        00 92 3C 40  00 FF 2F 00
        4D 54 72 6B 00 00 00 07                      // MTrk, 7 bytes
        00 FF 51 03 07 A1 20                         // tempo: not decoded
    )");
    RunResult r = runall(file, SmfReader::SKIPEVENTS, 0, true);
    EXPECT_EQ(r.log,
              "header 2 2 96\ntrackstart 1 8 2\ntrackend 1\ntrackstart 2 7 -1\ntrackend 2\n"
              "progress 100\nendoffile\n");
    EXPECT_EQ(r.result, 1);
}

// The event that straddles the declared end is decoded whole; the next chunk is looked
// for at the declared end all the same.
TEST(Track, DeclaredLengthShorterThanTheEvents) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
        4D 54 72 6B 00 00 00 03                      // MTrk, 3 bytes
        00 90 3C                                     // its velocity is the next "M"
        4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
        00 FF 2F 00
    )");
    RunResult r = runall(file);
    EXPECT_EQ(r.log,
              "header 2 2 96\ntrackstart 1 3 0\ndeltatime 0\nnoteon 0 60 77\ntrackend 1\n"
              "trackstart 2 4 -1\ndeltatime 0\nendoftrack\ntrackend 2\nendoffile\n");
    EXPECT_EQ(r.result, 1);
}

TEST(Track, LargePauses) {
    const std::vector<uint8_t> file = onetrack(hexbytes(R"(
        87 FF FF 7F 90 3C 40     // 0xFFFFFF: no warning
        88 80 80 00 90 3C 41     // 0x1000000
        FF FF FF 7F 90 3C 42     // 0xFFFFFFF
    )"));
    EXPECT_EQ(eventlines(runlog(file)),
              "deltatime 16777215\nnoteon 0 60 64\n"
              "warning Unrealistic large pause found\ndeltatime 16777216\nnoteon 0 60 65\n"
              "warning Unrealistic large pause found\ndeltatime 268435455\nnoteon 0 60 66\n");
}

// A fault in the framing of a track or of an event, or an input cut short inside a track:
// the log, the result and the position named, with the whole-input load off and on.
struct FramingCase {
    const char* name;
    std::vector<uint8_t> file;
    std::string log;
    int result;
    int32_t eventpos;
};
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, LogResultAndPosition) {
    const FramingCase& c = GetParam();
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        RunResult r = runall(c.file, 0, load);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.eventpos, c.eventpos);
    }
}

#define HEAD "4D 54 68 64 00 00 00 06  00 00 00 01 00 60 "  // format 0, 1 track

const FramingCase framingcases[] = {
    // Four bytes more than the events: they are the next chunk's tag, read as events.
    {"declaredlongerthantheevents", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
        4D 54 72 6B 00 00 00 08                      // MTrk, 8 bytes
        00 FF 2F 00
        4D 54 72 6B 00 00 00 04                      // delta 0x4D, then 54: no status
        00 FF 2F 00
     )"),
     "header 2 2 96\ntrackstart 1 8 -1\ndeltatime 0\nendoftrack\ndeltatime 77\n"
     "error illegal midi command 54\n",
     0, 0x1B},
    // The largest chunk length: the end must not wrap to a position before the chunk. The
    // track reads on to the end of the input and fails there.
    {"largestchunklength", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B FF FF FF FF                      // MTrk, 0xFFFFFFFF bytes
        00 90 3C 40  00 FF 2F 00
     )"),
     "header 0 1 96\ntrackstart 1 4294967295 0\ndeltatime 0\nnoteon 0 60 64\n"
     "deltatime 0\nendoftrack\nerror unexpected end of file\ntrackend 1\n",
     0, 0x1B},  // a delta cut by the input's end: the event before it
    // The F7 must lie within the track: here it is the first byte of the next chunk's data.
    {"f0lastinthetrack", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
        4D 54 72 6B 00 00 00 06                      // MTrk, 6 bytes
        00 90 3C 40  00 F0                           // sysex opened at the end
        4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
        F7 FF 2F 00                                  // an F7 in the next chunk
     )"),
     "header 2 2 96\ntrackstart 1 6 0\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "error end of sysex not found or sysex too large\n",
     0, 0x1B},
    {"f7afterthetrackends", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B 00 00 00 06                      // MTrk, 6 bytes
        00 F0 03 01 02 03 F7                         // the F7 lies past the chunk
     )"),
     // The count ends the extent inside the chunk: a packet, and the track is read.
     "header 0 1 96\ntrackstart 1 6 -1\ndeltatime 0\nsysex 4 03 01 02 03\ntrackend 1\n"
     "endoffile\n",
     1, 0x1C},  // where the track's data end
    // The largest length a variable-length quantity holds, in a track that is as long as
    // it says: the data are not there, so the input ends inside the event, and nothing is
    // allocated for them.
    {"largestmetalengthpasttheinput", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B 10 00 00 0A                      // MTrk, 0x1000000A bytes
        00 FF 7F FF FF FF 7F                         // meta 7F, length 0x0FFFFFFF
        00 90 3C 40
     )"),
     "header 0 1 96\ntrackstart 1 268435466 -1\ndeltatime 0\n"
     "error unexpected end of file\nmetaevent 127 268435455 null\ntrackend 1\n",
     0, 0x16 + 1},
    // The meta event runs past the input, inside the chunk's declared end: its data cannot
    // be read.
    {"metaskippasttheinput", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B 00 00 08 00                      // MTrk, 2048 bytes, 5 of them here
        00 FF 7F A0 00                               // meta 7F, length 4096
     )"),
     "header 0 1 96\ntrackstart 1 2048 -1\ndeltatime 0\n"
     "error unexpected end of file\nmetaevent 127 4096 null\ntrackend 1\n",
     0, 0x17},
    // Cut short by the end of the input: the track still ends as usual, but neither it
    // nor the file is reported as read.
    // Two channels end the scan before the cut, so the event loop meets it.
    {"insidetext",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0E  00 90 3C 40 00 91 3C 40  00 FF 01 05 41 42"),
     "header 0 1 96\ntrackstart 1 14 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\ntextevent 1 5 text null\n"
     "trackend 1\n",
     0, 0x1F},
    {"insidetimesignature",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0E  00 90 3C 40 00 91 3C 40  00 FF 58 04 04 02"),
     "header 0 1 96\ntrackstart 1 14 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\nmetaevent 88 4 null\n"
     "trackend 1\n",
     0, 0x1F},
    {"insidesequencenumber",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0D  00 90 3C 40 00 91 3C 40  00 FF 00 02 01"),
     "header 0 1 96\ntrackstart 1 13 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\nseqnumber 0\ntrackend 1\n",
     0, 0x1F},
    {"insidesmpteoffset",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0E  00 90 3C 40 00 91 3C 40  00 FF 54 05 01 02"),
     "header 0 1 96\ntrackstart 1 14 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\ntrackend 1\n",
     0, 0x1F},
    {"insidetempo",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0E  00 90 3C 40 00 91 3C 40  00 FF 51 03 07 A1"),
     "header 0 1 96\ntrackstart 1 14 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\ntempo 0\ntrackend 1\n",
     0, 0x1F},
    {"insidechannelprefix",
     hexbytes(HEAD "4D 54 72 6B 00 00 00 0C  00 90 3C 40 00 91 3C 40  00 FF 20 01"),
     "header 0 1 96\ntrackstart 1 12 -2\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 60 64\ndeltatime 0\nerror unexpected end of file\nchannelprefix -1\n"
     "trackend 1\n",
     0, 0x1F},
    // The channel scan meets the cut first and says nothing: the track starts, and the
    // event loop reports the cut once, where it meets it.
    {"insidethescan", hexbytes(HEAD "4D 54 72 6B 00 00 00 06  00 FF 01 05 41 42"),
     "header 0 1 96\ntrackstart 1 6 -1\ndeltatime 0\nerror unexpected end of file\n"
     "textevent 1 5 text null\ntrackend 1\n",
     0, 0x17},
    // Cut inside a delta: one report, no deltatime() for an event that is not there, and
    // the track ends. The event before the cut is the position named.
    {"insideadelta", hexbytes(HEAD "4D 54 72 6B 00 00 00 08  00 90 3C 40  81"),
     "header 0 1 96\ntrackstart 1 8 0\ndeltatime 0\nnoteon 0 60 64\n"
     "error unexpected end of file\ntrackend 1\n",
     0, 0x17},
    // Cut inside a channel message in the track's first window, which the scan covers: the
    // scan ends there with the channel it had seen, and every event before the cut comes.
    {"insidethefirstwindow", hexbytes(HEAD "4D 54 72 6B 00 00 00 08  00 90 3C 40  00 91 3C"),
     "header 0 1 96\ntrackstart 1 8 0\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "error unexpected end of file\ntrackend 1\n",
     0, 0x1B},
    // Cut after the first window: a text of 1020 bytes carries the reading past it, and the
    // note after it is cut.
    {"afterthefirstwindow",
     concat({hexbytes(HEAD "4D 54 72 6B 00 00 05 00  00 FF 01 87 7C"),
             std::vector<uint8_t>(1020, 0x61), hexbytes("00 90 3C 40  00 90 3E")}),
     "header 0 1 96\ntrackstart 1 1280 -1\ndeltatime 0\ntextevent 1 1020 text " +
         hexstring(std::vector<uint8_t>(1020, 0x61)) +
         "\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\nerror unexpected end of file\n"
         "trackend 1\n",
     0, 0x16 + 5 + 1020 + 4 + 1},
    {"insidethelength", hexbytes(HEAD "4D 54 72 6B 00 00"),
     "header 0 1 96\nerror unexpected end of file\ntrackstart 1 0 -1\ntrackend 1\n", 0, 0x0E},
    // The end of the input inside the tag is the fault, reported once.
    {"insidethetag", hexbytes(HEAD "4D 54"), "header 0 1 96\nerror unexpected end of file\n", 0,
     0x0E},
    // A second track: the first one's cut is not hidden by the failure of the next.
    {"firstoftwo",
     hexbytes(
         "4D 54 68 64 00 00 00 06  00 02 00 02 00 60  4D 54 72 6B 00 00 00 08  00 FF 01 05 41"),
     "header 2 2 96\ntrackstart 1 8 -1\ndeltatime 0\nerror unexpected end of file\n"
     "textevent 1 5 text null\ntrackend 1\n",
     0, 0x17},
};
INSTANTIATE_TEST_SUITE_P(Reader, Framing, testing::ValuesIn(framingcases),
                         [](const testing::TestParamInfo<FramingCase>& i) { return i.param.name; });

// The progress lines of a run over count timing clocks, two bytes each, against the
// percentages of their positions worked out here.
std::string expectedprogress(int count) {
    int32_t size = 22 + 2 * count;
    std::string log;
    int last = -1;
    for (int i = 0; i < count; i++) {
        int pct = (int)((22 + 2 * i) * 100 / size);
        if (pct != last)
            log += "progress " + std::to_string(pct) + "\n";
        last = pct;
        log += "deltatime 0\ntimingclock\n";
    }
    return log + "progress 100\n";
}

TEST(Progress, OnlyWhenThePercentageChanges) {
    for (int count : {1, 5, 64, 89, 500, 1500, 20011}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> events;
        for (int i = 0; i < count; i++)
            events = concat({events, {0x00, 0xF8}});
        RunResult r = runall(onetrack(events), 0, 0, true);
        EXPECT_EQ(eventlines(r.log), expectedprogress(count));
    }
}

// Positions times 100 leave 32 bits here. The file is sparse: the meta event's data are a
// hole.
TEST(Progress, LargeInput) {
    std::string path = scratchpath("large.mid");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> head = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B 01 7D 78 4B                      // MTrk, 25000011 bytes
        00 FF 7F 8B F5 F0 40                         // meta 7F, length 25000000
    )");
    fwrite(head.data(), 1, head.size(), f);
    fseek(f, 22 + 7 + 25000000, SEEK_SET);
    std::vector<uint8_t> tail = hexbytes("00 FF 2F 00");
    fwrite(tail.data(), 1, tail.size(), f);
    fclose(f);
    Recorder<> r(path.c_str());
    r.showprogress = true;
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.log,
              "header 0 1 96\ntrackstart 1 25000011 -1\nprogress 0\ndeltatime 0\n"
              "metaevent 127 25000000 overlong\nprogress 99\ndeltatime 0\nendoftrack\n"
              "trackend 1\nprogress 100\nendoffile\n");
    remove(path.c_str());
}

// A meta event whose data run past the input is not read; one whose decoding takes less
// than its length (a tempo) is skipped to its declared end without a read, so the reader
// can stand past the end of the input while the chunk goes on. The percentage of the
// input read is then still at most 100: neither 6989 nor a value wrapped to 16 bits. Both
// inputs were found by the fuzz targets and are kept in fuzz/crashes/ too, there with
// the meta types they had.
TEST(Progress, PastTheEndOfTheInputIsAHundred) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 00 00 10 00      // MTrk, 4096 bytes, far more than the input holds
        00 FF 01 8F 50 61 62         // text of 2000 bytes, the input ends after two
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.log,
              "header 2 1 96\n"
              "trackstart 1 4096 -1\n"
              "progress 75\n"
              "deltatime 0\n"
              "error unexpected end of file\n"  // the text's data
              "textevent 1 2000 text null\n"
              "trackend 1\n");

    std::vector<uint8_t> tempo = file;
    tempo[24] = 0x51;  // a tempo of 2000 bytes, of which the input holds two: 61 62
    tempo.push_back(0x63);
    r = runall(tempo, 0, 0, true);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.log,
              "header 2 1 96\n"
              "trackstart 1 4096 -1\n"
              "progress 73\n"
              "deltatime 0\n"
              "tempo 6382179\n"
              "progress 100\n"
              "error unexpected end of file\n"  // the delta time, once; no event follows
              "trackend 1\n");
}

// With a declared end far past the input, 2027 * 100 / 29 does not fit 16 bits.
TEST(Progress, FarPastTheEndDoesNotWrap) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 7F 00 00 00
        00 FF 51 FF FF 7F 00 00 00   // a tempo of 2097151 bytes
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.log.find("progress 100\nerror unexpected end of file\n"), std::string::npos)
        << r.log;
}

// No damaged input may crash, hang or be reported as read: every prefix of a valid file
// fails, and so does (or reads) every file with one byte changed, in bounded time.
const char* const validfile = R"(
    4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
    4D 54 72 6B 00 00 00 2C                      // MTrk, 44 bytes
    00 FF 03 02 41 42                            // track name
    00 FF 51 03 07 A1 20                         // tempo
    00 B0 65 00 00 B0 64 00 00 B0 06 0C          // bend range
    00 90 3C 40  60 3C 00                        // a note
    00 F0 05 7E 7F 09 01 F7                      // GM reset
    00 FF 2F 00
    4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
    00 C1 05  83 00 91 40 40  00 FF 2F 00
)";

TEST(Damaged, EveryPrefixFails) {
    const std::vector<uint8_t> file = hexbytes(validfile);
    RunResult whole = runall(file);
    ASSERT_EQ(whole.result, 1) << whole.log;
    for (size_t n = 0; n < file.size(); n++) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> prefix(file.begin(), file.begin() + (long)n);
        for (uint8_t load = 0; load <= 1; load++) {
            RunResult r = runall(prefix, 0, load);
            EXPECT_EQ(r.result, 0) << r.log;
            EXPECT_EQ(r.log.find("endoffile"), std::string::npos) << r.log;
            EXPECT_NE(r.log.find("error "), std::string::npos) << r.log;
        }
    }
}

// run() returns 1 exactly when the log ends in endoffile, and never after an error.
TEST(Damaged, EveryByteChanged) {
    const std::vector<uint8_t> file = hexbytes(validfile);
    for (size_t i = 0; i < file.size(); i++) {
        for (int value : {0x00, 0x7F, 0x80, 0xF0, 0xF7, 0xFF}) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(value));
            std::vector<uint8_t> bad = file;
            bad[i] = (uint8_t)value;
            for (uint8_t load = 0; load <= 1; load++) {
                RunResult r = runall(bad, 0, load);
                const std::string last = "endoffile\n";
                bool ended = r.log.size() >= last.size() &&
                             r.log.compare(r.log.size() - last.size(), last.size(), last) == 0;
                bool failed =
                    r.log.rfind("error ", 0) == 0 || r.log.find("\nerror ") != std::string::npos;
                EXPECT_EQ(r.result, ended ? 1 : 0) << r.log;
                EXPECT_FALSE(r.result == 1 && failed) << r.log;
                EXPECT_LT(r.log.size(), 4096u);
            }
        }
    }
}

// A reader whose second deltatime() moves the reader before the event after it is decoded.
class MovingReader : public Recorder<> {
public:
    MovingReader(const char* name, uint8_t load, std::function<void(MovingReader&)> move)
        : Recorder(name, nullptr, load), move_(std::move(move)) {}
    int deltatime(uint32_t ticks) override {
        Recorder<>::deltatime(ticks);
        if (++deltas_ == 2)
            move_(*this);
        return 1;
    }

private:
    std::function<void(MovingReader&)> move_;
    int deltas_ = 0;
};

struct MoveCase {
    const char* name;
    std::function<void(MovingReader&)> move;  // the reader stands at 0x1B, on 91 3D 41
    const char* lines;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class TrackMove : public testing::TestWithParam<MoveCase> {};

// The track loop's one look at a delta also covers the event after it; once a deltatime()
// callback has moved the reader, that look is stale and the event is decoded from where
// the reader now stands.
TEST_P(TrackMove, EventIsDecodedWhereTheDeltatimeCallbackLeftTheReader) {
    const MoveCase& c = GetParam();
    std::string path = scratchpath("input.mid");
    // Bytes after the track that no event reaches, so that a refill brings other bytes to
    // where the window stood.
    writefile(path,
              concat({onetrack(hexbytes("00 90 3C 40  00 91 3D 41  00 92 3E 42  00 FF 2F 00")),
                      std::vector<uint8_t>(40, 0x00)}));
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        MovingReader r(path.c_str(), load, c.move);
        EXPECT_EQ(r.run(), 1);
        EXPECT_EQ(eventlines(r.log), c.lines);
    }
}

const MoveCase movecases[] = {
    // Onto the status of the third note, past its delta.
    {"seekforward", [](MovingReader& r) { r.seek(0x1F); },
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 2 62 66\ndeltatime 0\nendoftrack\n"},
    {"seekback", [](MovingReader& r) { r.seek(0x17); },
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
     "noteon 1 61 65\ndeltatime 0\nnoteon 2 62 66\ndeltatime 0\nendoftrack\n"},
    {"read", [](MovingReader& r) { EXPECT_NE(r.read(4), nullptr); },
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 2 62 66\ndeltatime 0\nendoftrack\n"},
    // A look at a whole window refills it: the unread bytes move to its front, so the old
    // look now points at other bytes. The event is the same.
    {"peekthatrefills",
     [](MovingReader& r) {
         EXPECT_EQ(r.peek(WINDOWSIZE), nullptr);
         EXPECT_EQ(r.getwinpos(), 0);
         EXPECT_EQ(r.getfilepos(), 0x1B);
     },
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 1 61 65\ndeltatime 0\n"
     "noteon 2 62 66\ndeltatime 0\nendoftrack\n"},
};
INSTANTIATE_TEST_SUITE_P(Reader, TrackMove, testing::ValuesIn(movecases),
                         [](const testing::TestParamInfo<MoveCase>& i) { return i.param.name; });

// Huge deltas cost no more than small ones, and the clocks keep the exact sums.
TEST(Damaged, HugeDeltas) {
    std::vector<uint8_t> events;
    for (int i = 0; i < 2000; i++)
        events = concat({events, hexbytes("FF FF FF 7F F8")});
    std::string path = scratchpath("input.mid");
    writefile(path, onetrack(events));
    Recorder<> r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    // 2000 * 0x0FFFFFFF ticks = 536870910000, whole; at 96 ticks and 500000 us per quarter
    // that is 2796202656250 ms, modulo 2^32.
    EXPECT_EQ(r.getticks(), 536870910000ULL);
    EXPECT_EQ(r.getmstime(), (uint32_t)(2796202656250ULL % 4294967296ULL));
}

}  // namespace
