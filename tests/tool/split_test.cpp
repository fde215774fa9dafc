// The tool run as a program on hand-made format-2 inputs: every output file is compared
// byte for byte with the file it must be, and the exit status and both console streams
// are compared whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

// One track in, one file out, run with -q: the file's bytes and what stderr holds.
struct TrackCase {
    // Also the last part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within its table.
    const char* name;
    // Ticks per quarter note, given to format2 for the input only. The expected file gets its own
    // from splitout, so a value other than 96 must be passed there too, as division480 does.
    int division;
    // Hex text in which // starts a comment up to the end of the line, so each commented line
    // needs its \n.
    std::string input;              // the body of the one MTrk chunk
    std::vector<uint8_t> expected;  // the whole of out1.mid
    // Left out, it demands that standard error holds nothing after the name of the file.
    std::string warnings = "";      // standard error after "writing out1.mid\n"
};

// googletest finds this by the argument's type, so it must stay in the same namespace as
// TrackCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own; it only ties the case type to the test body, which runs for both
// trackcases and sysexcases.
class SplitTrack : public testing::TestWithParam<TrackCase> {};

// Writes the one-track input, runs the tool and compares everything it leaves. An unexpected
// warning fails a case just as a wrong byte does, because standard error is compared whole.
TEST_P(SplitTrack, WritesTheTrackAsFormat0) {
    const TrackCase& c = GetParam();
    writefile(scratchpath("in.mid"), format2(c.division, {c.input}));
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out1.mid\n" + c.warnings);
    EXPECT_EQ(hexstring(readfile(scratchpath("out1.mid"))), hexstring(c.expected));
    // One track must give one file, even when the chunk holds events after an end of track.
    EXPECT_FALSE(fileexists(scratchpath("out2.mid")));
}

// Three rules explain most of the expected bytes. A dropped event passes its delta on to the next
// one written: in droppedmetadeltascarried 00 and five times 10 give 50 hex, tick 80. An end of
// track in the input is dropped the same way, and the writer adds its own, so in
// eventsafterendoftrackkept 10 and 20 give 30. A note off of velocity 0 becomes a note on of
// velocity 0 only if the last status written was a note on; splitout's tempo comes first, so at
// the start of a track it stays a note off.
const TrackCase trackcases[] = {
    {"emptychunk", 96, "", splitout("00 FF 2F 00      // the writer's own end of track")},
    {"onlyendoftrack", 96, "00 FF 2F 00", splitout("00 FF 2F 00")},
    {"endoftrackat480", 96, "83 60 FF 2F 00",
     splitout("83 60 FF 2F 00   // the track keeps its length of 480 ticks")},
    {"division480", 480, "00 FF 2F 00", splitout("00 FF 2F 00", 480)},
    {"keysignaturedroppeddeltacarried", 96,
     "00 FF 59 02 00 00   // C major\n"
     "60 90 3C 64         // note on 96 ticks later\n"
     "60 3C 00            // note off by running status\n"
     "00 FF 2F 00",
     splitout("60 90 3C 64  // still at tick 96\n"
              "60 3C 00\n"
              "00 FF 2F 00")},
    {"owntempoafterthefixedone", 96,
     "00 FF 51 03 06 1A 80   // 400000\n"
     "00 FF 2F 00",
     splitout("00 FF 51 03 06 1A 80   // both at delta 0, the track's own second\n"
              "00 FF 2F 00")},
    {"resetsdroppedothersysexcopied", 96,
     "00 F0 05 7E 7F 09 01 F7                     // GM system on\n"
     "10 F0 0A 41 10 42 12 40 00 7F 00 41 F7      // GS reset\n"
     "10 F0 0A 41 10 42 12 40 00 7F 7F 42 F7      // GS exit\n"
     "10 F0 08 43 10 4C 00 00 7E 00 F7            // XG system on\n"
     "10 F0 05 7E 7F 09 02 F7                     // GM system off: not recognised\n"
     "00 FF 2F 00",
     splitout("40 F0 05 7E 7F 09 02 F7   // the four deltas of the resets added up\n"
              "00 FF 2F 00")},
    {"bendrangeasthreecontrols", 96,
     "60 B0 65 00 00 B0 64 00 00 B0 06 0C   // pitch-bend sensitivity 12\n"
     "00 FF 2F 00",
     splitout("60 B0 65 00 00 B0 64 00 00 B0 06 0C\n"
              "00 FF 2F 00")},
    {"parameternumbersbyrunningstatus", 96,
     "60 B0 65 00 00 64 00 00 06 0C   // not merged: running status\n"
     "00 FF 2F 00",
     splitout("60 B0 65 00 00 B0 64 00 00 B0 06 0C   // control statuses are always written\n"
              "00 FF 2F 00")},
    {"noteoffrewrittenbyrunningstatus", 96,
     "00 90 3C 64    // note on\n"
     "60 80 3C 00    // note off of velocity 0\n"
     "00 80 3E 40    // note off of velocity 64\n"
     "00 FF 2F 00",
     splitout("00 90 3C 64\n"
              "60 3C 00       // a note on of velocity 0 without its status\n"
              "00 80 3E 40    // a real velocity stays a note off\n"
              "00 FF 2F 00")},
    {"noteoffkeptwithoutnoteonbefore", 96,
     "00 80 3C 00    // note off of velocity 0 first: the last status is the tempo's\n"
     "00 91 3C 64    // note on, channel 1\n"
     "00 80 3C 00    // note off of velocity 0, channel 0\n"
     "00 FF 2F 00",
     splitout("00 80 3C 00\n"
              "00 91 3C 64\n"
              "00 90 3C 00    // a note on of velocity 0, with its status for channel 0\n"
              "00 FF 2F 00")},
    {"metabetweennotesbreaksrunningstatus", 96,
     "00 90 3C 40\n"
     "00 FF 01 03 61 62 63   // text \"abc\"\n"
     "00 3C 00               // note off by running status across the text\n"
     "00 FF 2F 00",
     splitout("00 90 3C 40\n"
              "00 FF 01 03 61 62 63\n"
              "00 80 3C 00            // after a meta the note status is written again\n"
              "00 FF 2F 00")},
    {"notestatuskeptbeforehighdatabyte", 96,
     "00 90 3C 64\n"
     "00 90 C8 64    // a note on whose first data byte is C8\n"
     "00 FF 2F 00",
     splitout("00 90 3C 64\n"
              "00 90 C8 64    // without its status C8 would read as a program change\n"
              "00 FF 2F 00")},
    {"undecodedmetacopiedunchanged", 96,
     "00 FF 7F 03 00 00 41      // sequencer specific\n"
     "00 FF 20 02 00 00         // channel prefix of the wrong length\n"
     "00 FF 59 02 08 00         // key signature of 8 sharps\n"
     "00 FF 58 03 06 03 18      // time signature of the wrong length\n"
     "00 FF 00 01 05            // sequence number of the wrong length\n"
     "00 FF 54 04 01 02 03 04   // SMPTE offset of the wrong length\n"
     "00 FF 0A 02 68 69         // text type 10, which has no name\n"
     "00 FF 2F 00",
     splitout("00 FF 7F 03 00 00 41\n"
              "00 FF 20 02 00 00\n"
              "00 FF 59 02 08 00\n"
              "00 FF 58 03 06 03 18\n"
              "00 FF 00 01 05\n"
              "00 FF 54 04 01 02 03 04\n"
              "00 FF 0A 02 68 69\n"
              "00 FF 2F 00")},
    {"droppedmetadeltascarried", 96,
     "00 FF 00 02 00 07         // sequence number\n"
     "10 FF 20 01 03            // channel prefix\n"
     "10 FF 21 01 01            // port\n"
     "10 FF 54 05 60 00 00 00 00   // SMPTE offset\n"
     "10 FF 59 02 FD 01         // key signature\n"
     "10 90 3C 64\n"
     "20 FF 2F 00",
     splitout("50 90 3C 64      // at tick 80 as in the input\n"
              "20 FF 2F 00")},
    {"largepausewarnedtwice", 96,
     "88 80 80 00 90 3C 64   // note on after 0x1000000 ticks\n"
     "00 FF 2F 00",
     splitout("88 80 80 00 90 3C 64\n"
              "00 FF 2F 00"),
     "warning: Unrealistic large pause found\n"
     "midi write warning: generating unrealistic large pause\n"},
    {"invalidvalueswarnedandcopied", 96,
     "00 B0 07 90   // volume 0x90\n"
     "00 C0 85      // program 0x85\n"
     "00 FF 2F 00",
     splitout("00 B0 07 90\n"
              "00 C0 85\n"
              "00 FF 2F 00"),
     "warning: invalid control value used\n"
     "warning: invalid program used\n"},
    {"eventsafterendoftrackkept", 96,
     "10 FF 2F 00   // end of track inside the chunk\n"
     "20 90 3C 64   // and an event after it\n",
     splitout("30 90 3C 64\n"
              "00 FF 2F 00")},
    {"everykindofevent", 96,
     "01 FF 00 02 00 01            // sequence number: dropped\n"
     "01 FF 01 04 74 65 78 74      // text\n"
     "01 FF 02 01 63               // copyright\n"
     "01 FF 03 01 74               // track name\n"
     "01 FF 04 01 69               // instrument\n"
     "01 FF 05 01 6C               // lyric\n"
     "01 FF 06 01 6D               // marker\n"
     "01 FF 07 01 71               // cue point\n"
     "01 FF 0F 00                  // text type 15, empty\n"
     "01 FF 20 01 00               // channel prefix: dropped\n"
     "01 FF 21 01 00               // port: dropped\n"
     "01 FF 51 03 07 A1 20         // tempo\n"
     "01 FF 54 05 60 01 02 03 04   // SMPTE offset: dropped\n"
     "01 FF 58 04 03 02 18 08      // time signature 3/4\n"
     "01 FF 59 02 01 00            // key signature: dropped\n"
     "01 FF 7F 02 01 02            // sequencer specific\n"
     "01 80 3C 40                  // note off\n"
     "01 90 3C 64                  // note on\n"
     "01 A0 3C 20                  // key pressure\n"
     "01 B0 00 01  01 B0 01 02  01 B0 02 03  01 B0 04 04   // bank, modulation, breath, foot\n"
     "01 B0 05 05  01 B0 06 06  01 B0 07 07  01 B0 0A 08   // portamento, data, volume, pan\n"
     "01 B0 0B 09  01 B0 20 0A  01 B0 40 0B  01 B0 5B 0C   // expression, bank lsb, sustain,"
     " reverb\n"
     "01 B0 5D 0D  01 B0 60 0E  01 B0 61 0F  01 B0 64 10   // chorus, data +, data -, rpn lsb\n"
     "01 B0 65 11  01 B0 03 12                             // rpn msb, controller 3\n"
     "01 B0 65 00 00 B0 64 00 00 B0 06 02                  // pitch-bend sensitivity 2\n"
     "01 C0 05                     // program\n"
     "01 D0 40                     // channel pressure\n"
     "01 E0 00 40                  // pitch bend, centre\n"
     "01 F2 01 02                  // song position\n"
     "01 F3 03                     // song select\n"
     "01 F6  01 F8  01 FA  01 FB  01 FC  01 FE   // tune request, clock, start, continue,"
     " stop, sensing\n"
     "01 F0 03 01 02 F7            // sysex\n"
     "01 F0 05 7E 7F 09 01 F7                  // GM system on: dropped\n"
     "01 F0 0A 41 10 42 12 40 00 7F 00 41 F7   // GS reset: dropped\n"
     "01 F0 0A 41 10 42 12 40 00 7F 7F 42 F7   // GS exit: dropped\n"
     "01 F0 08 43 10 4C 00 00 7E 00 F7         // XG system on: dropped\n"
     "01 FF 2F 00                  // end of track: the writer writes its own\n",
     splitout("02 FF 01 04 74 65 78 74\n"
              "01 FF 02 01 63\n"
              "01 FF 03 01 74\n"
              "01 FF 04 01 69\n"
              "01 FF 05 01 6C\n"
              "01 FF 06 01 6D\n"
              "01 FF 07 01 71\n"
              "01 FF 0F 00\n"
              "03 FF 51 03 07 A1 20\n"
              "02 FF 58 04 03 02 18 08\n"
              "02 FF 7F 02 01 02\n"
              "01 80 3C 40\n"
              "01 90 3C 64\n"
              "01 A0 3C 20\n"
              "01 B0 00 01  01 B0 01 02  01 B0 02 03  01 B0 04 04\n"
              "01 B0 05 05  01 B0 06 06  01 B0 07 07  01 B0 0A 08\n"
              "01 B0 0B 09  01 B0 20 0A  01 B0 40 0B  01 B0 5B 0C\n"
              "01 B0 5D 0D  01 B0 60 0E  01 B0 61 0F  01 B0 64 10\n"
              "01 B0 65 11  01 B0 03 12\n"
              "01 B0 65 00 00 B0 64 00 00 B0 06 02\n"
              "01 C0 05\n"
              "01 D0 40\n"
              "01 E0 00 40\n"
              "01 F2 01 02\n"
              "01 F3 03\n"
              "01 F6  01 F8  01 FA  01 FB  01 FC  01 FE\n"
              "01 F0 03 01 02 F7\n"
              "05 FF 2F 00   // the deltas of the four resets and the end of track\n")},
};

// The first argument leads the full test name, as in
// Cases/SplitTrack.WritesTheTrackAsFormat0/emptychunk, and keeps these cases apart from those of
// the second table.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTrack, testing::ValuesIn(trackcases),
                         [](const testing::TestParamInfo<TrackCase>& info) {
                             // Names each test after its case; by default googletest would number
                             // them, and the numbers would shift when a case is inserted.
                             return std::string(info.param.name);
                         });

// 127 message bytes 00 to 7E and the closing F7, behind a two-byte prefix of 128.
std::string longsysex() {
    // A variable-length number with 7 bits to a byte: 81 00 is 1 * 128 + 0, the 127 message bytes
    // and the F7.
    std::string s = "81 00 ";
    // Stops at 7E, which makes 127 bytes. All are below 80 hex, so none can be taken for the
    // closing F7.
    for (int i = 0; i < 0x7F; i++) {
        // Two hex digits, the space and the terminating zero.
        char b[4];
        snprintf(b, sizeof b, "%02X ", i);
        s += b;
    }
    return s + "F7 ";
}

// The reader takes a sysex to its F7; the output's prefix counts exactly the bytes after
// it, so that a reader that goes by the prefix frames it the same way.
const std::string CORRECTED = "midi write warning: sysex length prefix corrected\n";
// In oneshort the prefix says 2 but three bytes follow, 43 10 F7, so 02 is replaced by 03. In
// twobytecount 81 00 promises 128 bytes and only two follow; there the count bytes are kept as
// data, and the new prefix 04 covers 81 00 41 F7. The two well-formed cases have no warning text
// and so demand that a correct prefix, of one byte or two, passes unchanged and in silence. The
// table copies CORRECTED while it is initialised, so that string must stay defined above it.
const TrackCase sysexcases[] = {
    {"oneshort", 96, "00 F0 02 43 10 F7  00 FF 2F 00", splitout("00 F0 03 43 10 F7  00 FF 2F 00"),
     CORRECTED},
    // The reader hands on F0 02 43 10 F7 whole; its F0 is written once.
    {"wholeevent", 96, "00 F0 F0 02 43 10 F7  00 FF 2F 00",
     splitout("00 F0 03 43 10 F7  00 FF 2F 00"), CORRECTED},
    {"onlyf7", 96, "00 F0 F7  00 FF 2F 00", splitout("00 F0 01 F7  00 FF 2F 00"), CORRECTED},
    {"twobytecount", 96, "00 F0 81 00 41 F7  00 FF 2F 00",
     splitout("00 F0 04 81 00 41 F7  00 FF 2F 00"), CORRECTED},
    {"countunfinished", 96, "00 F0 81 F7  00 FF 2F 00", splitout("00 F0 02 81 F7  00 FF 2F 00"),
     CORRECTED},
    // Not one of the resets, so it is copied, as it stands.
    {"wellformed", 96, "00 F0 05 7E 7F 09 02 F7  00 FF 2F 00",
     splitout("00 F0 05 7E 7F 09 02 F7  00 FF 2F 00")},
    {"wellformed128", 96, "00 F0 " + longsysex() + "00 FF 2F 00",
     splitout("00 F0 " + longsysex() + "00 FF 2F 00")},
};

// Runs the same test body over the second table; only the prefix SysexPrefix tells the two groups
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(SysexPrefix, SplitTrack, testing::ValuesIn(sysexcases),
                         [](const testing::TestParamInfo<TrackCase>& info) {
                             return std::string(info.param.name);
                         });

// Three tracks of different lengths. The sizes place the progress reports: the file has
// 58 bytes; events start at 22 (track 1), 34 (track 2), 47, 51 and 54 (track 3).
const std::vector<std::string> threetracks = {
    "00 FF 2F 00",
    "83 60 FF 2F 00",
    "00 90 3C 64  60 3C 00  00 FF 2F 00",
};

// Same order as threetracks. The bodies come back unchanged because they hold nothing that is
// dropped or rewritten, only the fixed tempo is put in front.
const std::vector<uint8_t> threeout[] = {
    EMPTYOUT,
    splitout("83 60 FF 2F 00"),
    splitout("00 90 3C 64  60 3C 00  00 FF 2F 00"),
};

// Each event reports its offset times 100 over 58, rounded down: 22 gives 37, 34 gives 58, and 47,
// 51 and 54 give 81, 87 and 93. The 100% comes once, after the last track. A report ends in \r and
// not in a newline, so the next text on the stream follows it directly, and moving or resizing an
// event in threetracks changes these numbers.
TEST(SplitFile, ThreeTracksGiveThreeFilesWithProgressBetween) {
    writefile(scratchpath("in.mid"), format2(96, threetracks));
    ProgramRun r = split({"in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "writing out1.mid\n37 %\r"
              "writing out2.mid\n58 %\r"
              "writing out3.mid\n81 %\r87 %\r93 %\r100%\r");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(hexstring(readfile(scratchpath("out" + std::to_string(i + 1) + ".mid"))),
                  hexstring(threeout[i]))
            << "track " << i + 1;
    EXPECT_FALSE(fileexists(scratchpath("out4.mid")));
}

// The option takes away the percentages only; the "writing" lines stay.
TEST(SplitFile, QuietStillNamesEveryFile) {
    writefile(scratchpath("in.mid"), format2(96, threetracks));
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out1.mid\nwriting out2.mid\nwriting out3.mid\n");
    EXPECT_EQ(hexstring(readfile(scratchpath("out3.mid"))), hexstring(threeout[2]));
}

TEST(SplitFile, ExistingOutputIsOverwritten) {
    writefile(scratchpath("in.mid"), format2(96, {threetracks[0]}));
    // Longer than the new file, so bytes left over from the old one would show if the output were
    // not cut to length.
    writefile(scratchpath("out1.mid"), std::vector<uint8_t>(100, 0x55));
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(hexstring(readfile(scratchpath("out1.mid"))), hexstring(threeout[0]));
}

struct PrefixCase {
    const char* name;
    // Passed to -prefix as it stands, relative to the scratch directory.
    std::string prefix;
    std::string first;  // the name of the first output as the tool prints it
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class SplitPrefix : public testing::TestWithParam<PrefixCase> {};

// Two tracks are used so that both the first name and the step to the next number are checked.
TEST_P(SplitPrefix, NamesTheFilesAfterThePrefix) {
    const PrefixCase& c = GetParam();
    writefile(scratchpath("in.mid"), format2(96, {threetracks[0], threetracks[1]}));
    // Made for every case, though only those with "sub/" need it: the tool does not create
    // directories itself.
    ASSERT_EQ(system(("mkdir -p '" + scratchdir() + "sub/dir'").c_str()), 0);
    std::string second = c.first;
    // The names end in "1.mid", so the digit is fifth from the end: in song1.mid, 9 characters, it
    // is at index 4. Counting from the end leaves other digits alone, such as the 7 in mix7-1.mid.
    // This works only while the first number has one digit.
    second.replace(second.size() - 5, 1, "2");
    ProgramRun r = split({"-q", "-prefix", c.prefix, "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing " + c.first + "\nwriting " + second + "\n");
    EXPECT_EQ(hexstring(readfile(scratchpath(c.first))), hexstring(threeout[0]));
    EXPECT_EQ(hexstring(readfile(scratchpath(second))), hexstring(threeout[1]));
    // The prefix replaces the default name and is not used beside it.
    EXPECT_FALSE(fileexists(scratchpath("out1.mid")));
}

// The number follows the prefix with nothing put between them, so "sub/" alone gives a file called
// 1.mid in that directory.
const PrefixCase prefixcases[] = {
    {"word", "song", "song1.mid"},
    {"directory", "sub/dir/take", "sub/dir/take1.mid"},
    {"directoryonly", "sub/", "sub/1.mid"},
    {"endsindigit", "mix7-", "mix7-1.mid"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitPrefix, testing::ValuesIn(prefixcases),
                         [](const testing::TestParamInfo<PrefixCase>& info) {
                             return std::string(info.param.name);
                         });

// An output that cannot be opened ends the run, unlike a write error: the input has three tracks,
// but there is one message. The "writing" line is absent too, as it is printed only after the file
// has been opened.
TEST(SplitFile, MissingDirectoryStopsAtTheFirstFile) {
    writefile(scratchpath("in.mid"), format2(96, threetracks));
    ProgramRun r = split({"-q", "-prefix", "nodir/x", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nodir/x1.mid: No such file or directory\n");
}

// The length 8F 50 is 15 * 128 + 80 = 2000 and has to match the loop below.
TEST(SplitFile, LongMetaEventIsCopiedWhole) {
    // 2000 data bytes, more than the reader's window, come and are written whole.
    std::string body = "10 FF 7F 8F 50 ";
    for (int i = 0; i < 2000; i++)
        body += "00 ";
    // A note behind the long event shows that the reader goes on at the right byte and that the
    // delta of 20 is kept.
    body += "20 90 3C 64  00 FF 2F 00";
    writefile(scratchpath("in.mid"), format2(96, {body}));
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out1.mid\n");
    EXPECT_EQ(hexstring(readfile(scratchpath("out1.mid"))), hexstring(splitout(body)));
}

// The sample that `make run` splits: each sequence as the tool must write it.
const std::vector<uint8_t> SAMPLEOUT[] = {
    // After the fixed tempo:
    splitout(R"(
       00 FF 03 06 4D 65 6C 6F 64 79    // track name "Melody"
       00 FF 51 03 07 A1 20             // the track's own tempo
       00 FF 58 04 04 02 18 08          // 4/4; the key signature after it is gone
       00 C0 00  00 B0 07 64  00 B0 0A 40
       00 90 3C 50
       00 FF 05 03 4C 61 2D             // lyric
       60 80 3C 00                      // after the lyric the note status is written
       00 90 3E 50  60 3E 00  00 40 50  60 40 00  00 41 50  60 41 00
       00 FF 06 05 56 65 72 73 65       // marker
       00 90 43 60  30 E0 00 48  30 E0 00 40
       60 80 43 00                      // velocity 0 after a bend: a note off
       00 90 40 50  60 80 40 40  00 90 3C 50  83 00 3C 00
       00 FF 2F 00)"),
    splitout(R"(
       00 F0 08 43 10 4C 08 01 03 01 F7 // the GM reset before it is gone
       00 FF 03 04 42 61 73 73          // track name "Bass"
       00 C1 21
       00 B1 65 00 00 B1 64 00 00 B1 06 02
       00 B1 40 7F  00 91 24 64  83 00 81 24 40  00 91 2B 64  40 A1 2B 50  40 D1 30
       82 00 81 2B 40  00 B1 40 00  00 91 29 64  86 00 29 00
       60 FF 2F 00)"),
    splitout(R"(
       00 FF 02 05 28 63 29 20 78       // copyright; port and SMPTE offset are gone
       00 FF 7F 04 00 00 41 01          // sequencer specific
       00 B9 5B 28  00 B9 5D 10
       00 99 24 64  00 2A 50  30 24 00  00 2A 00
       30 2A 50                         // running status where the input had 99
       30 2A 00  30 26 64  00 2A 50  30 26 00  00 2A 00  30 31 60  87 40 31 00
       00 FF 2F 00)"),
};

// Checks the sample against SAMPLEOUT, which has one entry for each track in file order, so a
// change to the sample needs the same change there. The expected bytes depend on the rules of the
// tables above: the melody's 60 80 43 00 keeps its status because a pitch bend was written last,
// while 60 3E 00 follows a note on and needs none.
TEST(SplitFile, ShippedSample) {
    // A full path, because the program is started directly here and not through split; the names
    // it prints therefore carry the whole path as well.
    std::string prefix = scratchpath("track");
    // SOURCE_DIR stands right before another literal and is joined to it by the compiler, so it
    // must be defined as a quoted string.
    ProgramRun r =
        runprogram(SPLITSEQ_PATH, {"-q", "-prefix", prefix, SOURCE_DIR "/examples/sample.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing " + prefix + "1.mid\nwriting " + prefix + "2.mid\nwriting " + prefix +
                         "3.mid\n");
    // The files are numbered from 1 and SAMPLEOUT from 0.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(hexstring(readfile(prefix + std::to_string(i + 1) + ".mid")),
                  hexstring(SAMPLEOUT[i]))
            << "track " << i + 1;
}

}  // namespace
