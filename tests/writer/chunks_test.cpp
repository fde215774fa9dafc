// Chunks, delta times, running status and the encoders, checked against whole files
// written out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/support.h"
#include "writer/logwriter.h"

namespace {

// A new fixture object is built for each test, so each one starts with an empty out.mid. The path
// is declared before the writer because members are initialised in declaration order and w is
// built from path.
class Chunks : public testing::Test {
protected:
    std::string path = scratchpath("out.mid");
    LogWriter w{path};

    // The close has to come before the read: it ends an open track, patches the chunk length and
    // the track count, and empties the buffer. With the default log, a warning that the test did
    // not announce fails it too. Both checks are non-fatal, so the bytes are returned even after a
    // failure.
    std::vector<uint8_t> finish(const std::string& log = "") {
        EXPECT_EQ(w.close(), 1);
        EXPECT_EQ(w.log, log);
        return readfile(path);
    }
};

// 14 bytes of header, 8 of chunk head and 11 of events make 33. The 11 are 7 for the tempo and 4
// for the end of track, which the tests do not write themselves.
const char* const thirtythree = R"(
    4D 54 68 64 00 00 00 06      // MThd, length 6
    00 00 00 01 00 60            // format 0, 1 track, 96 ticks per quarter
    4D 54 72 6B 00 00 00 0B      // MTrk, 11 bytes
    00 FF 51 03 07 A1 20         // tempo 500000
    00 FF 2F 00                  // end of track
)";

// The track is left open on purpose: close() has to add the end of track and fill in the length
// 0B.
TEST_F(Chunks, HeaderTrackAndTempoMakeThe33ByteFile) {
    w.header(0, 1, 96);
    w.trackstart();
    w.tempo(500000);
    EXPECT_EQ(w.gettrackcount(), 1);
    EXPECT_EQ(w.getdivision(), 96);
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(thirtythree)));
}

// The inner braces make the destructor run before the file is read. It has to do the same
// completing work as close(), so the expected bytes are the same.
TEST(ChunksDestructor, CompletesTheFileWithoutClose) {
    std::string path = scratchpath("out.mid");
    {
        SmfWriter w(path.c_str());
        w.header(0, 1, 96);
        w.trackstart();
        w.tempo(500000);
    }
    EXPECT_EQ(hexstring(readfile(path)), hexstring(hexbytes(thirtythree)));
}

// A caller's stream gets the file from its byte 0, wherever it stood, keeps what lay past
// the file's end, and stays open after close() and after the destructor alike. The name
// beside it is not opened.
TEST(ChunksStream, FileGoesIntoTheCallersStreamWhichStaysOpen) {
    std::string path = scratchpath("out.mid");
    writefile(path, std::vector<uint8_t>(40, 0xEE));
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseek(f, 30, SEEK_SET), 0);
    {
        SmfWriter w(scratchpath("missing/out.mid").c_str(), f);
        ASSERT_EQ(w.getf(), f);
        w.header(0, 1, 96);
        w.trackstart();
        w.tempo(500000);
        EXPECT_EQ(w.close(), 1);
        EXPECT_EQ(w.getf(), nullptr);
    }
    std::vector<uint8_t> back(41);
    ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(fread(back.data(), 1, back.size(), f), 40u);
    back.resize(40);
    EXPECT_EQ(hexstring(back),
              hexstring(hexbytes((std::string(thirtythree) + "EE EE EE EE EE EE EE").c_str())));

    EXPECT_EQ(fclose(f), 0);

    // Without close(): the destructor completes the file and flushes the stream.
    std::string other = scratchpath("other.mid");
    f = fopen(other.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    {
        SmfWriter w(nullptr, f);
        w.header(0, 1, 96);
        w.trackstart();
        w.noteon(0, 60, 100);
    }
    EXPECT_EQ(hexstring(readfile(other)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 08  00 90 3C 64  00 FF 2F 00
    )")));
    EXPECT_EQ(fputc(0x55, f), 0x55);
    EXPECT_EQ(fclose(f), 0);
}

// The header is given 0 tracks and the finished file says 3, so the count is patched at the close.
// Each later trackstart() also ends the track before it, which gives three chunks of 4 bytes.
TEST_F(Chunks, TrackCountBecomesTheNumberOfTracksStarted) {
    w.header(1, 0, 480);
    w.trackstart();
    w.trackstart();
    w.trackstart();
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 01 E0    // 3 tracks, 480 ticks
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
    )")));
}

// close() leaves the header alone when it already holds the count, but not once a caller
// wrote over it.
TEST_F(Chunks, TrackCountWrittenOverIsPatchedAgain) {
    w.header(1, 2, 96);
    w.seek(10);
    w.putword(7);
    w.seek(14);
    w.trackstart();
    w.trackstart();
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60    // 2 tracks, 96 ticks
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
    )")));
}

// The count is patched only when a track was started. Here the 5 stays, although the file holds no
// track at all.
TEST_F(Chunks, NoTrackKeepsTheHeaderAsGiven) {
    w.header(1, 5, 96);
    EXPECT_EQ(hexstring(finish()), "4D 54 68 64 00 00 00 06 00 01 00 05 00 60");
}

// Both chunks are 8 bytes: 4 for the note and 4 for the end of track. If running status carried
// over, the second track would begin 00 3C 64, with no status that a reader of that chunk alone
// could apply.
TEST_F(Chunks, TrackStartEndsTheOpenTrackAndResetsRunningStatus) {
    w.header(1, 2, 96);
    w.trackstart();
    w.noteon(0, 60, 100);
    w.deltatime(7);  // left over at the track's end
    w.trackstart();
    w.noteon(0, 60, 100);
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 08
        00 90 3C 64  07 FF 2F 00     // the pending delta goes with the end of track
        4D 54 72 6B 00 00 00 08
        00 90 3C 64  00 FF 2F 00     // a new track writes its first status in full
    )")));
}

// The first trackend() uses up the pending 96 (hex 60) and closes the chunk at 8 bytes. The second
// call, and later close(), find no open track and must not add another FF 2F 00 or change the
// length.
TEST_F(Chunks, SecondTrackEndWritesNothing) {
    w.header(0, 1, 96);
    w.trackstart();
    w.noteon(0, 60, 100);
    w.deltatime(96);
    w.trackend();
    w.trackend();
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 08  00 90 3C 64  60 FF 2F 00
    )")));
}

// A long track moves the buffer away from the chunk head, so the length is patched
// through the stream.
TEST_F(Chunks, LongTrackLengthIsPatchedOutsideTheBuffer) {
    w.header(0, 1, 96);
    w.trackstart();
    for (int i = 0; i < 1000; i++)
        w.control(0, 7, 100);  // 4 bytes each: status always written
    std::vector<uint8_t> file = finish();
    // Header, chunk head, 1000 events and the end of track. The size also shows that writing
    // resumes at the file's end after the length was patched near its start.
    ASSERT_EQ(file.size(), 14u + 8u + 4000u + 4u);
    EXPECT_EQ(hexstring(file.data(), 22), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 0F A4      // 4004 bytes
    )")));
    EXPECT_EQ(hexstring(file.data() + 22, 8), "00 B0 07 64 00 B0 07 64");
    EXPECT_EQ(hexstring(file.data() + file.size() - 8, 8), "00 B0 07 64 00 FF 2F 00");
}

// Deltas are collected until an event takes them. The large-pause warning depends on the single
// call: 0x00FFFFFF is the highest value that passes silently. The second and third notes use
// running status, so the chunk is 4 + 6 + 6 + 4 = 20 bytes, hex 14.
TEST_F(Chunks, DeltasAddUpAndLargeOnesAreWarnedAbout) {
    w.header(0, 1, 96);
    w.trackstart();
    w.deltatime(10);
    w.deltatime(20);
    w.noteon(0, 60, 100);
    w.deltatime(0x00FFFFFF);
    w.noteon(0, 62, 100);
    w.deltatime(0x01000000);
    w.noteon(0, 64, 100);
    EXPECT_EQ(hexstring(finish("warning generating unrealistic large pause\n")),
              hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 14
        1E 90 3C 64                  // 10 + 20
        87 FF FF 7F 3E 64            // 0x00FFFFFF: no warning
        88 80 80 00 40 64            // 0x01000000: one warning, written all the same
        00 FF 2F 00
    )")));
}

struct DeltaCase {
    const char* name;
    // Passed to deltatime() in this order, all before a single note, so that they form one pending
    // delta.
    std::vector<uint32_t> deltas;
    const char* bytes;  // the track's events
    std::string log;
};
// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be shown as raw bytes of the struct.
void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class ChunksDelta : public testing::TestWithParam<DeltaCase> {};

// Sums past four bytes are clipped with a warning, never wrapped.
TEST_P(ChunksDelta, PendingDeltaIsClippedToFourBytes) {
    const DeltaCase& c = GetParam();
    std::string path = scratchpath("out.mid");
    LogWriter w(path);
    w.header(0, 1, 96);
    w.trackstart();
    for (uint32_t d : c.deltas)
        w.deltatime(d);
    w.noteon(0, 60, 100);
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(w.log, c.log);
    std::vector<uint8_t> file = readfile(path);
    // The events start at byte 22, after 14 bytes of header and 8 of chunk head. The size is
    // unsigned, so a shorter file would make the subtraction below wrap to a huge length; the
    // fatal check stops the test first.
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(hexstring(file.data() + 22, file.size() - 22), hexstring(hexbytes(c.bytes)));
}

const std::string large = "warning generating unrealistic large pause\n";
// Expected once for a pending delta, even where the sum is already over the limit before the last
// call, as with 0xFFFFFFFF and then 1.
const std::string clipped = "warning delta time too large, clipped\n";

// In manysmall no single call is large enough for the first warning. Sixteen of them add up to
// 0x0FFFFFF0, which still fits in four bytes; the seventeenth makes 0x10FFFFEF, which is clipped
// to 0x0FFFFFFF. The name of each case becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , ChunksDelta,
    testing::Values(
        DeltaCase{"largest", {0x0FFFFFFF}, "FF FF FF 7F 90 3C 64 00 FF 2F 00", large},
        DeltaCase{"oneover", {0x0FFFFFFF, 1}, "FF FF FF 7F 90 3C 64 00 FF 2F 00", large + clipped},
        // 32-bit arithmetic would wrap this to 0 and write 00 without a word.
        DeltaCase{"wraps32", {0xFFFFFFFF, 1}, "FF FF FF 7F 90 3C 64 00 FF 2F 00", large + clipped},
        DeltaCase{"manysmall", std::vector<uint32_t>(17, 0x00FFFFFF),
                  "FF FF FF 7F 90 3C 64 00 FF 2F 00", clipped}),
    [](const testing::TestParamInfo<DeltaCase>& i) { return i.param.name; });

// One call of the time operations: settime(), deltatime(), a note-on of the given note, a
// new track, or the time gettime() must give at that point.
struct TimeStep {
    enum { SET, DELTA, NOTE, TRACK, TIME } op;
    uint64_t value;
};
struct TimeCase {
    const char* name;
    std::vector<TimeStep> steps;
    const char* bytes;  // every track chunk, from the first MTrk on
    std::string log;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class ChunksTime : public testing::TestWithParam<TimeCase> {};

TEST_P(ChunksTime, EventsStandAtTheTimesGiven) {
    const TimeCase& c = GetParam();
    std::string path = scratchpath("out.mid");
    LogWriter w(path);
    w.header(0, 1, 96);
    w.trackstart();
    for (const TimeStep& step : c.steps) {
        switch (step.op) {
            case TimeStep::SET:
                w.settime(step.value);
                break;
            case TimeStep::DELTA:
                w.deltatime((uint32_t)step.value);
                break;
            case TimeStep::NOTE:
                w.noteon(0, (int)step.value, 100);
                break;
            case TimeStep::TRACK:
                w.trackstart();
                break;
            case TimeStep::TIME:
                EXPECT_EQ(w.gettime(), step.value);
                break;
        }
    }
    w.trackend();
    EXPECT_EQ(w.gettime(), 0u);  // outside a track
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(w.log, c.log);
    std::vector<uint8_t> file = readfile(path);
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(hexstring(file.data() + 14, file.size() - 14), hexstring(hexbytes(c.bytes)));
}

constexpr uint64_t LIMIT = 0x0FFFFFFF;  // the largest delta four bytes hold

INSTANTIATE_TEST_SUITE_P(
    , ChunksTime,
    testing::Values(
        // Equal times give deltas of 0; the time of the last event is where the next
        // counts from.
        TimeCase{"equaltimes",
                 {{TimeStep::SET, 0},
                  {TimeStep::NOTE, 60},
                  {TimeStep::SET, 0},
                  {TimeStep::NOTE, 62},
                  {TimeStep::SET, 96},
                  {TimeStep::TIME, 96},
                  {TimeStep::NOTE, 64},
                  {TimeStep::SET, 96},
                  {TimeStep::NOTE, 65},
                  {TimeStep::TIME, 96}},
                 "4D 54 72 6B 00 00 00 11  00 90 3C 64  00 3E 64  60 40 64  00 41 64  00 FF 2F 00",
                 ""},
        // A step past the limit is warned about as a large pause and clipped as a sum of
        // deltas is; the event still counts at its time, so the next is 5 after it.
        TimeCase{"pastthelimit",
                 {{TimeStep::SET, LIMIT + 1},
                  {TimeStep::NOTE, 60},
                  {TimeStep::SET, LIMIT + 6},
                  {TimeStep::NOTE, 62},
                  {TimeStep::TIME, LIMIT + 6}},
                 "4D 54 72 6B 00 00 00 0E  FF FF FF 7F 90 3C 64  05 3E 64  00 FF 2F 00",
                 large + clipped},
        // The warning starts at a step of 2^24 past the time of the next event: one short
        // of it is written as it stands.
        TimeCase{"largepause",
                 {{TimeStep::SET, 0xFFFFFF},
                  {TimeStep::NOTE, 60},
                  {TimeStep::SET, 0xFFFFFF + 0x1000000},
                  {TimeStep::NOTE, 62}},
                 "4D 54 72 6B 00 00 00 11  87 FF FF 7F 90 3C 64  88 80 80 00 3E 64  00 FF 2F 00",
                 large},
        // With a pending delta the step is measured past it: 2^24 + 0xFF after 0x100
        // pending is no large pause.
        TimeCase{"pastthepending",
                 {{TimeStep::DELTA, 0x100}, {TimeStep::SET, 0x10000FF}, {TimeStep::NOTE, 60}},
                 "4D 54 72 6B 00 00 00 0B  88 80 81 7F 90 3C 64  00 FF 2F 00",
                 ""},
        // Times past 2^32 are kept whole.
        TimeCase{"past2to32",
                 {{TimeStep::SET, 1ull << 33},
                  {TimeStep::NOTE, 60},
                  {TimeStep::SET, (1ull << 33) + 1},
                  {TimeStep::NOTE, 62},
                  {TimeStep::DELTA, 2},
                  {TimeStep::TIME, (1ull << 33) + 3}},
                 "4D 54 72 6B 00 00 00 0E  FF FF FF 7F 90 3C 64  01 3E 64  02 FF 2F 00",
                 large + clipped},
        // deltatime() adds to the time settime() gave; settime() replaces what deltatime()
        // added, also with a time before it, as long as no event written is later.
        TimeCase{"mixed",
                 {{TimeStep::NOTE, 60},
                  {TimeStep::DELTA, 10},
                  {TimeStep::DELTA, 20},
                  {TimeStep::TIME, 30},
                  {TimeStep::SET, 40},
                  {TimeStep::DELTA, 5},
                  {TimeStep::TIME, 45},
                  {TimeStep::NOTE, 62},
                  {TimeStep::SET, 50},
                  {TimeStep::DELTA, 3},
                  {TimeStep::NOTE, 64},
                  {TimeStep::DELTA, 100},
                  {TimeStep::TIME, 153},
                  {TimeStep::SET, 60},
                  {TimeStep::NOTE, 65}},
                 "4D 54 72 6B 00 00 00 11  00 90 3C 64  2D 3E 64  08 40 64  07 41 64  00 FF 2F 00",
                 ""},
        // A new track starts at 0, whatever the last one reached.
        TimeCase{"newtrack",
                 {{TimeStep::SET, 100},
                  {TimeStep::NOTE, 60},
                  {TimeStep::TRACK, 0},
                  {TimeStep::TIME, 0},
                  {TimeStep::SET, 5},
                  {TimeStep::NOTE, 62}},
                 "4D 54 72 6B 00 00 00 08  64 90 3C 64  00 FF 2F 00"
                 "4D 54 72 6B 00 00 00 08  05 90 3E 64  00 FF 2F 00",
                 ""}),
    [](const testing::TestParamInfo<TimeCase>& i) { return i.param.name; });

TEST_F(Chunks, TimeBeforeTheLastEventIsRefused) {
    w.header(0, 1, 96);
    w.trackstart();
    w.settime(96);
    w.noteon(0, 60, 100);
    w.settime(96);  // the same time is no step back
    EXPECT_DEATH(w.settime(95), "seqfile: settime: requirement failed: ticks >= lasttime_");
}

// The 50 is forgotten and counting restarts at zero: the note gets 03, where a sum would have
// given 53, hex 35.
TEST_F(Chunks, DroppedDeltaIsNotWritten) {
    w.header(0, 1, 96);
    w.trackstart();
    w.deltatime(50);
    w.dropdelta();
    w.deltatime(3);
    w.noteon(0, 60, 100);
    std::vector<uint8_t> file = finish();
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(hexstring(file.data() + 22, file.size() - 22), "03 90 3C 64 00 FF 2F 00");
}

TEST_F(Chunks, RunningStatusCanBeSwitchedOff) {
    w.header(0, 1, 96);
    w.trackstart();
    // The switch is static and so shared by every writer in the process. It is set back to 1
    // before any check that could leave the test early, or later tests would get full status bytes
    // where they expect running status.
    SmfWriter::userunningstatus = 0;
    w.noteon(0, 60, 100);
    w.noteon(0, 62, 100);
    SmfWriter::userunningstatus = 1;
    std::vector<uint8_t> file = finish();
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(hexstring(file.data() + 22, file.size() - 22), "00 90 3C 64 00 90 3E 64 00 FF 2F 00");
}

struct VarlenCase {
    const char* name;
    uint32_t value;
    // Compared as text with the result of hexstring(), so it needs that form exactly: two capital
    // digits per byte and single spaces.
    const char* bytes;
};
void PrintTo(const VarlenCase& c, std::ostream* os) { *os << c.name; }

class ChunksVarlen : public testing::TestWithParam<VarlenCase> {};

// The number is written without a header or a track, so it is the whole file. It is split into
// groups of 7 bits, the highest first, with the top bit set on all but the last byte: 0x80 gives
// the groups 1 and 0, written 81 00.
TEST_P(ChunksVarlen, EncodesInAtMostFourBytes) {
    std::string path = scratchpath("out.mid");
    LogWriter w(path);
    w.putvarlen(GetParam().value);
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(hexstring(readfile(path)), GetParam().bytes);
}

// The cases stand on both sides of each change of length, such as 0x3FFF in two bytes and 0x4000
// in three. Values above 0x0FFFFFFF come out as that largest one instead of losing their high
// bits.
INSTANTIATE_TEST_SUITE_P(, ChunksVarlen,
                         testing::Values(VarlenCase{"zero", 0, "00"},
                                         VarlenCase{"onebyte", 0x7F, "7F"},
                                         VarlenCase{"twobytes", 0x80, "81 00"},
                                         VarlenCase{"twobytesfull", 0x3FFF, "FF 7F"},
                                         VarlenCase{"threebytes", 0x4000, "81 80 00"},
                                         VarlenCase{"threebytesfull", 0x1FFFFF, "FF FF 7F"},
                                         VarlenCase{"fourbytes", 0x200000, "81 80 80 00"},
                                         VarlenCase{"largest", 0x0FFFFFFF, "FF FF FF 7F"},
                                         VarlenCase{"oneover", 0x10000000, "FF FF FF 7F"},
                                         VarlenCase{"top", 0xFFFFFFFF, "FF FF FF 7F"}),
                         [](const testing::TestParamInfo<VarlenCase>& i) { return i.param.name; });

TEST_F(Chunks, FixedWidthNumbersAreBigEndian) {
    w.putword(0x1234);
    w.putword(0x12345);  // only the low 16 bits
    // Only the low 24 bits are written, so 0x12345678 leaves 34 56 78.
    w.put24(0x12345678);
    w.putlong(0x89ABCDEF);
    EXPECT_EQ(hexstring(finish()), "12 34 23 45 34 56 78 89 AB CD EF");
}

TEST_F(Chunks, StatusBelow80IsRefused) {
    // EXPECT_DEATH runs the call in a child process. The writer in this process is untouched,
    // which is why it can still be closed afterwards and its file is empty.
    EXPECT_DEATH(w.putstatus(0x7F), "code >= 0x80");
    EXPECT_EQ(finish(), std::vector<uint8_t>());
}

// An event after trackend() would land on the finished track's first bytes: it stops the
// program instead, and the report names the check and its condition, not a source path.
TEST_F(Chunks, EventAfterTheTrackEndIsRefused) {
    w.header(0, 1, 96);
    w.trackstart();
    w.noteon(0, 60, 100);
    w.noteon(0, 62, 100);
    w.trackend();
    EXPECT_DEATH(w.noteon(1, 64, 100), "^seqfile: putdelta: requirement failed: trackpos_ > 0\n$");
    // The refused note leaves no trace. The second note has no status byte, so the chunk holds 4 +
    // 3 + 4 = 11 bytes, hex 0B.
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 0B  00 90 3C 64  00 3E 64  00 FF 2F 00
    )")));
}

// One call of each way an event is written.
struct EventCall {
    const char* name;
    // Takes the base class, so the table can be run on a LogWriter. A new way of writing an event
    // is covered by the test below only once it has an entry in eventcalls.
    std::function<void(SmfWriter&)> write;
};
void PrintTo(const EventCall& c, std::ostream* os) { *os << c.name; }

// The body carries its own length byte: 03 counts the three bytes after it, and the call passes 4
// for all of them.
const uint8_t SYSEXBODY[] = {0x03, 0x43, 0x10, 0xF7};
const uint8_t NOTEBYTES[] = {0x3C, 0x40};

const EventCall eventcalls[] = {
    {"noteon", [](SmfWriter& w) { w.noteon(0, 60, 100); }},
    {"noteoff", [](SmfWriter& w) { w.noteoff(0, 60, 0); }},
    {"keypressure", [](SmfWriter& w) { w.keypressure(0, 60, 1); }},
    {"volume", [](SmfWriter& w) { w.volume(0, 100); }},
    {"program", [](SmfWriter& w) { w.program(0, 5); }},
    {"chanpressure", [](SmfWriter& w) { w.chanpressure(0, 5); }},
    {"pitchbend", [](SmfWriter& w) { w.pitchbend(0, 8192); }},
    {"bendrange", [](SmfWriter& w) { w.bendrange(0, 2); }},
    {"metaevent", [](SmfWriter& w) { w.metaevent(0x7F, 0, nullptr); }},
    {"textevent", [](SmfWriter& w) { w.textevent(1, -1, "abc"); }},
    {"tempo", [](SmfWriter& w) { w.tempo(500000); }},
    {"keysig", [](SmfWriter& w) { w.keysig(-3, 1); }},
    {"songposition", [](SmfWriter& w) { w.songposition(1); }},
    {"songstart", [](SmfWriter& w) { w.songstart(); }},
    {"sysex", [](SmfWriter& w) { w.sysex(4, SYSEXBODY); }},
    {"gmreset", [](SmfWriter& w) { w.gmreset(); }},
    {"rawevent", [](SmfWriter& w) { w.rawevent(0x90, 2, NOTEBYTES); }},
};

class ChunksOutsideATrack : public testing::TestWithParam<EventCall> {};

// Before the first track, after a track's end, and after a delta dropped there: the pending
// delta must not make the one-step store of a channel message take the call.
TEST_P(ChunksOutsideATrack, EventIsRefused) {
    std::string path = scratchpath("out.mid");
    LogWriter w(path);
    w.header(0, 1, 96);
    // The same report is expected from every entry, so each call has to reach the check in
    // putdelta before it writes anything. The pattern has no anchors and may match anywhere in the
    // child's error output.
    const char* report = "putdelta: requirement failed: trackpos_ > 0";
    EXPECT_DEATH(GetParam().write(w), report);
    w.trackstart();
    w.trackend();
    EXPECT_DEATH(GetParam().write(w), report);
    // Collecting a delta outside a track is accepted; only an event is refused. Once dropped, the
    // 5 appears nowhere in the file.
    w.deltatime(5);
    w.dropdelta();
    EXPECT_DEATH(GetParam().write(w), report);
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(hexstring(readfile(path)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
    )")));
}

INSTANTIATE_TEST_SUITE_P(Writer, ChunksOutsideATrack, testing::ValuesIn(eventcalls),
                         [](const testing::TestParamInfo<EventCall>& i) { return i.param.name; });

// Without a track there is nothing to end: no end of track lands after the header.
TEST_F(Chunks, TrackEndWithoutATrackWritesNothing) {
    w.header(0, 1, 96);
    w.trackend();
    EXPECT_DEATH(w.endoftrack(), "putdelta: requirement failed: trackpos_ > 0");
    EXPECT_EQ(hexstring(finish()), "4D 54 68 64 00 00 00 06 00 00 00 01 00 60");
}

// Without a header the track would start at byte 0, where close() patches a track count.
TEST_F(Chunks, TrackStartBeforeTheHeaderIsRefused) {
    // Nothing has been written yet, so filesize_ is 0 and the requirement fails before a chunk
    // head goes out.
    EXPECT_DEATH(w.trackstart(),
                 "^seqfile: trackstart: requirement failed: filesize_ >= HEADERSIZE\n$");
    EXPECT_EQ(finish(), std::vector<uint8_t>());
}

TEST(ChunksOpen, WriterWithoutAFileDoesNothing) {
    {
        // The folder does not exist, so the open fails and getf() is null. That and the 0 from
        // close() are the only signs of it: nothing is logged.
        LogWriter w(scratchpath("missing/out.mid"));
        EXPECT_EQ(w.getf(), nullptr);
        EXPECT_DEATH(w.header(0, 1, 96), "f_ != nullptr");
        EXPECT_DEATH(w.trackstart(), "f_ != nullptr");
        // No track is open either, yet the report names f_: the stream is checked before the track
        // position.
        EXPECT_DEATH(w.noteon(0, 60, 100), "f_ != nullptr");
        EXPECT_DEATH(w.metaevent(1, 0, nullptr), "f_ != nullptr");
        EXPECT_EQ(w.close(), 0);  // the file was never made
        EXPECT_EQ(w.log, "");
    }
    SmfWriter unnamed(nullptr);
    EXPECT_EQ(unnamed.getf(), nullptr);
}

// The second close() repeats the first outcome. The writer's destructor runs later, when the
// fixture is destroyed, and must find nothing left to do.
TEST_F(Chunks, CloseReportsOnceAndLeavesNothingForTheDestructor) {
    w.header(0, 1, 96);
    w.trackstart();
    EXPECT_EQ(w.close(), 1);
    EXPECT_EQ(w.getf(), nullptr);
    EXPECT_EQ(w.close(), 1);
    EXPECT_DEATH(w.noteon(0, 60, 100), "f_ != nullptr");
    EXPECT_EQ(hexstring(readfile(path)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
    )")));
}

// The few bytes stay in memory, so the calls before the close show no failure. Its 0 and the
// single line in the log are the first sign that the data was lost.
TEST(ChunksFull, SmallFileOnFullDeviceFailsAtTheClose) {
    if (!fileexists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    LogWriter w("/dev/full");
    ASSERT_NE(w.getf(), nullptr);
    w.header(0, 1, 96);
    w.trackstart();
    w.tempo(500000);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(w.log, "error write error (maybe disk full)\n");
}

// The flush of a caller's stream is the close's last write: its failure is the outcome.
TEST(ChunksFull, CallersStreamThatCannotBeFlushedFailsTheClose) {
    if (!fileexists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    FILE* f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    {
        SmfWriter w(nullptr, f);
        w.header(0, 1, 96);
        w.trackstart();
        EXPECT_EQ(w.close(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "midi write error: write error (maybe disk full)\n");
    fclose(f);
}

// A plain SmfWriter is used here because LogWriter records its messages in log. The braces make
// the destructor run while stderr is still captured, and the order of the lines follows the calls:
// the warning from deltatime(), then the error from the closing.
TEST(ChunksFull, DestructorReportsThroughTheDefaultError) {
    if (!fileexists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    testing::internal::CaptureStderr();
    {
        SmfWriter w("/dev/full");
        w.header(0, 1, 96);
        w.trackstart();
        w.deltatime(0x01000000);
        w.tempo(500000);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "midi write warning: generating unrealistic large pause\n"
              "midi write error: write error (maybe disk full)\n");
}

}  // namespace

// A verbatim copy writes every byte itself: the header keeps the count it was given, a
// track keeps its last event whatever it is, and only the chunk lengths are patched.
TEST_F(Chunks, VerbatimKeepsTheTrackCountAndAddsNoEndOfTrack) {
    w.setverbatim(1);
    EXPECT_EQ(w.getverbatim(), 1);
    const std::vector<uint8_t> head =
        hexbytes("00 11 4D 54 68 64 00 00 00 07 00 01 00 05 00 60 EE");
    w.putbytes((int32_t)head.size(), head.data());
    EXPECT_EQ(w.getfilesize(), 17);
    w.trackstart();
    w.putbytes(3, hexbytes("81 00 C0").data());
    w.putbyte(0x05);
    w.trackend();
    w.trackstart();
    w.trackend();
    EXPECT_EQ(w.getfilesize(), 37);
    EXPECT_EQ(hexstring(finish()), hexstring(hexbytes(R"(
        00 11                        // two bytes before the header
        4D 54 68 64 00 00 00 07      // MThd, length 7
        00 01 00 05 00 60 EE         // 5 tracks stay 5; the seventh byte
        4D 54 72 6B 00 00 00 04      // MTrk, 4 bytes
        81 00 C0 05                  // a long delta, a program change, no end of track
        4D 54 72 6B 00 00 00 00      // an empty track
    )")));
}
