// Event decoding: every event kind through the callbacks, the flags, running status, the
// pitch-bend-range merge, meta events by type and length, and the faults with their
// positions.
#include <gtest/gtest.h>

#include "support/support.h"

namespace {

// Feeds short MIDI byte strings to the reader and compares the callbacks it makes, logged as lines
// of text, with the expected lines. The table cases wrap their bytes in a one-track file and run
// it once per load mode, expecting the same log, result and fault position from both. decode()
// instead calls readevent() on bare bytes, to see how many each event takes. The remaining tests
// cover long declared lengths, positions close to INT32_MAX, and a sweep that moves a run of mixed
// events across the window's end byte by byte.
struct EventCase {
    const char* name;
    const char* events;  // the track's data, delta times included; it starts at 0x16
    uint16_t flags;
    const char* lines;  // the log without header, trackstart, trackend and endoffile
    // 1 when the run reaches the end of the input, 0 when it stops at a fault.
    int result;
    int32_t eventpos;  // checked when the run fails
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EventCase. Without it a failing case is printed as the raw bytes of the struct, pointers
// included.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class Events : public testing::TestWithParam<EventCase> {};

TEST_P(Events, GiveTheirCallbacks) {
    const EventCase& c = GetParam();
    // The expected values do not depend on the load mode: a difference between the two passes is a
    // failure in itself, and the trace names the pass.
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load ? "whole-input load" : "windowed");
        RunResult r = runall(onetrack(hexbytes(c.events)), c.flags, load);
        EXPECT_EQ(eventlines(r.log), c.lines);
        EXPECT_EQ(r.result, c.result);
        // After a good run the table's eventpos is just a filler 0, so it is compared for failing
        // runs alone.
        if (c.result == 0) {
            EXPECT_EQ(r.eventpos, c.eventpos);
        }
    }
}

// Numbers in the logs are decimal and runs of data bytes are hex: status 0x90 appears as rawevent
// 144. Two-byte values come low seven bits first, so E4 00 40 gives 0 + 64 * 128 = 8192. A fault
// position is that of the byte after the delta time, where the event starts, even if a later byte
// is the one missing. In notecutshort the data starts at 0x16, two notes take eight bytes, the
// delta time is at 0x1E, and the 90 at 0x1F is reported.
const EventCase eventcases[] = {
    {"runningstatusacrossmeta", "00 90 3C 40  00 FF 01 03 61 62 63  00 3C 00", 0,
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\ntextevent 1 3 text 61 62 63\n"
     "deltatime 0\nnoteoff 0 60 0\n",
     1, 0},
    {"runningstatusacrosssysexandrealtime",
     "00 92 3C 40  00 F8  00 3E 41  00 F0 03 01 02 F7  00 40 42  00 FE  00 41 00"
     "  00 F2 00 01  00 43 44",
     0,
     "deltatime 0\nnoteon 2 60 64\ndeltatime 0\ntimingclock\ndeltatime 0\nnoteon 2 62 65\n"
     "deltatime 0\nsysex 4 03 01 02 F7\ndeltatime 0\nnoteon 2 64 66\ndeltatime 0\n"
     "activesensing\ndeltatime 0\nnoteoff 2 65 0\ndeltatime 0\nsongposition 128\n"
     "deltatime 0\nnoteon 2 67 68\n",
     1, 0},
    {"noteoffandvelocityzero", "00 80 3C 40  00 9F 3C 00  00 8F 3C 00", 0,
     "deltatime 0\nnoteoff 0 60 64\ndeltatime 0\nnoteoff 15 60 0\ndeltatime 0\n"
     "noteoff 15 60 0\n",
     1, 0},
    {"rawnoteskeepthestatus", "00 90 3C 00  00 3D 40  00 83 3C 40  00 A0 3C 10",
     SmfReader::RAWNOTES,
     "deltatime 0\nrawevent 144 2 3C 00\ndeltatime 0\nrawevent 144 2 3D 40\n"
     "deltatime 0\nrawevent 131 2 3C 40\ndeltatime 0\nkeypressure 0 60 16\n",
     1, 0},
    {"channelkinds", "00 A1 3C 20  00 C2 05  00 D3 40  00 E4 00 40  00 7F 7F  00 E4 01 00", 0,
     "deltatime 0\nkeypressure 1 60 32\ndeltatime 0\nprogram 2 5\ndeltatime 0\n"
     "chanpressure 3 64\ndeltatime 0\npitchbend 4 8192\ndeltatime 0\npitchbend 4 16383\n"
     "deltatime 0\npitchbend 4 1\n",
     1, 0},
    {"rawchannelflags", "00 A1 3C 20  00 B1 07 64  00 C2 05  00 D3 40  00 E4 00 40  00 95 3C 40",
     SmfReader::RAWKEYPRESSURE | SmfReader::RAWCONTROL | SmfReader::RAWPROGRAM |
         SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND,
     "deltatime 0\nrawevent 161 2 3C 20\ndeltatime 0\nrawevent 177 2 07 64\n"
     "deltatime 0\nrawevent 194 1 05\ndeltatime 0\nrawevent 211 1 40\n"
     "deltatime 0\nrawevent 228 2 00 40\ndeltatime 0\nnoteon 5 60 64\n",
     1, 0},
    {"onerawflagleavestheothers", "00 C2 05  00 D3 40  00 C2 85", SmfReader::RAWPROGRAM,
     "deltatime 0\nrawevent 194 1 05\ndeltatime 0\nchanpressure 3 64\n"
     "deltatime 0\nwarning invalid program used\nrawevent 194 1 85\n",
     1, 0},
    {"invalidvaluesaredelivered", "00 B0 07 90  00 C0 80  00 B0 07 FF", 0,
     "deltatime 0\nwarning invalid control value used\nvolume 0 144\n"
     "deltatime 0\nwarning invalid program used\nprogram 0 128\n"
     "deltatime 0\nwarning invalid control value used\nvolume 0 255\n",
     1, 0},
    {"invalidcontrolvaluewithrawcontrol", "00 B0 07 90", SmfReader::RAWCONTROL,
     "deltatime 0\nwarning invalid control value used\nrawevent 176 2 07 90\n", 1, 0},
    {"everycontrollercallback",
     "00 B5 00 01  00 01 02  00 02 03  00 04 04  00 05 05  00 06 06  00 07 07  00 0A 0A"
     "  00 0B 0B  00 20 20  00 40 40  00 5B 5B  00 5D 5D  00 60 60  00 61 61  00 64 64"
     "  00 65 65  00 03 03  00 08 08  00 21 21  00 63 63  00 66 66  00 7F 7F",
     0,
     "deltatime 0\nbankselect 5 1\ndeltatime 0\nmodulation 5 2\ndeltatime 0\nbreath 5 3\n"
     "deltatime 0\nfoot 5 4\ndeltatime 0\nportamentotime 5 5\ndeltatime 0\ndataentry 5 6\n"
     "deltatime 0\nvolume 5 7\ndeltatime 0\npan 5 10\ndeltatime 0\nexpression 5 11\n"
     "deltatime 0\nbanklsb 5 32\ndeltatime 0\nsustain 5 64\ndeltatime 0\nreverb 5 91\n"
     "deltatime 0\nchorus 5 93\ndeltatime 0\ndataincrement 5 96\n"
     "deltatime 0\ndatadecrement 5 97\ndeltatime 0\nrpnlsb 5 100\ndeltatime 0\nrpnmsb 5 101\n"
     "deltatime 0\ncontrol 5 3 3\ndeltatime 0\ncontrol 5 8 8\ndeltatime 0\ncontrol 5 33 33\n"
     "deltatime 0\ncontrol 5 99 99\ndeltatime 0\ncontrol 5 102 102\n"
     "deltatime 0\ncontrol 5 127 127\n",
     1, 0},
    {"nocontrolsplit", "00 B0 07 64  00 B0 65 00  00 B0 64 00  00 B0 06 0C",
     SmfReader::NOCONTROLSPLIT,
     "deltatime 0\ncontrol 0 7 100\ndeltatime 0\ncontrol 0 101 0\ndeltatime 0\n"
     "control 0 100 0\ndeltatime 0\ncontrol 0 6 12\n",
     1, 0},
    {"bendrangemerged", "00 B0 65 00  00 B0 64 00  00 B0 06 0C  00 90 3C 40", 0,
     "deltatime 0\nbendrange 0 12\ndeltatime 0\nnoteon 0 60 64\n", 1, 0},
    // The first message may come by running status; the two that follow need theirs.
    {"bendrangemergedafterrunningstatus",
     "00 B3 07 64  00 65 00  00 B3 64 00  00 B3 06 02  00 40 41", 0,
     "deltatime 0\nvolume 3 100\ndeltatime 0\nbendrange 3 2\ndeltatime 0\nsustain 3 65\n", 1, 0},
    {"nomergeunderrunningstatus", "00 B0 65 00  00 64 00  00 06 0C", 0,
     "deltatime 0\nrpnmsb 0 0\ndeltatime 0\nrpnlsb 0 0\ndeltatime 0\ndataentry 0 12\n", 1, 0},
    {"nomergeforparameterone", "00 B0 65 01  00 B0 64 00  00 B0 06 0C", 0,
     "deltatime 0\nrpnmsb 0 1\ndeltatime 0\nrpnlsb 0 0\ndeltatime 0\ndataentry 0 12\n", 1, 0},
    {"nomergeacrosschannels", "00 B0 65 00  00 B1 64 00  00 B1 06 0C", 0,
     "deltatime 0\nrpnmsb 0 0\ndeltatime 0\nrpnlsb 1 0\ndeltatime 0\ndataentry 1 12\n", 1, 0},
    {"nomergeafterapause", "00 B0 65 00  01 B0 64 00  00 B0 06 0C", 0,
     "deltatime 0\nrpnmsb 0 0\ndeltatime 1\nrpnlsb 0 0\ndeltatime 0\ndataentry 0 12\n", 1, 0},
    {"nomergeforanotherlsb", "00 B0 65 00  00 B0 64 01  00 B0 06 0C", 0,
     "deltatime 0\nrpnmsb 0 0\ndeltatime 0\nrpnlsb 0 1\ndeltatime 0\ndataentry 0 12\n", 1, 0},
    {"nomergeforanotherthirdcontroller", "00 B0 65 00  00 B0 64 00  00 B0 26 0C", 0,
     "deltatime 0\nrpnmsb 0 0\ndeltatime 0\nrpnlsb 0 0\ndeltatime 0\ncontrol 0 38 12\n", 1, 0},
    // Seven bytes follow at the end of the input: too few to look at.
    // The channel scan must not meet the end of the input first: two channels end it.
    {"nomergewhentheinputends", "00 90 3C 40  00 91 3C 40  00 B0 65 00  00 B0 64 00  00 B0 06", 0,
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 1 60 64\n"
     "deltatime 0\nrpnmsb 0 0\ndeltatime 0\nrpnlsb 0 0\ndeltatime 0\n"
     "error unexpected end of file\n",
     0, 0x27},
    {"systemcommonandrealtime", "00 F2 00 01  00 F3 05  00 F6  00 F8  00 FA  00 FB  00 FC  00 FE",
     0,
     "deltatime 0\nsongposition 128\ndeltatime 0\nsongselect 5\ndeltatime 0\ntunerequest\n"
     "deltatime 0\ntimingclock\ndeltatime 0\nsongstart\ndeltatime 0\nsongcontinue\n"
     "deltatime 0\nsongstop\ndeltatime 0\nactivesensing\n",
     1, 0},
    {"rawsystem", "00 F2 7F 7F  00 F3 05  00 F6  00 F8  00 FA  00 FB  00 FC  00 FE  00 FF 2F 00",
     SmfReader::RAWSYSTEM,
     "deltatime 0\nrawevent 242 2 7F 7F\ndeltatime 0\nrawevent 243 1 05\n"
     "deltatime 0\nrawevent 246 0 null\ndeltatime 0\nrawevent 248 0 null\n"
     "deltatime 0\nrawevent 250 0 null\ndeltatime 0\nrawevent 251 0 null\n"
     "deltatime 0\nrawevent 252 0 null\ndeltatime 0\nrawevent 254 0 null\n"
     "deltatime 0\nrawevent 255 2 2F 00\n",
     1, 0},
    {"rawsystemmetahasitsheader", "00 FF 01 02 41 42  00 FF 7F 80 00", SmfReader::RAWSYSTEM,
     "deltatime 0\nrawevent 255 4 01 02 41 42\ndeltatime 0\nrawevent 255 3 7F 80 00\n", 1, 0},
    {"rawsystemleavessysexalone", "00 F0 05 7E 7F 09 01 F7", SmfReader::RAWSYSTEM,
     "deltatime 0\ngmreset\n", 1, 0},
    {"metaeventsdecoded",
     "00 FF 00 02 01 07  00 FF 20 01 05  00 FF 21 01 02  00 FF 51 03 07 A1 20"
     "  00 FF 54 05 01 02 03 04 05  00 FF 58 04 06 03 18 08  00 FF 59 02 F9 01"
     "  00 FF 59 02 07 00  00 FF 2F 00",
     0,
     "deltatime 0\nseqnumber 263\ndeltatime 0\nchannelprefix 5\ndeltatime 0\nport 2\n"
     "deltatime 0\ntempo 500000\ndeltatime 0\nsmpteoffset 1 2 3 4 5\n"
     "deltatime 0\ntimesig 6 8 24 8\ndeltatime 0\nkeysig -7 1\ndeltatime 0\nkeysig 7 0\n"
     "deltatime 0\nendoftrack\n",
     1, 0},
    {"metaeventsofotherlengths",
     "00 FF 00 01 07  00 FF 20 02 00 00  00 FF 21 00  00 FF 54 04 01 02 03 04"
     "  00 FF 58 03 06 03 18  00 FF 59 03 01 00 00  00 FF 7F 03 00 00 41  00 FF 10 00",
     0,
     "deltatime 0\nmetaevent 0 1 07\ndeltatime 0\nmetaevent 32 2 00 00\n"
     "deltatime 0\nmetaevent 33 0 null\ndeltatime 0\nmetaevent 84 4 01 02 03 04\n"
     "deltatime 0\nmetaevent 88 3 06 03 18\ndeltatime 0\nmetaevent 89 3 01 00 00\n"
     "deltatime 0\nmetaevent 127 3 00 00 41\ndeltatime 0\nmetaevent 16 0 null\n",
     1, 0},
    {"keysignatureoutofrange",
     "00 FF 59 02 08 00  00 FF 59 02 F8 00  00 FF 59 02 00 02  00 FF 59 02 00 FF", 0,
     "deltatime 0\nmetaevent 89 2 08 00\ndeltatime 0\nmetaevent 89 2 F8 00\n"
     "deltatime 0\nmetaevent 89 2 00 02\ndeltatime 0\nmetaevent 89 2 00 FF\n",
     1, 0},
    {"texttypes",
     "00 FF 01 00  00 FF 02 01 41  00 FF 03 01 42  00 FF 04 01 43  00 FF 05 01 44"
     "  00 FF 06 01 45  00 FF 07 01 46  00 FF 08 01 47  00 FF 0F 00",
     0,
     "deltatime 0\ntextevent 1 0 text null\ndeltatime 0\ntextevent 2 1 copyright 41\n"
     "deltatime 0\ntextevent 3 1 trackname 42\ndeltatime 0\ntextevent 4 1 instrument 43\n"
     "deltatime 0\ntextevent 5 1 lyric 44\ndeltatime 0\ntextevent 6 1 marker 45\n"
     "deltatime 0\ntextevent 7 1 cuepoint 46\ndeltatime 0\ntextevent 8 1 null 47\n"
     "deltatime 0\ntextevent 15 0 null null\n",
     1, 0},
    // Decoding takes three bytes; reading goes on after the fourth.
    {"tempooffourbytes", "00 FF 51 04 07 A1 20 00  00 90 3C 40", 0,
     "deltatime 0\ntempo 500000\ndeltatime 0\nnoteon 0 60 64\n", 1, 0},
    {"plainmeta", "00 FF 51 03 07 A1 20  00 FF 01 01 41  00 FF 2F 00", SmfReader::PLAINMETA,
     "deltatime 0\nmetaevent 81 3 07 A1 20\ndeltatime 0\nmetaevent 1 1 41\n"
     "deltatime 0\nmetaevent 47 0 null\n",
     1, 0},
    {"timesignatureexponents",
     "00 FF 58 04 04 00 18 08  00 FF 58 04 04 0F 18 08  00 FF 58 04 04 10 18 08"
     "  00 FF 58 04 04 FF 18 08",
     0,
     "deltatime 0\ntimesig 4 1 24 8\ndeltatime 0\ntimesig 4 32768 24 8\n"
     "deltatime 0\nmetaevent 88 4 04 10 18 08\ndeltatime 0\nmetaevent 88 4 04 FF 18 08\n",
     1, 0},
    {"eventsafterendoftrack", "00 FF 2F 00  00 90 3C 40", 0,
     "deltatime 0\nendoftrack\ndeltatime 0\nnoteon 0 60 64\n", 1, 0},
    {"databytefirst", "00 40", 0, "deltatime 0\nerror illegal midi command 40\n", 0, 0x17},
    {"databyteaftermetawithoutstatus", "00 FF 01 00  00 3C 40", 0,
     "deltatime 0\ntextevent 1 0 text null\ndeltatime 0\nerror illegal midi command 3C\n", 0, 0x1B},
    {"commandf4", "00 90 3C 40  00 F4", 0,
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nerror unexpected command byte F4\n", 0, 0x1B},
    {"commandf1", "00 F1 00", 0, "deltatime 0\nerror unexpected command byte F1\n", 0, 0x17},
    {"commandf5", "00 F5", 0, "deltatime 0\nerror unexpected command byte F5\n", 0, 0x17},
    {"commandf7", "00 F7", 0, "deltatime 0\nerror unexpected command byte F7\n", 0, 0x17},
    {"commandf9", "00 F9", 0, "deltatime 0\nerror unexpected command byte F9\n", 0, 0x17},
    {"commandfd", "00 FD", 0, "deltatime 0\nerror unexpected command byte FD\n", 0, 0x17},
    {"notecutshort", "00 90 3C 40  00 91 3C 40  00 90 3C", 0,
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 1 60 64\n"
     "deltatime 0\nerror unexpected end of file\n",
     0, 0x1F},
    {"songpositioncutshort", "00 90 3C 40  00 91 3C 40  00 F2 01", 0,
     "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nnoteon 1 60 64\n"
     "deltatime 0\nerror unexpected end of file\n",
     0, 0x1F},
};
// The case name becomes the last part of the test name, so it has to be unique in the table and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Reader, Events, testing::ValuesIn(eventcases),
                         [](const testing::TestParamInfo<EventCase>& i) { return i.param.name; });

// Events decoded one by one without a track around them, to see what each one took.
struct Decoded {
    // The recorder's whole log over all calls, not split by event; with no track around the bytes
    // it has no header, deltatime or trackstart lines.
    std::string log;
    // What readevent() returned, one entry per call in order: the bytes the event took, or 0 for a
    // call that failed.
    std::vector<int32_t> results;
};

// Writes the bytes to a scratch file and makes the given number of readevent() calls on one
// Recorder. Sharing the reader matters: running status set by one call is still there for the
// next. The bytes start with a status, not a delta time. The parameter events counts calls, not
// messages, since one call may take a merged group of three.
Decoded decode(const std::vector<uint8_t>& bytes, int events, uint16_t flags = 0) {
    std::string path = scratchpath("events.bin");
    writefile(path, bytes);
    Recorder<> r(path.c_str());
    r.setflags(flags);
    Decoded d;
    // A failed call does not end the loop, so results has exactly as many entries as calls were
    // asked for and a failure shows as a 0 in its place.
    for (int i = 0; i < events; i++)
        d.results.push_back(r.readevent((int32_t)bytes.size()));
    d.log = r.log;
    return d;
}

TEST(ReadEvent, CountsTheBytesOfEachEvent) {
    using V = std::vector<int32_t>;
    // The third event is two bytes long because it has no status of its own: it reuses the 90 from
    // before the meta event.
    EXPECT_EQ(decode(hexbytes("90 3C 40  FF 01 03 61 62 63  3C 00"), 3).results, V({3, 6, 2}));
    // A merged pitch-bend range counts as one event with the two delta times inside it: 3 + 1 + 3
    // + 1 + 3 = 11.
    EXPECT_EQ(decode(hexbytes("B0 65 00 00 B0 64 00 00 B0 06 0C"), 1).results, V({11}));
    // The same controllers under running status are not merged, so the call takes the first
    // message alone and leaves the other six bytes unread.
    EXPECT_EQ(decode(hexbytes("B0 65 00 00 64 00 00 06 0C"), 1).results, V({3}));
    // The count covers the status and length bytes as well: F0, 05 and five bytes of data.
    EXPECT_EQ(decode(hexbytes("F0 05 7E 7F 09 01 F7"), 1).results, V({7}));
    // All four declared bytes are taken, 3 + 4 = 7, although the tempo needs three. Counting by
    // what was decoded would leave the last 00 to be read as the next event.
    EXPECT_EQ(decode(hexbytes("FF 51 04 07 A1 20 00"), 1).results, V({7}));
    // One and two byte messages mixed: real-time F8 and FE have no data, while program change and
    // song select have one data byte each.
    EXPECT_EQ(decode(hexbytes("F8 C0 01 F3 01 FE"), 4).results, V({1, 2, 2, 1}));
    // The failure of the last call is the end of the input.
    Decoded end = decode(hexbytes("80 3C 40"), 2);
    // The first call uses up the input, so the second finds nothing and returns 0. Its error line
    // follows the note in the log.
    EXPECT_EQ(end.results, V({3, 0}));
    EXPECT_EQ(end.log, "noteoff 0 60 64\nerror unexpected end of file\n");
}

// 40000 bytes of data: more than 16 bits hold, counted and delivered in full.
TEST(ReadEvent, LongMetaEventIsCountedInFull) {
    // Seven bits per byte, high group first: 2 * 16384 + 56 * 128 + 64 = 40000. In a signed 16-bit
    // variable this would turn into -25536.
    std::vector<uint8_t> bytes = hexbytes("FF 7F 82 B8 40");  // length 40000
    // The filler is a note-on status on purpose. If the reader skipped too few bytes, the second
    // call would start inside the filler and could not give the expected note off.
    bytes.resize(bytes.size() + 40000, 0x90);
    bytes = concat({bytes, hexbytes("80 3C 40")});
    Decoded d = decode(bytes, 2);
    // 40005 is FF, 7F and three length bytes plus the 40000 bytes of data. The 3 after it shows
    // that reading went on exactly behind the data.
    EXPECT_EQ(d.results, std::vector<int32_t>({40005, 3}));
    // The log has the word overlong in place of the data bytes, so this checks type and length but
    // not the content.
    EXPECT_EQ(d.log, "metaevent 127 40000 overlong\nnoteoff 0 60 64\n");
}

TEST(LongMeta, TwoThousandBytesAreDelivered) {
    // 8F 50 is 15 * 128 + 80 = 2000.
    std::vector<uint8_t> events = hexbytes("00 FF 7F 8F 50");  // length 2000
    events.resize(events.size() + 2000, 0x00);
    events = concat({events, hexbytes("00 90 3C 40  00 FF 2F 00")});
    // The item has to arrive whole in both load modes, followed by the note and the end of track.
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        RunResult r = runall(onetrack(events), 0, load);
        // The full log is compared here, header and track lines included. The track length 2013 is
        // five bytes before the data, 2000 of data and four each for the note and the end of
        // track.
        EXPECT_EQ(r.log,
                  "header 0 1 96\ntrackstart 1 2013 -1\ndeltatime 0\n"
                  "metaevent 127 2000 overlong\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
                  "endoftrack\ntrackend 1\nendoffile\n");
        EXPECT_EQ(r.result, 1);
    }
}

// A declared length above 32767 that runs past the chunk and the input: the data cannot
// be read, and the length is reported as it was declared.
TEST(LongMeta, DeclaredLengthIsNotTruncated) {
    // 84 C6 45 is 4 * 16384 + 70 * 128 + 69 = 74565, or 0x12345. Cut to 16 bits it would be
    // 0x2345, which is 9029, so a lost high part would show in the log. The second track is well
    // formed.
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks
        4D 54 72 6B 00 00 00 06                      // MTrk, 6 bytes
        00 FF 7F 84 C6 45                            // meta 7F, length 0x12345, no data here
        4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
        00 FF 2F 00                                  // end of track
    )");
    RunResult r = runall(file);
    // The error comes first, then the event with its declared length and a null pointer. A
    // metaevent() callback must therefore check the pointer before it trusts the length. The log
    // ends with trackend 1: the second track is not started and there is no endoffile line.
    EXPECT_EQ(r.log,
              "header 2 2 96\ntrackstart 1 6 -1\ndeltatime 0\n"
              "error unexpected end of file\nmetaevent 127 74565 null\ntrackend 1\n");
    EXPECT_EQ(r.result, 0);
}

// A subclass's own look-ahead serves bytes at any position, so that positions near the
// top of the 32-bit range can be reached without a file of that size.
class HighReader : public Recorder<> {
public:
    // base is the file position that the first element of bytes stands for.
    HighReader(const char* name, int32_t base, std::vector<uint8_t> bytes)
        : Recorder<>(name), base_(base), bytes_(std::move(bytes)) {}
    // Gives count bytes from the current position without moving it, or null if they are not all
    // there; there is no partial result. The pointer goes into bytes_, which no method here
    // changes, so it stays valid as long as the reader does.
    const uint8_t* peek(int16_t count) override {
        // Both operands stay within 64 bits, so a position below base_ gives a negative offset,
        // which the next check turns into null, and not an overflow.
        int64_t at = (int64_t)filepos_ - base_;
        if (count <= 0 || at < 0 || at + count > (int64_t)bytes_.size())
            return nullptr;
        return bytes_.data() + at;
    }
    // Sets the position directly, with no check. It has to be called before the first read, to
    // bring the reader to base_, since peek() has nothing to give below it.
    void moveto(int32_t pos) { filepos_ = pos; }

private:
    // The position of bytes_[0].
    int32_t base_;
    std::vector<uint8_t> bytes_;
};

TEST(LongMeta, DeclaredEndNearTheTopOfPositionsDoesNotWrap) {
    // 255 below INT32_MAX. The event declares 0x0FFFFFFF = 268435455 bytes, so its end, base + 6 +
    // 268435455, does not fit in 32 bits and would come out negative if added there.
    const int32_t base = 0x7FFFFF00;
    HighReader r(nullptr, base, hexbytes("FF 7F FF FF FF 7F"));
    r.moveto(base);
    // The limit is the largest position there is, so it leaves no room in which an end past it
    // could be noticed by a plain 32-bit comparison.
    int32_t n = r.readevent(INT32_MAX);
    EXPECT_EQ(r.log, "error unexpected end of file\nmetaevent 127 268435455 null\n");
    // The position stops at the top of the range and does not wrap round.
    EXPECT_EQ(r.getfilepos(), INT32_MAX);
    // The count agrees with the clamped position: 255 bytes, not the six that were there nor the
    // declared length.
    EXPECT_EQ(n, INT32_MAX - base);
}

// Every item of the tail crosses the end of the first window one split at a time, behind
// a text event that grows by a byte per step.
TEST(WindowEdge, EveryItemAcrossTheFirstRefill) {
    // 1 * 128 + 1 = 129: the 128 counting bytes pushed below and the closing F7. The counting
    // values make a lost or repeated byte visible at a refill.
    std::vector<uint8_t> sysex130 = hexbytes("00 F0 81 01");  // two-byte length 129
    for (int i = 0; i < 128; i++)
        sysex130.push_back((uint8_t)i);
    sysex130.push_back(0xF7);
    // The tail ends in F4, an unexpected command, so each run fails at its very last byte and the
    // fault position can be checked along with the log. The note after the song position relies on
    // the status 90 surviving everything since the first note.
    const std::vector<uint8_t> tail = concat({hexbytes(R"(
        00 B0 65 00 00 B0 64 00 00 B0 06 0C // merged into bendrange
        00 90 3C 40                         // note on
        00 3E 41                            // running status
        00 F0 05 7E 7F 09 01 F7             // GM reset
        00 FF 58 04 04 02 18 08             // time signature
        00 FF 7F 03 01 02 03                // other meta
        00 F2 01 02                         // song position
        00 3C 00                            // running status across all of them
    )"),
                                              sysex130, hexbytes("00 A0 3C 10  00 F4")});
    // The sysex callback gets its length bytes too, so the expected text starts at offset 2,
    // behind the delta time and F0, and is 2 + 129 = 131 bytes long. Song position 01 02 is 1 + 2
    // * 128 = 257, and the note on with velocity 0 is logged as noteoff.
    const std::string taillog =
        "deltatime 0\nbendrange 0 12\ndeltatime 0\nnoteon 0 60 64\ndeltatime 0\n"
        "noteon 0 62 65\ndeltatime 0\ngmreset\ndeltatime 0\ntimesig 4 4 24 8\n"
        "deltatime 0\nmetaevent 127 3 01 02 03\ndeltatime 0\nsongposition 257\n"
        "deltatime 0\nnoteoff 0 60 0\ndeltatime 0\nsysex 131 " +
        hexstring(sysex130.data() + 2, 131) +
        "\ndeltatime 0\nkeypressure 0 60 16\ndeltatime 0\n"
        "error unexpected command byte F4\n";
    // The tail starts at 0x16 + 5 + pad; it moves from before the end of the window that
    // starts at 0 to after the end of the one that starts at the track's data, where the
    // window stands after a channel scan that had to refill.
    const int first = WINDOWSIZE - 0x16 - 5 - (int)tail.size() - 2;
    for (int pad = first; pad <= WINDOWSIZE + 2 - 5; pad++) {
        SCOPED_TRACE(pad);
        // The length is written in two bytes whatever pad is, which keeps the five bytes before
        // the text constant; the position sums rely on that. A pad of 300 gives 82 2C, that is 2 *
        // 128 + 44. Shifting binds tighter than the bitwise or.
        std::vector<uint8_t> events = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7),
                                       (uint8_t)(pad & 0x7F)};
        events.resize(events.size() + (size_t)pad, 0x20);
        events = concat({events, tail});
        for (uint8_t load = 0; load <= 1; load++) {
            SCOPED_TRACE(load);
            RunResult r = runall(onetrack(events), 0, load);
            std::string log = eventlines(r.log);
            std::string head = "deltatime 0\ntextevent 1 " + std::to_string(pad) + " text 20";
            // Compares the start of the text line, not all of its filler. It is an ASSERT because
            // the next check looks for the end of that line; a wrong start ends the whole sweep
            // here.
            ASSERT_EQ(log.compare(0, head.size(), head), 0) << log.substr(0, 80);
            // Looks for the newline from behind the head and compares everything after it, so the
            // varying text line is left out and one taillog serves all pads.
            EXPECT_EQ(log.substr(log.find('\n', head.size()) + 1), taillog);
            EXPECT_EQ(r.result, 0);
            // The position of F4, the last byte of the tail. It moves by one with pad, which shows
            // that positions stay right across refills.
            EXPECT_EQ(r.eventpos, 0x16 + 5 + pad + (int32_t)tail.size() - 1);
        }
    }
}

}  // namespace
