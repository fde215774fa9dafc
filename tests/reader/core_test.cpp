#include <gtest/gtest.h>

#include <memory>

#include "support/support.h"

// Format 2, no tracks, 96 ticks per quarter note: the smallest complete file.
static const char* const EMPTYFILE = R"(
    4D 54 68 64 00 00 00 06      // MThd, length 6
    00 02 00 00 00 60            // format 2, no tracks, 96 ticks per quarter
)";

// size bytes in which no "MThd" can appear, each naming its position.
static std::vector<uint8_t> filler(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (uint8_t)((i ^ i >> 8) & 0x3F);
    return bytes;
}

static std::unique_ptr<Recorder<>> openreader(const std::vector<uint8_t>& file, uint8_t load = 0) {
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    return std::make_unique<Recorder<>>(path.c_str(), nullptr, load);
}

TEST(ReaderCore, FormatTwoHeaderWithNoTracks) {
    RunResult r = runall(hexbytes(EMPTYFILE), 0, 0, true);
    EXPECT_EQ(r.log, "header 2 0 96\nprogress 100\nendoffile\n");
    EXPECT_EQ(r.result, 1);
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* log;
    int result;
    int32_t eventpos;
};
static void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReaderHeader, LogResultAndPosition) {
    const HeaderCase& c = GetParam();
    for (uint8_t load : {0, 1}) {
        SCOPED_TRACE(load ? "loaded" : "streamed");
        RunResult r = runall(c.file, 0, load, true);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.eventpos, c.eventpos);
    }
}

static const char* const MISSING = "error missing midi header MThd\n";
static const char* const FOUND = "header 2 0 96\nprogress 100\nendoffile\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderHeader,
    testing::Values(
        HeaderCase{"afterprefix", concat({filler(20), hexbytes(EMPTYFILE)}), FOUND, 1, 34},
        HeaderCase{"aftertagstart", hexbytes("4D 54 68  4D 54 68 64 00 00 00 06 00 02 00 00 00 60"),
                   FOUND, 1, 17},
        HeaderCase{"format0", hexbytes("4D 54 68 64 00 00 00 06 00 00 00 00 00 60"),
                   "header 0 0 96\nprogress 100\nendoffile\n", 1, 14},
        // Bytes after the last track: no final 100.
        HeaderCase{"trailingbytes", concat({hexbytes(EMPTYFILE), {0x00, 0x00}}),
                   "header 2 0 96\nendoffile\n", 1, 14},
        // The count is unsigned: 0xFFFF tracks are announced, and the first is missing.
        HeaderCase{"tracksffff", hexbytes("4D 54 68 64 00 00 00 06 00 02 FF FF 00 60"),
                   "header 2 65535 96\nerror unexpected end of file\n", 0, 14},
        // SMPTE division: -25 frames per second, 40 ticks per frame.
        HeaderCase{"smptedivision", hexbytes("4D 54 68 64 00 00 00 06 00 02 00 00 E7 28"),
                   "header 2 0 -6360\nprogress 100\nendoffile\n", 1, 14},
        HeaderCase{"empty", {}, MISSING, 0, 0},
        HeaderCase{"threebytes", hexbytes("4D 54 68"), MISSING, 0, 0},
        HeaderCase{"tracktag", hexbytes("4D 54 72 6B 00 00 00 06 00 02 00 00 00 60"), MISSING, 0,
                   0},
        // Seven bytes declared, six in the input.
        HeaderCase{"length7", hexbytes("4D 54 68 64 00 00 00 07 00 02 00 00 00 60"),
                   "error illegal midi header\n", 0, 0},
        // The length is compared in full, not as its low 16 bits.
        HeaderCase{"length65542", hexbytes("4D 54 68 64 00 01 00 06 00 02 00 00 00 60"),
                   "error illegal midi header\n", 0, 0},
        HeaderCase{"format3", hexbytes("4D 54 68 64 00 00 00 06 00 03 00 00 00 60"),
                   "error invalid midi version\n", 0, 0},
        HeaderCase{"formatffff", hexbytes("4D 54 68 64 00 00 00 06 FF FF 00 00 00 60"),
                   "error invalid midi version\n", 0, 0},
        // The position is where run() began, not where the header is.
        HeaderCase{"errorafterprefix",
                   concat({filler(20), hexbytes("4D 54 68 64 00 00 00 07 00 02 00 00 00 60")}),
                   "error illegal midi header\n", 0, 0},
        HeaderCase{"cutinlength", hexbytes("4D 54 68 64 00 00"),
                   "error unexpected end of file\nerror illegal midi header\n", 0, 0},
        // Cut inside the six bytes: the end of data is the fault, and no header is
        // reported with the zeros that the failed reads gave.
        HeaderCase{"cutinformat", hexbytes("4D 54 68 64 00 00 00 06 00"),
                   "error unexpected end of file\n", 0, 0},
        HeaderCase{"cutindivision", hexbytes("4D 54 68 64 00 00 00 06 00 02 00 01 00"),
                   "error unexpected end of file\n", 0, 0}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ReaderCore, MissingHeaderLeavesTheReaderAtZero) {
    std::unique_ptr<Recorder<>> r = openreader(filler(3 * WINDOWSIZE));
    EXPECT_EQ(r->findheader(), -1);
    EXPECT_EQ(r->getfilepos(), 0);
    EXPECT_EQ(r->readheader(), 0);
    EXPECT_EQ(r->log, MISSING);
    EXPECT_EQ(r->getfilepos(), 0);
}

// The search reads a window at a time; the tag is found wherever it crosses the end of
// one, the first or the second.
TEST(ReaderCore, HeaderFoundAcrossEveryWindowEdge) {
    std::vector<int32_t> pads;
    for (int32_t pad = WINDOWSIZE - 8; pad <= WINDOWSIZE + 6; pad++)
        pads.push_back(pad);
    for (int32_t pad = 2 * WINDOWSIZE - 12; pad <= 2 * WINDOWSIZE + 4; pad++)
        pads.push_back(pad);
    for (int32_t pad : pads) {
        for (uint8_t load : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "pad " << pad << (load ? " loaded" : ""));
            std::vector<uint8_t> file = concat({filler((size_t)pad), hexbytes(EMPTYFILE)});
            EXPECT_EQ(openreader(file, load)->findheader(), pad);
            RunResult r = runall(file, 0, load, true);
            EXPECT_EQ(r.log, FOUND);
            EXPECT_EQ(r.eventpos, pad + 14);
        }
    }
}

// Past the whole-input load: the search goes on through the stream.
TEST(ReaderCore, HeaderFoundFarIntoALargeInput) {
    std::vector<uint8_t> file = concat({filler(40000), hexbytes(EMPTYFILE)});
    EXPECT_EQ(openreader(file, 1)->findheader(), 40000);
    EXPECT_EQ(runlog(file, 0, 1, true), FOUND);
}

TEST(ReaderCore, ReadheaderSearchesFromTheStartEachTime) {
    std::unique_ptr<Recorder<>> r = openreader(concat({filler(30), hexbytes(EMPTYFILE)}));
    EXPECT_EQ(r->readheader(), 1);
    EXPECT_EQ(r->getfilepos(), 44);
    EXPECT_EQ(r->run(), 1);
    EXPECT_EQ(r->log, "header 2 0 96\nheader 2 0 96\nendoffile\n");
}

// Tracks are counted in an int: the largest count a header can give ends the loop.
class TrackCounter : public Recorder<> {
public:
    using Recorder<>::Recorder;
    int calls = 0, last = 0, failat = 0;
    int readtrack(int track) override {
        calls++;
        last = track;
        return track != failat;
    }
};

TEST(ReaderCore, RunReadsEveryAnnouncedTrackUpTo65535) {
    std::string path = scratchpath("input.mid");
    writefile(path, hexbytes("4D 54 68 64 00 00 00 06 00 02 FF FF 00 60"));
    TrackCounter r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.calls, 65535);
    EXPECT_EQ(r.last, 65535);
    EXPECT_EQ(r.log, "header 2 65535 96\nendoffile\n");

    TrackCounter failing(path.c_str());
    failing.failat = 2;
    EXPECT_EQ(failing.run(), 0);
    EXPECT_EQ(failing.calls, 2);
    EXPECT_EQ(failing.log, "header 2 65535 96\n");
}

// Past 32767 the track number is still positive, in the callbacks and in curtrack_.
class LastTrack : public Recorder<> {
public:
    using Recorder<>::Recorder;
    int calls = 0;
    std::string last;
    int trackstart(int track, uint32_t length, int channel) override {
        calls++;
        last = "trackstart " + std::to_string(track) + " " + std::to_string(length) + " " +
               std::to_string(channel) + " curtrack " + std::to_string(curtrack_);
        return 1;
    }
    int trackend(int track) override {
        last += "\ntrackend " + std::to_string(track);
        return 1;
    }
};

TEST(ReaderCore, TrackNumbersAbove32767) {
    std::vector<uint8_t> file = hexbytes("4D 54 68 64 00 00 00 06 00 02 80 01 00 60");
    for (int i = 0; i < 0x8001; i++) {
        std::vector<uint8_t> empty = hexbytes("4D 54 72 6B 00 00 00 00");
        file.insert(file.end(), empty.begin(), empty.end());
    }
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    LastTrack r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.calls, 32769);
    EXPECT_EQ(r.last, "trackstart 32769 0 -1 curtrack 32769\ntrackend 32769");
    EXPECT_EQ(r.log, "header 2 32769 96\nendoffile\n");
}

TEST(ReaderWindow, ReadOfNothingOrMoreThanTheWindow) {
    std::unique_ptr<Recorder<>> r = openreader(filler(2 * WINDOWSIZE));
    EXPECT_EQ(r->read(0), nullptr);
    EXPECT_EQ(r->log, "");
    // More than a window come whole, from the reader's own buffer.
    const uint8_t* big = r->read(WINDOWSIZE + 1);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(big, big + WINDOWSIZE + 1), filler(WINDOWSIZE + 1));
    EXPECT_EQ(r->log, "");
    EXPECT_EQ(r->getfilepos(), WINDOWSIZE + 1);
    EXPECT_EQ(r->getstop(), 0);
    r->seek(0);
    // A whole window is one item.
    const uint8_t* p = r->read(WINDOWSIZE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[WINDOWSIZE - 1], filler(WINDOWSIZE)[WINDOWSIZE - 1]);
    EXPECT_EQ(r->getfilepos(), WINDOWSIZE);
}

TEST(ReaderWindow, PeekRefusesWithoutAMessage) {
    std::unique_ptr<Recorder<>> r = openreader(hexbytes("01 02 03"));
    EXPECT_EQ(r->peek(-1), nullptr);
    EXPECT_EQ(r->peek(INT16_MIN), nullptr);
    EXPECT_EQ(r->peek(0), nullptr);
    ASSERT_NE(r->peek(3), nullptr);
    EXPECT_EQ(r->peek(WINDOWSIZE + 1), nullptr);
    EXPECT_EQ(r->getwinlen(), 3);  // left as it was
    EXPECT_EQ(r->peek(4), nullptr);
    EXPECT_EQ(r->log, "");
    EXPECT_EQ(r->getfilepos(), 0);
}

TEST(ReaderWindow, EndOfData) {
    std::unique_ptr<Recorder<>> r = openreader(hexbytes("12 34 56"));
    // A failed read consumes nothing: the three bytes are still there.
    EXPECT_EQ(r->readlong(), 0u);
    EXPECT_EQ(r->log, "error unexpected end of file\n");
    EXPECT_EQ(r->getstop(), 1);
    EXPECT_EQ(r->getfilepos(), 0);
    EXPECT_EQ(r->read24(), 0x123456u);
    EXPECT_EQ(r->peek(1), nullptr);
    EXPECT_EQ(r->log, "error unexpected end of file\n");
    EXPECT_EQ(r->readbyte(), -1);
    EXPECT_EQ(r->readword(), 0u);
    EXPECT_EQ(r->log,
              "error unexpected end of file\n"
              "error unexpected end of file\n"
              "error unexpected end of file\n");
}

// Ten bytes of values read after the first pos bytes, so that the end of the first window
// falls inside each of them in turn, streamed and loaded: a refill keeps an item whole.
TEST(ReaderWindow, FixedSizeValuesAcrossTheWindowEdge) {
    std::vector<uint8_t> file = filler(3 * WINDOWSIZE);
    for (uint8_t load : {0, 1}) {
        for (int32_t pos = WINDOWSIZE - 10; pos <= WINDOWSIZE; pos++) {
            SCOPED_TRACE(testing::Message() << "pos " << pos << (load ? " loaded" : ""));
            std::unique_ptr<Recorder<>> r = openreader(file, load);
            ASSERT_NE(r->read(pos), nullptr);
            const uint8_t* b = file.data() + pos;
            EXPECT_EQ(r->readlong(),
                      (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
            EXPECT_EQ(r->read24(), (uint32_t)b[4] << 16 | (uint32_t)b[5] << 8 | b[6]);
            EXPECT_EQ(r->readword(), (uint16_t)(b[7] << 8 | b[8]));
            EXPECT_EQ(r->readbyte(), b[9]);
            EXPECT_EQ(r->getfilepos(), pos + 10);
            EXPECT_EQ(r->log, "");
        }
    }
}

struct VarlenCase {
    const char* name;
    std::vector<uint8_t> bytes;  // the quantity, then the byte that must come next
    uint32_t value;
    int used;
};
static void PrintTo(const VarlenCase& c, std::ostream* os) { *os << c.name; }

class ReaderVarlen : public testing::TestWithParam<VarlenCase> {};

TEST_P(ReaderVarlen, ValueAndLength) {
    const VarlenCase& c = GetParam();
    std::unique_ptr<Recorder<>> r = openreader(c.bytes);
    EXPECT_EQ(r->readvarlen(), c.value);
    EXPECT_EQ(r->getvarlenbytes(), c.used);
    EXPECT_EQ(r->readbyte(), c.bytes[(size_t)c.used]);
    EXPECT_EQ(r->log, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderVarlen,
    testing::Values(VarlenCase{"zero", {0x00, 0x55}, 0, 1},
                    VarlenCase{"onebytemax", {0x7F, 0x55}, 0x7F, 1},
                    VarlenCase{"twobytes", {0x81, 0x00, 0x55}, 0x80, 2},
                    VarlenCase{"twobytemax", {0xFF, 0x7F, 0x55}, 0x3FFF, 2},
                    VarlenCase{"threebytes", {0x81, 0x80, 0x00, 0x55}, 0x4000, 3},
                    VarlenCase{"fourbytemax", {0xFF, 0xFF, 0xFF, 0x7F, 0x55}, 0x0FFFFFFF, 4},
                    // Four bytes at most: the fifth is the next item.
                    VarlenCase{"fivebytes", {0x81, 0x80, 0x80, 0x80, 0x00}, 0x200000, 4},
                    VarlenCase{"fourcontinued", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4}),
    [](const testing::TestParamInfo<VarlenCase>& info) { return std::string(info.param.name); });

// The end of data is reported once, by the read that meets it.
TEST(ReaderCore, VarlenCutByTheEndOfData) {
    for (const char* bytes : {"81 80", ""}) {
        SCOPED_TRACE(bytes);
        std::unique_ptr<Recorder<>> r = openreader(hexbytes(bytes));
        EXPECT_EQ(r->readvarlen(), 0u);
        EXPECT_EQ(r->log, "error unexpected end of file\n");
        EXPECT_EQ(r->getstop(), 1);
    }
}

TEST(ReaderWindow, SeekInsideTheWindowReadsNothing) {
    std::vector<uint8_t> file = filler(3 * WINDOWSIZE);
    std::unique_ptr<Recorder<>> r = openreader(file);
    const uint8_t* first = r->peek(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(r->read(100), nullptr);
    // Back into the window: the same bytes in the same place, no refill.
    r->seek(10);
    EXPECT_EQ(r->getfilepos(), 10);
    EXPECT_EQ(r->getwinpos(), 10);
    EXPECT_EQ(r->getwinlen(), WINDOWSIZE - 10);
    EXPECT_EQ(r->peek(1), first + 10);
    // Forward to the last byte the window holds, still inside.
    r->seek(WINDOWSIZE - 1);
    EXPECT_EQ(r->getwinlen(), 1);
    EXPECT_EQ(r->peek(1), first + WINDOWSIZE - 1);
    // A negative position changes nothing.
    r->seek(-1);
    r->seek(INT32_MIN);
    EXPECT_EQ(r->getfilepos(), WINDOWSIZE - 1);
    EXPECT_EQ(r->getwinpos(), WINDOWSIZE - 1);
    EXPECT_EQ(r->getwinlen(), 1);
    // One past the window empties it; the next peek refills from there.
    r->seek(WINDOWSIZE);
    EXPECT_EQ(r->getwinlen(), 0);
    EXPECT_EQ(r->getwinpos(), 0);
    EXPECT_EQ(r->readbyte(), file[WINDOWSIZE]);
    r->seek(5);
    EXPECT_EQ(r->readbyte(), file[5]);
    // Beyond the end is accepted; there is nothing to read there.
    r->seek(INT32_MAX);
    EXPECT_EQ(r->getfilepos(), INT32_MAX);
    EXPECT_EQ(r->peek(1), nullptr);
    EXPECT_EQ(r->readbyte(), -1);
    EXPECT_EQ(r->log, "error unexpected end of file\n");
}

TEST(ReaderCore, SetchannelRange) {
    std::unique_ptr<Recorder<>> r = openreader({});
    r->setchannel(-1);
    EXPECT_EQ(r->gettrackchannel(), -1);
    r->setchannel(15);
    EXPECT_EQ(r->gettrackchannel(), 15);
    EXPECT_DEATH(r->setchannel(16), "channel >= -1 && channel <= 15");
    EXPECT_DEATH(r->setchannel(-2), "channel >= -1 && channel <= 15");
}

TEST(ReaderCore, VersionNamesTheLibrary) {
    EXPECT_EQ(std::string(getversion()).rfind("seqfile ", 0), 0u) << getversion();
}

// A refill takes what fetch() supplies. One that brings only what each item needs, byte by
// byte at the window's end, must read every event as the reader's own whole windows do,
// in a file whose items straddle the window's end and whose last track is cut short; only
// the channel detection, which looks at what the window holds, may differ.
class NeedOnlyReader : public Recorder<> {
public:
    NeedOnlyReader(const char* name, bool needonly) : Recorder<>(name), needonly_(needonly) {}
    int fetches = 0;

protected:
    int16_t fetch(int32_t pos, uint8_t* buf, int16_t need, int16_t room) override {
        fetches++;
        return needonly_ ? readat(pos, buf, need) : Recorder<>::fetch(pos, buf, need, room);
    }

private:
    bool needonly_;
};

TEST(ReaderCore, RefillOfOnlyWhatIsNeededReadsTheSame) {
    std::vector<uint8_t> events = hexbytes("00 FF 01 83 60");  // a text of 480 bytes
    events.insert(events.end(), 480, 'a');
    events = concat({events, hexbytes(R"(
        00 90 3C 40  10 3E 40               // running status
        00 F0 05 7E 7F 09 01 F7             // a GM reset
        00 FF 51 03 07 A1 20
    )")});
    events.insert(events.end(), 600, 0x00);  // 200 note-ons at delta 0 under running status
    for (size_t i = events.size() - 600; i < events.size(); i += 3)
        events[i + 1] = 0x3C, events[i + 2] = 0x41;
    std::vector<uint8_t> full = concat({events, hexbytes("00 FF 2F 00")});
    std::vector<uint8_t> file = concat({mthd(1, 2), mtrk(full), mtrk(events, 5)});
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    NeedOnlyReader plain(path.c_str(), false);
    NeedOnlyReader needonly(path.c_str(), true);
    EXPECT_EQ(plain.run(), 0);
    EXPECT_EQ(needonly.run(), 0);
    EXPECT_EQ(eventlines(needonly.log), eventlines(plain.log));
    EXPECT_EQ(needonly.geteventpos(), plain.geteventpos());
    EXPECT_NE(plain.log.find("error unexpected end of file\n"), std::string::npos);
    EXPECT_GT(needonly.fetches, 2 * plain.fetches);
}

// What fetch() returns is a count inside the room it was given; dropwindow() needs a
// position of 0 or more.
class OverfullReader : public Recorder<> {
public:
    using Recorder<>::Recorder;
    void dropto(int32_t position) { dropwindow(position); }

protected:
    int16_t fetch(int32_t, uint8_t*, int16_t, int16_t room) override { return (int16_t)(room + 1); }
};

TEST(ReaderCore, FetchAndDropwindowPreconditions) {
    std::string path = scratchpath("input.mid");
    writefile(path, hexbytes(EMPTYFILE));
    OverfullReader r(path.c_str());
    EXPECT_DEATH(r.run(), "got >= 0 && got <= room");
    EXPECT_DEATH(r.dropto(-1), "position >= 0");
    r.dropto(6);
    EXPECT_EQ(r.getfilepos(), 6);
    EXPECT_EQ(r.getwinlen(), 0);
    EXPECT_EQ(r.getwinpos(), 0);
}
