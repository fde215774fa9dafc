// System-exclusive events: the extent up to F7, the four stored messages, and the sysex
// rules inside a track.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

// One row of the scan table: the span scansysex() may use and the extent it must return. The
// extent counts from the first length byte through the F7, so the F0 is not in it; 0 means that no
// end was found.
struct ScanCase {
    const char* name;
    std::vector<uint8_t> bytes;  // what follows the F0, at input position 0
    int32_t remaining;
    int extent;
};
// GoogleTest finds this by argument-dependent lookup, so a failing row shows its name instead of a
// dump of its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanSysex : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanSysex, FindsTheExtent) {
    const ScanCase& c = GetParam();
    std::string path = scratchpath("sysex.bin");
    writefile(path, c.bytes);
    // Each row runs with the whole-input load off and on; the extent must not depend on how the
    // bytes reach the window.
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        Recorder<> r(path.c_str(), nullptr, load);
        EXPECT_EQ(r.scansysex(c.remaining), c.extent);
        // The scan only looks: the position stays at the first length byte and nothing is logged,
        // even where the extent is 0. Reporting the failure is left to the track reading.
        EXPECT_EQ(r.getfilepos(), 0);
        EXPECT_EQ(r.log, "");
    }
}

// count bytes: the given head, then filler, with F7 at index f7 when f7 >= 0.
std::vector<uint8_t> body(const char* head, size_t count, int f7) {
    std::vector<uint8_t> bytes = hexbytes(head);
    // count is the size of the whole body, head included, so f7 is an index into the finished body
    // and must be below count.
    bytes.resize(count, 0x11);
    if (f7 >= 0)
        bytes[(size_t)f7] = 0xF7;
    return bytes;
}

// A declared end counts at once if it holds F7: 05 gives 1 + 5 = 6, and 81 00 is 128, giving 2 +
// 128 = 130. Otherwise the first F7 within the remaining bytes and the window decides, as in 03 01
// F7, where it gives 3. With no F7 found, a count that still fits the track ends a packet.
const ScanCase scancases[] = {
    {"onebytelength", hexbytes("05 7E 7F 09 01 F7"), 6, 6},
    {"lengthoneshortsearches", hexbytes("02 43 10 F7"), 4, 4},
    {"declaredendnotf7searches", hexbytes("03 01 F7 02 05 F7"), 6, 3},
    {"lengthzero", hexbytes("00 F7"), 2, 2},
    {"twobytelength", body("81 00", 130, 129), 130, 130},
    {"twobytelengthbeyondthespan", body("81 00", 130, 129), 129, 0},
    {"secondlengthbytehigh", hexbytes("81 81 F7"), 3, 3},
    {"nof7", hexbytes("05 01 02 03 04 05"), 6, 6},  // a packet
    {"f7beyondthetrack", hexbytes("05 01 02 03 F7"), 3, 0},
    {"f7justinsidethetrack", hexbytes("05 01 02 F7 F7"), 4, 4},
    {"nothingleft", hexbytes("05 7E 7F 09 01 F7"), 0, 0},
    {"lessthannothingleft", hexbytes("05 7E 7F 09 01 F7"), -7, 0},
    {"inputendsbeforethetrack", hexbytes("02 43 F7"), 1000, 3},
    // A count past the track (2047) leaves the end to the search.
    {"lastbyteofthewindow", body("8F 7F", 1030, 1023), 2000, 1024},
    {"beyondthewindow", body("8F 7F", 1030, 1024), 2000, 0},
};
// The row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Reader, ScanSysex, testing::ValuesIn(scancases),
                         [](const testing::TestParamInfo<ScanCase>& i) { return i.param.name; });

TEST(MatchSysex, ExactlyTheStoredMessage) {
    const std::vector<uint8_t> gm = hexbytes("05 7E 7F 09 01 F7");
    const std::vector<uint8_t> gsexit = hexbytes("0A 41 10 42 12 40 00 7F 7F 42 F7");
    const std::vector<uint8_t> xg = hexbytes("08 43 10 4C 00 00 7E 00 F7");
    const std::vector<uint8_t> gmlong = hexbytes("80 05 7E 7F 09 01 F7");
    const std::vector<uint8_t> gmmore = hexbytes("05 7E 7F 09 01 F7 00");
    EXPECT_EQ(matchsysex(gmresetdata, gm.data(), 6), 1);
    // The stored message matches with or without its leading F0, while the bytes compared with it
    // start at the length.
    EXPECT_EQ(matchsysex(gmresetdata + 1, gm.data(), 6), 1);
    EXPECT_EQ(matchsysex(gsexitdata, gsexit.data(), 11), 1);
    EXPECT_EQ(matchsysex(gsresetdata, gsexit.data(), 11), 0);
    EXPECT_EQ(matchsysex(xgresetdata, xg.data(), 9), 1);
    EXPECT_EQ(matchsysex(gmresetdata, xg.data(), 9), 0);
    // 80 05 also encodes the length 5, but the comparison is byte by byte, so another spelling of
    // the length is no match. Nor is the stored message followed by one more byte.
    EXPECT_EQ(matchsysex(gmresetdata, gmlong.data(), 7), 0);
    EXPECT_EQ(matchsysex(gmresetdata, gmmore.data(), 7), 0);
}

// The arrays include the F0, so each is one byte longer than the extent it is matched against: 7
// against 6 for the first.
TEST(StoredMessages, Bytes) {
    EXPECT_EQ(hexstring(gmresetdata, sizeof gmresetdata), "F0 05 7E 7F 09 01 F7");
    EXPECT_EQ(hexstring(gsresetdata, sizeof gsresetdata), "F0 0A 41 10 42 12 40 00 7F 00 41 F7");
    EXPECT_EQ(hexstring(gsexitdata, sizeof gsexitdata), "F0 0A 41 10 42 12 40 00 7F 7F 42 F7");
    EXPECT_EQ(hexstring(xgresetdata, sizeof xgresetdata), "F0 08 43 10 4C 00 00 7E 00 F7");
}

// The last two entries are near misses that must stay ordinary sysex events. There is no
// end-of-track event; the chunk length ends the track.
const char* const resets = R"(
    00 F0 05 7E 7F 09 01 F7                      // GM system on
    00 F0 0A 41 10 42 12 40 00 7F 00 41 F7       // GS reset
    00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7       // GS exit
    00 F0 08 43 10 4C 00 00 7E 00 F7             // XG system on
    00 F0 0A 41 11 42 12 40 00 7F 00 41 F7       // GS reset for device 0x11: not stored
    00 F0 02 43 10 F7                            // length one short
)";

TEST(SysexInTrack, ResetsAreRecognised) {
    EXPECT_EQ(eventlines(runlog(onetrack(hexbytes(resets)))),
              "deltatime 0\ngmreset\ndeltatime 0\ngsreset\ndeltatime 0\ngsexit\n"
              "deltatime 0\nxgreset\n"
              "deltatime 0\nsysex 11 0A 41 11 42 12 40 00 7F 00 41 F7\n"
              "deltatime 0\nsysex 4 02 43 10 F7\n");
}

// The same input as above: the flag turns recognition off, so the four stored messages arrive as
// sysex with their bytes.
TEST(SysexInTrack, PlainSysex) {
    EXPECT_EQ(eventlines(runlog(onetrack(hexbytes(resets)), SmfReader::PLAINSYSEX)),
              "deltatime 0\nsysex 6 05 7E 7F 09 01 F7\n"
              "deltatime 0\nsysex 11 0A 41 10 42 12 40 00 7F 00 41 F7\n"
              "deltatime 0\nsysex 11 0A 41 10 42 12 40 00 7F 7F 42 F7\n"
              "deltatime 0\nsysex 9 08 43 10 4C 00 00 7E 00 F7\n"
              "deltatime 0\nsysex 11 0A 41 11 42 12 40 00 7F 00 41 F7\n"
              "deltatime 0\nsysex 4 02 43 10 F7\n");
    // With both flags set the raw callback gets the event instead of the sysex one; 240 is the
    // status F0.
    EXPECT_EQ(eventlines(runlog(onetrack(hexbytes("00 F0 05 7E 7F 09 01 F7")),
                                SmfReader::PLAINSYSEX | SmfReader::RAWSYSTEM)),
              "deltatime 0\nrawevent 240 6 05 7E 7F 09 01 F7\n");
}

TEST(SysexInTrack, TooLargeForTheWindow) {
    // 88 00 is 8 * 128 = 1024, so the extent is 2 + 1024 = 1026, two more than the window holds.
    // The event is reported without its data, and reading goes on behind it at the end of track.
    std::vector<uint8_t> events = hexbytes("00 F0 88 00");  // declared 1024
    events.resize(events.size() + 1023, 0x11);
    events = concat({events, hexbytes("F7 00 FF 2F 00")});
    RunResult r = runall(onetrack(events));
    EXPECT_EQ(eventlines(r.log), "deltatime 0\nsysex 1026 overlong\ndeltatime 0\nendoftrack\n");
    EXPECT_EQ(r.result, 1);

    // One byte less, and the whole extent is the window.
    events = hexbytes("00 F0 87 7E");  // declared 1022
    events.resize(events.size() + 1021, 0x11);
    events = concat({events, hexbytes("F7 00 FF 2F 00")});
    r = runall(onetrack(events));
    EXPECT_EQ(r.result, 1) << r.log;
    EXPECT_NE(r.log.find("\nsysex 1024 87 7E 11 11"), std::string::npos) << r.log.substr(0, 200);
}

}  // namespace
