// dumpseq and undumpseq run as programs: each construct of a file as its line of text and
// back to the same bytes, edits of a text and the file they mean, every kind of fault in a
// text with its line, a damaged file's dump, and the CSV form against midicsv's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tool/dumpseq/dumpseq.h"
#include "tool/splitfiles.h"

namespace {

// dumpseq on the bytes of in.mid, the text on standard output.
ProgramRun dump(const std::vector<uint8_t>& file, std::vector<std::string> args = {}) {
    std::string dir = scratchdir();
    writefile(dir + "in.mid", file);
    args.push_back("in.mid");
    return runprogram(DUMPSEQ_PATH, args, dir);
}

struct Undumped {
    ProgramRun run;
    std::vector<uint8_t> file;  // out.mid as written, none when it is not there
};

// undumpseq -q -o out.mid on the text of in.txt.
Undumped undump(const std::string& text, std::vector<std::string> args = {}) {
    std::string dir = scratchdir();
    writefile(dir + "in.txt", std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<std::string> all = {"-q", "-o", "out.mid"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("in.txt");
    Undumped u{runprogram(UNDUMPSEQ_PATH, all, dir), {}};
    readfile(dir + "out.mid", u.file);
    return u;
}

// A file and its text: dumped, the text as written here; undumped, the same bytes.
struct ExactCase {
    const char* name;
    const char* file;  // hex
    const char* text;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

const ExactCase EXACT[] = {
    {"outsidethetracks", R"(
        52 49 46 46                     // before the header
        4D 54 68 64 00 00 00 08         // MThd, length 8
        00 01 00 01 00 60 AB CD         // format 1, 1 track, 96; two bytes more
        58 46 49 48 00 00 00 02 01 02   // XFIH, 2 bytes
        4D 54 72 6B 00 00 00 04
        60 FF 2F 00                     // the end of track after 96 ticks
        00 11                           // after the last chunk
    )",
     "seqtext 1\nlead 52494646\nheader 1 96\nheaderdata ABCD\nchunk \"XFIH\"\n"
     "chunkdata 0102\n1 track\n1 96 end-of-track\n1 end\ntrailing 0011\n"},
    {"runningstatus", R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 1F
        00 90 3C 40     // note-on
        10 3C 00        // running status: the plain line
        00 90 3E 40     // the status repeated: marked, and the track's way from here
        00 90 3E 00     // repeated again: plain now
        00 FF 01 01 41  // text "A"
        00 3C 40        // the running status over the text: marked
        00 80 3C 40     // a note-off
        00 FF 2F 00
    )",
     "seqtext 1\nheader 0 96\n1 track\n1 0 note-on 1 60 c4 64\n1 16 note-on 1 60 c4 0\n"
     "1 16 note-on 1 62 d4 64 status\n1 16 note-on 1 62 d4 0\n1 16 text \"A\"\n"
     "1 16 note-on 1 60 c4 64 running\n1 16 note-off 1 60 c4 64\n1 16 end-of-track\n"
     "1 end\n"},
    {"deltas", R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 11
        81 00 90 3C 40      // 128 in its two bytes
        80 00 80 3C 40      // 0 in two bytes
        80 80 80 80 FF 2F 00 // 0 in four, the fourth with its high bit
    )",
     "seqtext 1\nheader 0 96\n1 track\n1 128 note-on 1 60 c4 64\n"
     "1 128 note-off 1 60 c4 64 delta=8000\n1 128 end-of-track delta=80808080\n1 end\n"},
    {"sysex", R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 35
        00 F0 05 7E 7F 09 01 F7     // a whole message
        00 F0 03 43 12 00           // a packet
        00 F7 02 43 F7              // an escape
        00 F0 80 02 41 F7           // a count in two bytes
        00 F0 02 41 42 F7           // a count one short of its F7
        00 F0 81 82 83 84 05 F7     // no count in four bytes: the first F7 ends it
        00 F0 04 41 F7              // a count past the F7, whose extent ends on F0
        00 F0 09 41 F7              // a count past the track's end
        00 FF 2F 00
    )",
     "seqtext 1\nheader 0 96\n1 track\n1 0 sysex 7E7F0901F7\n1 0 sysex 431200\n"
     "1 0 escape 43F7\n1 0 sysex 41F7 count=8002\n1 0 sysex 4142F7 count=02\n"
     "1 0 sysex 05F7 count=81828384\n1 0 sysex 41F7 count=04\n1 0 sysex 41F7 count=09\n"
     "1 0 end-of-track\n1 end\n"},
    {"metas", R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 55
        00 FF 00 02 00 05           // sequence number 5
        00 FF 01 04 41 22 5C 0A     // A, a quote, a backslash, a line feed
        00 FF 03 00                 // an empty track name
        00 FF 20 01 09              // channel prefix: channel 10
        00 FF 21 01 07              // port 7
        00 FF 51 03 07 A1 20        // tempo 500000
        00 FF 54 05 01 02 03 04 05  // SMPTE offset
        00 FF 58 04 06 03 18 08     // 6/8
        00 FF 59 02 FD 01           // three flats, minor
        00 FF 7F 02 00 41           // sequencer-specific
        00 FF 60 01 AA              // a type with no name
        00 FF 51 02 07 A1           // a tempo of two bytes
        00 FF 01 80 01 41           // a length in two bytes
        00 FF 2F 00
    )",
     "seqtext 1\nheader 0 96\n1 track\n1 0 sequence-number 5\n1 0 text \"A\\\"\\\\\\x0A\"\n"
     "1 0 track-name \"\"\n1 0 channel-prefix 10\n1 0 port 7\n1 0 tempo 500000\n"
     "1 0 smpte-offset 1 2 3 4 5\n1 0 time-signature 6 8 24 8\n1 0 key-signature -3 minor\n"
     "1 0 sequencer-specific 0041\n1 0 meta 60 AA\n1 0 meta 51 07A1\n"
     "1 0 text \"A\" length=8001\n1 0 end-of-track\n1 end\n"},
    {"messages", R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 2D
        00 A1 3C 05     // key pressure
        00 B1 07 64     // control 7
        00 C1 05        // program 5
        00 D1 20        // channel pressure
        00 E1 00 40     // pitch bend, the middle
        00 F2 01 02     // song position 257
        00 F3 05        // song select
        00 F6 00 F8 00 FA 00 FB 00 FC 00 FE
        00 F2 81 00     // a data byte above 0x7F
        00 FF 2F 00
    )",
     "seqtext 1\nheader 0 96\n1 track\n1 0 key-pressure 2 60 c4 5\n1 0 control 2 7 100\n"
     "1 0 program 2 5\n1 0 channel-pressure 2 32\n1 0 pitch-bend 2 8192\n"
     "1 0 song-position 257\n1 0 song-select 5\n1 0 tune-request\n1 0 clock\n1 0 start\n"
     "1 0 continue\n1 0 stop\n1 0 active-sensing\n1 0 raw F2 8100\n1 0 end-of-track\n"
     "1 end\n"},
    {"trackends", R"(
        4D 54 68 64 00 00 00 06 00 01 00 03 00 60
        4D 54 72 6B 00 00 00 00                 // an empty track
        4D 54 72 6B 00 00 00 03 00 C0 05        // no end of track
        4D 54 72 6B 00 00 00 07 00 FF 2F 00 10 C0 06  // an event after it
    )",
     "seqtext 1\nheader 1 96\n1 track\n1 end\n2 track\n2 0 program 1 5\n2 end\n3 track\n"
     "3 0 end-of-track\n3 16 program 1 6\n3 end\n"},
    // From the fuzz corpus: highdata.mid, prefixed.mid, badheader.mid, smpte.mid.
    {"corpushighdata", R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 00 00 00 13
        00 90 C8 64 00 90 3C C8 00 B0 07 90 00 C0 81 00 FF 2F 00
    )",
     "seqtext 1\nheader 2 96\n1 track\n1 0 raw 90 C864\n1 0 raw 90 3CC8 status\n"
     "1 0 raw B0 0790\n1 0 raw C0 81\n1 0 end-of-track\n1 end\n"},
    {"corpusprefixed", R"(
        52 49 46 46 00 00 00 00 6A 75 6E 6B
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
    )",
     "seqtext 1\nlead 52494646000000006A756E6B\nheader 2 96\n1 track\n1 0 end-of-track\n"
     "1 end\n"},
    {"corpusbadheader", R"(
        4D 54 68 64 00 00 00 07 00 02 00 01 00 60 00
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
    )",
     "seqtext 1\nheader 2 96\nheaderdata 00\n1 track\n1 0 end-of-track\n1 end\n"},
    {"corpussmpte", R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 E7 28
        4D 54 72 6B 00 00 00 0D
        00 90 3C 64 81 00 80 3C 40 00 FF 2F 00
    )",
     "seqtext 1\nheader 2 59176\n1 track\n1 0 note-on 1 60 c4 100\n"
     "1 128 note-off 1 60 c4 64\n1 128 end-of-track\n1 end\n"},
};

class Exact : public testing::TestWithParam<ExactCase> {};

TEST_P(Exact, DumpedAsWrittenAndUndumpedToTheSameBytes) {
    const ExactCase& c = GetParam();
    std::vector<uint8_t> file = hexbytes(c.file);
    ProgramRun d = dump(file);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.out, c.text);
    Undumped u = undump(c.text);
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(u.run.err, "writing out.mid\n");
    EXPECT_EQ(hexstring(u.file), hexstring(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, Exact, testing::ValuesIn(EXACT),
                         [](const testing::TestParamInfo<ExactCase>& info) {
                             return std::string(info.param.name);
                         });

// The numbers of a dump in decimal, at each change in the count of digits and of the steps
// that write them.
TEST(DumpNumbers, EveryCountOfDigits) {
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {99, "99"},
        {100, "100"},
        {999, "999"},
        {1000, "1000"},
        {9999, "9999"},
        {10000, "10000"},
        {10203, "10203"},
        {99999999, "99999999"},
        {100000000, "100000000"},
        {4294967295u, "4294967295"},
        {4294967296u, "4294967296"},
        {1000000000000000000u, "1000000000000000000"},
        {18446744073709551615u, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        char text[24];
        char* end = TextOut::decimal(text, c.value);
        EXPECT_EQ(std::string(text, end), c.text);
        end = blankdecimal(text, (uint32_t)(c.value % 100000));
        EXPECT_EQ(std::string(text, end), " " + std::to_string(c.value % 100000));
    }
}

// A text of several of the tools' blocks, its lines of varying length standing across each
// block's end: dumped as the lines say, undumped to the same bytes. The ticks pass what 32
// bits hold, as those of a track of long pauses do.
TEST(DumpLong, LinesAcrossTheBlocks) {
    std::vector<uint8_t> events = hexbytes("00 90 3C 01");
    std::string text = "seqtext 1\nheader 0 96\n1 track\n1 0 note-on 1 60 c4 1\n";
    uint64_t tick = 0;
    for (int k = 1; k < 30000; k++) {
        uint32_t delta = k % 7 == 0 ? 0x0FFFFFFF : (uint32_t)(k % 3);
        if (delta == 0x0FFFFFFF)
            events.insert(events.end(), {0xFF, 0xFF, 0xFF, 0x7F});
        else
            events.push_back((uint8_t)delta);
        tick += delta;
        int note = k % 2 ? 62 : 60, velocity = k % 127 + 1;
        events.insert(events.end(), {(uint8_t)note, (uint8_t)velocity});
        text += "1 " + std::to_string(tick) + " note-on 1 " + (k % 2 ? "62 d4 " : "60 c4 ") +
                std::to_string(velocity) + "\n";
    }
    ASSERT_GT(tick, 0x100000000u);
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    text += "1 " + std::to_string(tick) + " end-of-track\n1 end\n";
    std::vector<uint8_t> file = concat({mthd(0, 1), mtrk(events)});
    ProgramRun d = dump(file);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, "");
    ASSERT_GT(d.out.size(), 3u * 256 * 1024);
    EXPECT_TRUE(d.out == text);  // not EXPECT_EQ: a difference would print a megabyte
    Undumped u = undump(text);
    EXPECT_EQ(u.run.status, 0);
    EXPECT_TRUE(u.file == file);
}

// The reader's runs and its plain path give each event its line alike, marks and all: a
// text event in front grows by a byte a step, which moves the events across the end of the
// reader's first window one split at a time.
TEST(DumpWindow, EveryMarkAcrossTheWindowsEnd) {
    const std::vector<uint8_t> events = hexbytes(R"(
        00 90 3C 40             // note-on
        10 3C 00                // running status: the plain line
        00 90 3E 40             // the status repeated
        80 00 3E 00             // running again, its delta in two bytes
        81 80 80 80 80 3C 40    // a delta of four bytes, the fourth with its high bit
        80 80 05 B0 07 64       // a control change after a delta of three bytes
        00 C0 05  00 E0 00 40  00 D0 20  00 A0 3C 05
        00 90 C8 64             // a data byte above 0x7F
        00 FF 2F 00
    )");
    const std::string lines =
        "1 0 note-on 1 60 c4 64\n1 16 note-on 1 60 c4 0\n1 16 note-on 1 62 d4 64 status\n"
        "1 16 note-on 1 62 d4 0 running delta=8000\n"
        "1 2097168 note-off 1 60 c4 64 delta=81808080\n"
        "1 2097173 control 1 7 100 delta=808005\n1 2097173 program 1 5\n"
        "1 2097173 pitch-bend 1 8192\n1 2097173 channel-pressure 1 32\n"
        "1 2097173 key-pressure 1 60 c4 5\n1 2097173 raw 90 C864\n1 2097173 end-of-track\n";
    // The track's text event and the events take the first window's last bytes from a pad
    // of 953 on; from 998 on the text's data start a window of their own.
    for (int pad = 950; pad <= 1000; pad++) {
        SCOPED_TRACE(pad);
        std::vector<uint8_t> text = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7),
                                     (uint8_t)(pad & 0x7F)};
        text.insert(text.end(), (size_t)pad, 'a');
        std::vector<uint8_t> file = concat({mthd(0, 1), mtrk(concat({text, events}))});
        ProgramRun d = dump(file);
        EXPECT_EQ(d.status, 0);
        ASSERT_EQ(d.out, "seqtext 1\nheader 0 96\n1 track\n1 0 text \"" +
                             std::string((size_t)pad, 'a') + "\"\n" + lines + "1 end\n");
        Undumped u = undump(d.out);
        EXPECT_EQ(u.run.status, 0);
        ASSERT_EQ(hexstring(u.file), hexstring(file));
    }
}

// Every file of the fuzz corpus that reads without a fault comes back byte for byte.
TEST(DumpRoundTrip, EveryCorpusFileThatReadsComesBack) {
    std::string corpus = std::string(SOURCE_DIR) + "/fuzz/corpus/";
    int exact = 0;
    for (const std::string& name : listfolder(corpus)) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = readfile(corpus + name);
        ProgramRun d = dump(file);
        if (d.status != 0)
            continue;
        Undumped u = undump(d.out);
        EXPECT_EQ(u.run.status, 0);
        EXPECT_EQ(hexstring(u.file), hexstring(file));
        exact++;
    }
    EXPECT_GE(exact, 9);
}

// The text that each edit changes, and what every edit leaves as it is.
const char* const BASE =
    "seqtext 1\n"
    "header 0 96\n"
    "1 track\n"
    "1 0 note-on 1 60 c4 100\n"
    "1 96 note-on 1 60 c4 0\n"
    "1 96 note-on 1 62 d4 100\n"
    "1 192 note-on 1 62 d4 0\n"
    "1 192 end-of-track\n"
    "1 end\n";

struct EditCase {
    const char* name;
    int line;           // the line, from 1, that the edit replaces, or before which it adds
    int removes;        // 1: the line goes; 0: text is put before it
    const char* text;   // the new line or lines
    const char* track;  // the bytes of the track chunk's events
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const EditCase EDITS[] = {
    {"none", 10, 0, "", "00 90 3C 64  60 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
    {"velocity", 4, 1, "1 0 note-on 1 60 c4 90\n",
     "00 90 3C 5A  60 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
    // Its delta and the next one's follow the line's tick.
    {"movednote", 6, 1, "1 120 note-on 1 62 d4 100\n",
     "00 90 3C 64  60 3C 00  18 3E 64  48 3E 00  00 FF 2F 00"},
    {"removedline", 5, 1, "", "00 90 3C 64  60 3E 64  60 3E 00  00 FF 2F 00"},
    // The note after it needs its status again.
    {"addedprogram", 6, 0, "1 96 program 1 5\n",
     "00 90 3C 64  60 3C 00  00 C0 05  00 90 3E 64  60 3E 00  00 FF 2F 00"},
    {"channelchanged", 4, 1, "1 0 note-on 2 60 c4 100\n",
     "00 91 3C 64  60 90 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
    // The running status survives a meta event, so the mark holds; after a control change
    // it does not, and the status is written.
    {"runningovertext", 6, 1, "1 96 text \"x\"\n1 96 note-on 1 62 d4 100 running\n",
     "00 90 3C 64  60 3C 00  00 FF 01 01 78  00 3E 64  60 3E 00  00 FF 2F 00"},
    {"runningdropped", 6, 1, "1 96 control 1 7 100\n1 96 note-on 1 62 d4 100 running\n",
     "00 90 3C 64  60 3C 00  00 B0 07 64  00 90 3E 64  60 3E 00  00 FF 2F 00"},
    // A delta mark whose bytes are not the line's delta is dropped.
    {"deltamarkheld", 6, 1, "1 96 note-on 1 62 d4 100 delta=8000\n",
     "00 90 3C 64  60 3C 00  80 00 3E 64  60 3E 00  00 FF 2F 00"},
    {"deltamarkstale", 6, 1, "1 100 note-on 1 62 d4 100 delta=8000\n",
     "00 90 3C 64  60 3C 00  04 3E 64  5C 3E 00  00 FF 2F 00"},
    {"statusmark", 5, 1, "1 96 note-on 1 60 c4 0 status\n",
     "00 90 3C 64  60 90 3C 00  00 90 3E 64  60 90 3E 00  00 FF 2F 00"},
    {"noendoftrack", 8, 1, "", "00 90 3C 64  60 3C 00  00 3E 64  60 3E 00"},
    // Other spellings of the plain line mean the same event.
    {"respelled", 6, 1, "01 096\tnote-on  01 062 d4 0100 # the same note\r\n",
     "00 90 3C 64  60 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
    {"trailingblank", 6, 1, "1 96 note-on 1 62 d4 100 \n",
     "00 90 3C 64  60 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
    {"comment", 4, 0, "# a comment, and a blank line\n\n",
     "00 90 3C 64  60 3C 00  00 3E 64  60 3E 00  00 FF 2F 00"},
};

class Edit : public testing::TestWithParam<EditCase> {};

std::string edited(const char* base, int line, int removes, const char* text) {
    std::string out, rest(base);
    int n = 1;
    for (size_t at = 0; at < rest.size(); n++) {
        size_t end = rest.find('\n', at) + 1;
        if (n == line)
            out += text;
        if (!(n == line && removes))
            out += rest.substr(at, end - at);
        at = end;
    }
    if (line >= n)
        out += text;
    return out;
}

TEST_P(Edit, GivesTheFileTheEditMeans) {
    const EditCase& c = GetParam();
    Undumped u = undump(edited(BASE, c.line, c.removes, c.text));
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(u.run.err, "writing out.mid\n");
    EXPECT_EQ(hexstring(u.file), hexstring(smffile(0, 96, {c.track})));
}

INSTANTIATE_TEST_SUITE_P(Cases, Edit, testing::ValuesIn(EDITS),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             return std::string(info.param.name);
                         });

// A text's lines end in a line feed, a carriage return and a line feed, or at the text's
// end; a line may be longer than the blocks the text is read in.
TEST(EditLines, EveryLineEndAndALongLine) {
    std::string text = BASE;
    Undumped u = undump(text.substr(0, text.size() - 1));
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(hexstring(u.file), hexstring(smffile(0, 96, {EDITS[0].track})));
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    u = undump(crlf.substr(0, crlf.size() - 2));
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(hexstring(u.file), hexstring(smffile(0, 96, {EDITS[0].track})));
    // A sysex of 100,000 bytes, a line of 200,000 digits.
    std::vector<uint8_t> sysex = {0x00, 0xF0, 0x86, 0x8D, 0x20};
    std::string line = "1 0 sysex ";
    for (int i = 0; i < 100000; i++) {
        sysex.push_back((uint8_t)(i % 0x80));
        line += "0123456789ABCDEF"[i % 0x80 >> 4];
        line += "0123456789ABCDEF"[i % 0x10];
    }
    sysex.insert(sysex.end(), {0x00, 0xFF, 0x2F, 0x00});
    u = undump("seqtext 1\nheader 0 96\n1 track\n" + line + "\n1 0 end-of-track\n1 end");
    EXPECT_EQ(u.run.status, 0);
    EXPECT_TRUE(u.file == concat({mthd(0, 1), mtrk(sysex)}));
}

// The common line of a channel message, read in one pass where the buffer holds it whole,
// means across the edge of the first 64 KiB block, wherever the edge falls in it, what the
// general reading makes of the same line spelled another way.
TEST(EditLines, ChannelLineAcrossTheBlockEdge) {
    struct Form {
        std::vector<std::string> args;
        std::string head, quick, general, tail;
    };
    const Form forms[] = {
        {{},
         "seqtext 1\nheader 0 96\n1 track\n",
         "1 0 note-on 1 60 c4 100\n",
         "1 0 note-on 1 60 c4\t100\n",
         "1 0 end-of-track\n1 end\n"},
        {{"-csv"},
         "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n",
         "1, 0, Note_on_c, 0, 60, 100\n",
         "1, 0, note_on_c, 0, 60, 100\n",
         "1, 0, End_track\n0, 0, End_of_file\n"},
    };
    const size_t EDGE = 64 * 1024, BEFORE = 2000, LINES = 2100;
    std::string track = "00 90 3C 64";
    for (size_t i = 1; i < LINES; i++)
        track += " 00 3C 64";
    const std::string expected = hexstring(smffile(0, 96, {track + " 00 FF 2F 00"}));
    for (const Form& form : forms) {
        // The edge at byte "at" of line BEFORE, after a comment that fills the lines before.
        for (size_t at = 0; at < form.quick.size(); at++) {
            for (const std::string* line : {&form.quick, &form.general}) {
                SCOPED_TRACE(*line + " at " + std::to_string(at));
                size_t fill = EDGE - form.head.size() - BEFORE * line->size() - at;
                std::string text = form.head + "#" + std::string(fill - 2, ' ') + "\n";
                for (size_t i = 0; i < LINES; i++)
                    text += *line;
                Undumped u = undump(text + form.tail, form.args);
                EXPECT_EQ(u.run.status, 0);
                EXPECT_EQ(hexstring(u.file), expected);
            }
        }
    }
}

// A track removed whole: the header counts the tracks left.
TEST(EditTracks, RemovedTrackLeavesTheOthersCounted) {
    Undumped u = undump(
        "seqtext 1\nheader 1 96\n2 track\n2 0 program 1 5\n2 0 end-of-track\n2 end\n"
        "4 track\n4 0 end-of-track\n4 end\n");
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(hexstring(u.file),
              hexstring(smffile(1, 96, {"00 C0 05  00 FF 2F 00", "00 FF 2F 00"})));
}

// Each kind of fault in a text, at the line where it is: status 1 and no file.
struct FaultCase {
    const char* name;
    int line;  // of BASE, replaced by text; 0: text is the whole input
    const char* text;
    int at;  // the line reported
    const char* message;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase FAULTS[] = {
    {"empty", 0, "", 1, "an empty text: the first line is seqtext 1"},
    {"firstline", 1, "seqtxt 1\n", 1, "not a seqtext text: the first line is seqtext 1"},
    {"version", 1, "seqtext 2\n", 1, "seqtext version 2: undumpseq reads version 1"},
    {"unknownitem", 2, "headr 0 96\n", 2, "unknown item headr"},
    {"format", 2, "header 3 96\n", 2, "format 3 out of range 0 to 2"},
    {"noheader", 2, "", 2, "track before the header"},
    {"secondheader", 3, "header 0 96\n", 3, "a second header"},
    {"channel", 4, "1 0 note-on 17 60 c4 100\n", 4, "channel 17 out of range 1 to 16"},
    {"velocity", 4, "1 0 note-on 1 60 c4 128\n", 4, "velocity 128 out of range 0 to 127"},
    {"notname", 4, "1 0 note-on 1 60 d4 100\n", 4, "note 60 is c4, not d4"},
    {"notanumber", 4, "1 0 note-on 1 6x c4 100\n", 4, "note is not a number: 6x"},
    {"missingfield", 4, "1 0 note-on 1 60 c4\n", 4, "missing velocity"},
    {"unknownevent", 4, "1 0 nota-on 1 60 c4 100\n", 4, "unknown event nota-on"},
    {"unknownmark", 8, "1 192 end-of-track status\n", 8, "mark status does not belong here"},
    {"markstwice", 5, "1 96 note-on 1 60 c4 0 running status\n", 5,
     "marks running and status together"},
    {"backwards", 6, "1 50 note-on 1 62 d4 100\n", 6, "time goes backwards: tick 50 after 96"},
    {"longdelta", 6, "1 268435552 note-on 1 62 d4 100\n", 6,
     "a delta of 268435456 ticks, more than four bytes hold"},
    {"badhex", 4, "1 0 sysex 7E7G\n", 4, "bad hexadecimal byte 7G in sysex"},
    {"oddhex", 4, "1 0 sysex 7E7\n", 4, "odd number of hexadecimal digits in sysex"},
    {"unquoted", 4, "1 0 text abc\n", 4, "text must be a quoted string"},
    {"openstring", 4, "1 0 text \"abc\n", 4, "a string without its closing quote"},
    {"badescape", 4, "1 0 text \"a\\qc\"\n", 4, "bad escape \\q in text"},
    {"denominator", 4, "1 0 time-signature 3 3 24 8\n", 4, "denominator 3 is not a power of two"},
    {"keymode", 4, "1 0 key-signature 0 dorian\n", 4, "key mode dorian: major or minor"},
    {"noend", 9, "", 8, "track 1 does not end"},
    {"trackinside", 9, "2 track\n", 9, "track 1 does not end"},
    {"itemintrack", 9, "trailing 00\n", 9, "track 1 does not end"},
    {"outside", 9, "1 end\n1 200 program 1 5\n", 10, "event outside a track"},
    {"othertrack", 5, "2 96 note-on 1 60 c4 0\n", 5, "a line of track 2 inside track 1"},
    {"endnotopen", 9, "2 end\n", 9, "end of track 2, which is not open"},
    {"trackzero", 3, "0 track\n", 3, "track 0 out of range 1 to 65535"},
    {"tracksdown", 9, "1 end\n1 track\n", 10, "track 1 after track 1: the numbers go up"},
    {"fault", 9, "1 end\nfault track 1 byte 30 \"unexpected end of file\"\n", 10,
     "a fault line: the text of a damaged file, which has no file to give"},
    // The plain count of three would end the sysex at its F7, a byte early.
    {"sysexframe", 4, "1 0 sysex 41F742\n", 4,
     "sysex that the reader would end elsewhere: see its count and its F7"},
    // A packet whose next delta begins with F7 would take that byte in.
    {"packetbeforef7", 5, "1 0 sysex 4142\n1 15232 note-on 1 60 c4 0\n", 5,
     "sysex that the reader would end elsewhere: see its count and the bytes after it"},
    {"escapecount", 4, "1 0 escape 41 count=05\n", 4, "escape count that does not count its bytes"},
    {"leadafter", 3, "lead 00\n", 3, "lead after the header"},
    {"leadmthd", 2, "lead 004D546864\nheader 0 96\n", 2,
     "lead holds MThd, which the reader would take for the header"},
    {"chunkmtrk", 3, "chunk \"MTrk\"\n", 3,
     "chunk \"MTrk\": a track chunk is written with its track line"},
    {"chunkdata", 3, "chunkdata 00\n", 3, "chunkdata outside a chunk"},
    {"headerdata", 9, "1 end\nheaderdata 00\n", 10, "headerdata away from the header"},
    {"aftertrailing", 9, "1 end\ntrailing 00\nchunk \"ABCD\"\n", 11,
     "chunk after the trailing bytes"},
    // The reader takes a tempo's three bytes, which the file must hold.
    {"shorttempo", 8, "1 192 meta 51 -\n", 8,
     "tempo event of fewer than three bytes at the end of the file, where the reader takes "
     "three"},
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, RefusedAtItsLineLeavingNoFile) {
    const FaultCase& c = GetParam();
    std::string text = c.line == 0 ? std::string(c.text) : edited(BASE, c.line, 1, c.text);
    Undumped u = undump(text);
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.out, "");
    EXPECT_EQ(u.run.err,
              "writing out.mid\nin.txt:" + std::to_string(c.at) + ": " + c.message + "\n");
    EXPECT_FALSE(fileexists(scratchdir() + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Fault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// A damaged file: its readable part, then the fault's line, and the same on standard error.
TEST(DumpDamaged, ReadablePartThenTheFault) {
    std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 01 00 02 00 60
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
        4D 54 72 6B 00 00 00 06
        00 90 3C 64 60 F4           // a status no event has
    )");
    ProgramRun d = dump(file);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "seqtext 1\nheader 1 96\n1 track\n1 0 end-of-track\n1 end\n2 track\n"
              "2 0 note-on 1 60 c4 100\nfault track 2 byte 39 \"unexpected command byte F4\"\n");
    EXPECT_EQ(d.err, "in.mid: unexpected command byte F4 in track 2 at byte 39\n");
}

// Cut inside an event: the events before it, then the fault at the event's start, reported
// once.
TEST(DumpDamaged, CutShortInAnEvent) {
    ProgramRun d = dump(hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 01 00 02 00 60
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
        4D 54 72 6B 00 00 00 09     // 9 bytes announced, 6 there
        00 90 3C 64 60 80           // the note-off cut after its status
    )"));
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "seqtext 1\nheader 1 96\n1 track\n1 0 end-of-track\n1 end\n2 track\n"
              "2 0 note-on 1 60 c4 100\nfault track 2 byte 39 \"unexpected end of file\"\n");
    EXPECT_EQ(d.err, "in.mid: unexpected end of file in track 2 at byte 39\n");
    d = dump(hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 01 00 02 00 60
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
        4D 54 72 6B 00 00 00 09 00 90 3C 64 60 80
    )"),
             {"-csv"});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "0, 0, Header, 1, 2, 96\n1, 0, Start_track\n1, 0, End_track\n2, 0, Start_track\n"
              "2, 0, Note_on_c, 0, 60, 100\n# unexpected end of file in track 2 at byte 39\n");
}

// The plain reader skips an end of track's data, so one whose data run past its chunk and
// past the input is the dump's fault, not the reader's.
TEST(DumpDamaged, EndOfTrackDataPastTheInput) {
    ProgramRun d = dump(hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60
        4D 54 72 6B 00 00 00 04 00 FF 2F 05     // five bytes of data, none there
    )"));
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "seqtext 1\nheader 0 96\n1 track\n"
              "fault track 1 byte 23 \"event runs past the end of its track\"\n");
}

// An event that runs past its chunk is read from the next one's bytes: no line says that.
TEST(DumpDamaged, EventPastTheTrackEnd) {
    ProgramRun d = dump(hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 01 00 02 00 60
        4D 54 72 6B 00 00 00 03 00 90 3C     // a velocity that is the next chunk's M
        4D 54 72 6B 00 00 00 04 00 FF 2F 00
    )"));
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out,
              "seqtext 1\nheader 1 96\n1 track\n"
              "fault track 1 byte 23 \"event runs past the end of its track\"\n");
    EXPECT_EQ(d.err, "in.mid: event runs past the end of its track in track 1 at byte 23\n");
}

TEST(DumpOutput, NamedFileAndFolder) {
    std::string dir = scratchdir();
    std::vector<uint8_t> file = hexbytes(EXACT[6].file);
    writefile(dir + "a.mid", file);
    mkdir((dir + "texts").c_str(), 0755);
    ProgramRun r = runprogram(DUMPSEQ_PATH, {"-q", "-d", "texts", "a.mid"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "a.mid: writing texts/a.txt\n");
    std::vector<uint8_t> text = readfile(dir + "texts/a.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), EXACT[6].text);
    r = runprogram(UNDUMPSEQ_PATH, {"-q", "-d", "texts", "texts/a.txt"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hexstring(readfile(dir + "texts/a.mid")), hexstring(file));
    // Standard input and output, through a pipe each way.
    ProgramInput in;
    in.kind = ProgramInput::FROMPIPE;
    in.bytes = text;
    ProgramSetup out;
    out.output = ProgramSetup::TOPIPE;
    r = runprogram(UNDUMPSEQ_PATH, {"-q", "-o", "-", "-"}, dir, in, out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hexstring(std::vector<uint8_t>(r.out.begin(), r.out.end())), hexstring(file));
}

// Two inputs of one base name into one folder: the second is refused, and the first one's
// output stays, unless the first made none.
TEST(DumpOutput, FolderKeepsTheOutputOfAnEarlierInput) {
    struct Case {
        const char* name;
        const char* program;
        const char* first;  // the contents of x/s.mid or x/s.txt
        const char* second;
        const char* err;
        const char* kept;  // out/s.txt or out/s.mid afterwards
    };
    const std::string text0 = EXACT[1].text, text1 = EXACT[5].text;
    const std::string file0 = hexstring(hexbytes(EXACT[1].file));
    const std::string file1 = hexstring(hexbytes(EXACT[5].file));
    const Case cases[] = {
        {"dump", DUMPSEQ_PATH, EXACT[1].file, EXACT[5].file,
         "x/s.mid: writing out/s.txt\n"
         "y/s.mid: out/s.txt is the output of an earlier input; not overwritten\n",
         text0.c_str()},
        // A damaged file's text is an output all the same.
        {"dumpdamaged", DUMPSEQ_PATH, "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54",
         EXACT[5].file,
         "x/s.mid: writing out/s.txt\nx/s.mid: unexpected end of file in track 1 at byte 14\n"
         "y/s.mid: out/s.txt is the output of an earlier input; not overwritten\n",
         "seqtext 1\nheader 0 96\nfault track 1 byte 14 \"unexpected end of file\"\n"},
        {"undump", UNDUMPSEQ_PATH, EXACT[1].text, EXACT[5].text,
         "x/s.txt: writing out/s.mid\n"
         "y/s.txt: out/s.mid is the output of an earlier input; not overwritten\n",
         file0.c_str()},
        // A refused text leaves no file, and the name to the next input.
        {"undumprefused", UNDUMPSEQ_PATH, "seqtext 2\n", EXACT[5].text,
         "x/s.txt: writing out/s.mid\nx/s.txt:1: seqtext version 2: undumpseq reads version 1\n"
         "y/s.txt: writing out/s.mid\n",
         file1.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = scratchdir();
        bool dumping = c.program == std::string(DUMPSEQ_PATH);
        const char* ext = dumping ? ".mid" : ".txt";
        for (const char* sub : {"x", "y", "out"})
            mkdir((dir + sub).c_str(), 0755);
        for (int i = 0; i < 2; i++) {
            std::string body = i == 0 ? c.first : c.second;
            writefile(
                dir + (i == 0 ? "x/s" : "y/s") + ext,
                dumping ? hexbytes(body.c_str()) : std::vector<uint8_t>(body.begin(), body.end()));
        }
        ProgramRun r = runprogram(
            c.program, {"-q", "-d", "out", std::string("x/s") + ext, std::string("y/s") + ext},
            dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        std::vector<uint8_t> kept = readfile(dir + "out/s" + (dumping ? ".txt" : ".mid"));
        EXPECT_EQ(dumping ? std::string(kept.begin(), kept.end()) : hexstring(kept), c.kept);
    }
}

// A text refused while it is written to standard output, a pipe, leaves nothing there and
// no file removed: not one that the output's name, "-", names in the folder.
TEST(DumpOutput, RefusedTextIntoAPipeRemovesNoFile) {
    std::string dir = scratchdir();
    const std::vector<uint8_t> dash = {'k', 'e', 'e', 'p'};
    writefile(dir + "-", dash);
    const std::string bad = "garbage line\n";
    writefile(dir + "bad.txt", std::vector<uint8_t>(bad.begin(), bad.end()));
    ProgramSetup out;
    out.output = ProgramSetup::TOPIPE;
    ProgramRun r = runprogram(UNDUMPSEQ_PATH, {"-q", "-o", "-", "bad.txt"}, dir, {}, out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing -\nbad.txt:1: not a seqtext text: the first line is seqtext 1\n");
    EXPECT_EQ(readfile(dir + "-"), dash);
}

// midicsv's CSV form, as man 5 midicsv and midicsv itself give it: the channel from 0, the
// denominator as its power, the end of track as End_track, escapes as packets.
const char* const CSVFILE = R"(
    4D 54 68 64 00 00 00 06 00 01 00 01 00 60
    4D 54 72 6B 00 00 00 3E
    00 FF 03 05 22 41 5C 0A E9  // a quote, A, a backslash, a line feed, e acute
    00 FF 58 04 06 03 18 08     // 6/8
    00 FF 59 02 FD 01           // three flats, minor
    00 C0 05
    00 90 3C 40
    60 3C 00                    // running status
    00 E0 00 40
    00 F0 03 43 12 F7
    00 F7 02 43 F7
    00 FF 60 01 AA
    00 FF 7F 01 41
    00 FF 2F 00
)";

const char* const CSVTEXT =
    "0, 0, Header, 1, 1, 96\n"
    "1, 0, Start_track\n"
    "1, 0, Title_t, \"\"\"A\\\\\\012\xE9\"\n"
    "1, 0, Time_signature, 6, 3, 24, 8\n"
    "1, 0, Key_signature, -3, \"minor\"\n"
    "1, 0, Program_c, 0, 5\n"
    "1, 0, Note_on_c, 0, 60, 64\n"
    "1, 96, Note_on_c, 0, 60, 0\n"
    "1, 96, Pitch_bend_c, 0, 8192\n"
    "1, 96, System_exclusive, 3, 67, 18, 247\n"
    "1, 96, System_exclusive_packet, 2, 67, 247\n"
    "1, 96, Unknown_meta_event, 96, 1, 170\n"
    "1, 96, Sequencer_specific, 1, 65\n"
    "1, 96, End_track\n"
    "0, 0, End_of_file\n";

TEST(Csv, DumpedAsMidicsvPrintsIt) {
    ProgramRun d = dump(hexbytes(CSVFILE), {"-csv"});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.out, CSVTEXT);
}

// csvmidi's way: the shortest forms, a repeated status left out, the type in any case.
TEST(Csv, UndumpedAsCsvmidiWritesIt) {
    Undumped u = undump(CSVTEXT, {"-csv"});
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(hexstring(u.file), hexstring(hexbytes(CSVFILE)));
    u = undump(
        "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n# a comment\n1, 0, NOTE_ON_C, 0, 60, 64\n"
        "1, 10, note_off_c, 0, 60, 0\n1, 10, Note_off_c, 0, 62, 0\n1, 20, End_track\n"
        "0, 0, End_of_file\n",
        {"-csv"});
    EXPECT_EQ(u.run.status, 0);
    EXPECT_EQ(hexstring(u.file),
              hexstring(smffile(0, 96, {"00 90 3C 40  0A 80 3C 00  00 3E 00  0A FF 2F 00"})));
    // The records as midicsv writes them and respelled: the same events.
    for (const char* note : {"1, 10, Note_on_c, 0, 62, 64", "1,10,Note_on_c,0,62,64",
                             " 01 , 010 , note_on_C , 00 , 062 , 064 "}) {
        SCOPED_TRACE(note);
        u = undump(std::string("0, 0, Header, 0, 1, 96\n1, 0, Start_track\n") + note +
                       "\n1, 10, Pitch_bend_c, 0, 8192\n1, 10, End_track\n0, 0, End_of_file\n",
                   {"-csv"});
        EXPECT_EQ(u.run.status, 0);
        EXPECT_EQ(hexstring(u.file),
                  hexstring(smffile(0, 96, {"0A 90 3E 40  00 E0 00 40  00 FF 2F 00"})));
    }
    u = undump("0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Note_on_c, 16, 60, 64\n",
               {"-csv"});
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err, "writing out.mid\nin.txt:3: channel 16 out of range 0 to 15\n");
    // Nineteen digits past what 64 bits hold are out of any range, not a sum that wraps.
    u = undump("0, 0, Header, 0, 1, 9688888888888888888\n1, 0, Start_track\n", {"-csv"});
    EXPECT_EQ(u.run.status, 1);
    EXPECT_EQ(u.run.err,
              "writing out.mid\nin.txt:1: division 9688888888888888888 out of range -32768 to "
              "65535\n");
}

bool hasmidicsv() { return system("command -v midicsv >/dev/null 2>&1") == 0; }

// Against midicsv itself, where it is installed: the same text of every example, and
// csvmidi's file of that text.
TEST(Csv, SameAsMidicsvOnTheExamples) {
    if (!hasmidicsv())
        GTEST_SKIP() << "midicsv is not installed";
    std::string dir = scratchdir();
    for (const char* name : {"sample.mid", "sample1.mid", "twotracks.mid"}) {
        SCOPED_TRACE(name);
        std::string path = std::string(SOURCE_DIR) + "/examples/" + name;
        ProgramRun theirs = runprogram("/bin/sh", {"-c", "midicsv \"$0\"", path}, dir);
        ASSERT_EQ(theirs.status, 0);
        ProgramRun ours = runprogram(DUMPSEQ_PATH, {"-csv", path}, dir);
        EXPECT_EQ(ours.status, 0);
        EXPECT_EQ(ours.out, theirs.out);
        writefile(dir + "in.csv", std::vector<uint8_t>(theirs.out.begin(), theirs.out.end()));
        ASSERT_EQ(runprogram("/bin/sh", {"-c", "csvmidi in.csv theirs.mid"}, dir).status, 0);
        ProgramRun back =
            runprogram(UNDUMPSEQ_PATH, {"-q", "-csv", "-o", "ours.mid", "in.csv"}, dir);
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(hexstring(readfile(dir + "ours.mid")), hexstring(readfile(dir + "theirs.mid")));
    }
}

}  // namespace
