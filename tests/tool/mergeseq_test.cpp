// mergeseq run as a program: its command line, its merged output byte for byte, and each
// refusal and fault with its message and status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>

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

const char* const USAGE =
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n"
    "-d DIR\twrites each merged sequence to DIR under its input's name\n";

// Two tracks of 14 and 11 bytes. The first percentage counts the two first deltas that
// the merger has read before its first event: 2 of 25 bytes.
const char* const TRACK1 = "00 90 3C 64  30 3E 64  30 3C 00  00 FF 2F 00";
const char* const TRACK2 = "18 91 40 50  30 40 00  30 FF 2F 00";

// Every case finds these in its folder.
const struct {
    const char* name;
    std::vector<uint8_t> bytes;
} INPUTS[] = {
    {"song.mid", format1({TRACK1, TRACK2})},
    {"format0.mid", hexbytes("4D 54 68 64 00 00 00 06  00 00 00 01 00 60"
                             "4D 54 72 6B 00 00 00 04  00 FF 2F 00")},
    {"format2.mid", smffile(2, 96, {TRACK1})},
    {"notracks.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 00 00 60")},
    // The counts alone: they are refused before a chunk is looked for.
    {"tracks255.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 FF 00 60")},
    {"tracks256.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 01 00 00 60")},
    {"tracks380.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 01 7C 00 60")},
    {"tracks65535.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 FF FF 00 60")},
    {"nomthd.mid", hexbytes("52 49 46 46 00 00 00 0E  00 01 00 01 00 60")},
    {"length7.mid", hexbytes("4D 54 68 64 00 00 00 07  00 01 00 01 00 60")},  // six of 7 there
    {"format3.mid", hexbytes("4D 54 68 64 00 00 00 06  00 03 00 01 00 60")},
};

const char* const WRITING = "writing out.mid\n";
const char* const SHOWN = "writing out.mid\n8  %\r100%\r";

// mergeseq's own cases, those that read an input; the rules both tools share are in
// cli_test.cpp.
const CliCase CASES[] = {
    {"quiet", {"-q", "song.mid"}, 0, "", WRITING, false, {"out.mid"}},
    {"notquiet", {"song.mid"}, 0, "", SHOWN, false, {"out.mid"}},
    {"named", {"-q", "-o", "m.mid", "song.mid"}, 0, "", "writing m.mid\n", false, {"m.mid"}},
    {"lastnamewins",
     {"-o", "a.mid", "-o", "b.mid", "-q", "song.mid"},
     0,
     "",
     "writing b.mid\n",
     false,
     {"b.mid"}},
    // "-q" is taken as the name, so the run is not quiet.
    {"outputnamedquiet",
     {"-o", "-q", "song.mid"},
     0,
     "",
     "writing -q\n8  %\r100%\r",
     false,
     {"-q"}},
    // Refused before anything is read: an option after the file name, a second file name
    // without -d.
    {"quietafterfile",
     {"song.mid", "-q"},
     1,
     "",
     "option -q after the file name: options come first\n",
     false,
     {}},
    {"twofiles",
     {"-q", "song.mid", "nomthd.mid"},
     1,
     "",
     "more than one file name: -d DIR writes each into the folder DIR\n",
     false,
     {}},
    {"format0", {"-q", "format0.mid"}, 0, "", WRITING, false, {"out.mid"}},
    // Refused with nothing written.
    {"format2",
     {"format2.mid"},
     1,
     "",
     "This file is midi format 2: its tracks are separate sequences; splitseq splits them.\n",
     false,
     {}},
    {"notracks", {"notracks.mid"}, 1, "", "This file has no tracks.\n", false, {}},
    {"tracks256",
     {"tracks256.mid"},
     1,
     "",
     "This file has 256 tracks; mergeseq merges at most 255.\n",
     false,
     {}},
    {"tracks380",
     {"tracks380.mid"},
     1,
     "",
     "This file has 380 tracks; mergeseq merges at most 255.\n",
     false,
     {}},
    {"tracks65535",
     {"-q", "tracks65535.mid"},
     1,
     "",
     "This file has 65535 tracks; mergeseq merges at most 255.\n",
     false,
     {}},
    // A fault in the header, on standard error after the input's name.
    {"nomthd", {"nomthd.mid"}, 1, "", "nomthd.mid: missing midi header MThd\n", false, {}},
    {"headerlength7", {"length7.mid"}, 1, "", "length7.mid: illegal midi header\n", false, {}},
    {"format3", {"format3.mid"}, 1, "", "format3.mid: invalid midi version\n", false, {}},
    // The argument after the option is the output name whatever it is; after the file
    // name an option is refused.
    {"outputnamedhelp",
     {"-q", "-o", "--help", "song.mid"},
     0,
     "",
     "writing --help\n",
     false,
     {"--help"}},
    {"helpafterfile",
     {"-q", "song.mid", "--help"},
     1,
     "",
     "option --help after the file name: options come first\n",
     false,
     {}},
    // Accepted, then the first chunk is missing: a complete output all the same, with the
    // fault that the end of the input is, then that no track was found.
    {"tracks255",
     {"tracks255.mid"},
     1,
     "",
     "writing out.mid\n"
     "tracks255.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks255.mid: 0 of 255 tracks whole, tracks 1 to 255 missing\n",
     false,
     {"out.mid"}},
};

class MergeCommandLine : public testing::TestWithParam<CliCase> {};

TEST_P(MergeCommandLine, StatusAndOutput) {
    const CliCase& c = GetParam();
    std::string dir = scratchdir();
    for (const auto& in : INPUTS)
        writefile(dir + in.name, in.bytes);
    ProgramRun r = merge(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, std::string(c.err) + (c.usage ? USAGE : ""));
    EXPECT_EQ(leftovers(dir, inputnames(INPUTS)), c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeCommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CliCase>& info) {
                             return std::string(info.param.name);
                         });

// -d DIR: each input merged into DIR under its base name. The folder of every case holds
// INPUTS, the FIFO fifo (no writer), the empty folder out, and sub with a song.mid of its
// own (format 0, merged to its end alone) and a format2.mid that is a format-1 song.
struct FolderCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
    std::map<std::string, const char*> made;  // in out/: each file's merged track body
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// song.mid merged, and a file of only its end.
const char* const SONGMERGED =
    "00 90 3C 64  18 91 40 50  18 90 3E 64  18 91 40 00  18 90 3C 00  18 FF 2F 00";
const char* const ENDONLY = "00 FF 2F 00";
const std::vector<uint8_t> SUBSONG = smffile(0, 96, {"00 90 3C 64  60 3C 00  00 FF 2F 00"});

const FolderCase FOLDERS[] = {
    {"eachintofolder",
     {"-q", "-d", "out", "song.mid", "format0.mid"},
     0,
     "",
     "song.mid: writing out/song.mid\nformat0.mid: writing out/format0.mid\n",
     {{"song.mid", SONGMERGED}, {"format0.mid", ENDONLY}}},
    {"trailingslash",
     {"-q", "-d", "out/", "sub/song.mid"},
     0,
     "",
     "sub/song.mid: writing out/song.mid\n",
     {{"song.mid", "00 90 3C 64  60 3C 00  00 FF 2F 00"}}},
    // Each failure in its own way, and the run goes on to the next input. A fault of the
    // data is shown where it always is, with the input's name.
    {"goeson",
     {"-q", "-d", "out", "nomthd.mid", "format2.mid", "missing.mid", "fifo", "out", "tracks255.mid",
      "song.mid"},
     1,
     "",
     "nomthd.mid: missing midi header MThd\n"
     "format2.mid: This file is midi format 2: its tracks are separate sequences; splitseq "
     "splits them.\n"
     "missing.mid: No such file or directory\n"
     "fifo: input is not a seekable file\n"
     "out: Is a directory\n"
     "tracks255.mid: writing out/tracks255.mid\n"
     "tracks255.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks255.mid: 0 of 255 tracks whole, tracks 1 to 255 missing\n"
     "song.mid: writing out/song.mid\n",
     {{"tracks255.mid", ENDONLY}, {"song.mid", SONGMERGED}}},
    // The first output stays; the second input is not read.
    {"samebasename",
     {"-q", "-d", "out", "song.mid", "sub/song.mid"},
     1,
     "",
     "song.mid: writing out/song.mid\n"
     "sub/song.mid: out/song.mid is the output of an earlier input; not overwritten\n",
     {{"song.mid", SONGMERGED}}},
    {"sameinputtwice",
     {"-q", "-d", "out", "song.mid", "./song.mid"},
     1,
     "",
     "song.mid: writing out/song.mid\n"
     "./song.mid: out/song.mid is the output of an earlier input; not overwritten\n",
     {{"song.mid", SONGMERGED}}},
    // An input refused before its output was made leaves the name to a later one.
    {"earlierrefusal",
     {"-q", "-d", "out", "format2.mid", "sub/format2.mid"},
     1,
     "",
     "format2.mid: This file is midi format 2: its tracks are separate sequences; splitseq "
     "splits them.\n"
     "sub/format2.mid: writing out/format2.mid\n",
     {{"format2.mid", SONGMERGED}}},
    {"intoitsownfolder",
     {"-q", "-d", ".", "song.mid"},
     1,
     "",
     "song.mid: ./song.mid is one of the inputs; not overwritten\n",
     {}},
    // An input read later is not overwritten before it is read, nor after.
    {"ontoalaterinput",
     {"-q", "-d", "sub", "song.mid", "sub/song.mid"},
     1,
     "",
     "song.mid: sub/song.mid is one of the inputs; not overwritten\n"
     "sub/song.mid: sub/song.mid is one of the inputs; not overwritten\n",
     {}},
    // The reader's, the merger's and the writer's warnings, each under its input.
    {"warnings",
     {"-q", "-d", "out", "prefix.mid", "pause.mid"},
     0,
     "",
     "prefix.mid: writing out/prefix.mid\n"
     "prefix.mid: warning: channel prefix left out: the merged track cannot keep the channels "
     "it names\n"
     "prefix.mid: warning: tracks on more than one port: port events left out, all play on "
     "one port\n"
     "pause.mid: writing out/pause.mid\n"
     "pause.mid: warning: Unrealistic large pause found\n"
     "pause.mid: midi write warning: generating unrealistic large pause\n",
     {{"prefix.mid", "00 90 3C 64  00 91 40 64  60 90 3C 00  00 91 40 00  00 FF 2F 00"},
      {"pause.mid", "00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00"}}},
};

class MergeFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(MergeFolder, EachInputOnItsOwn) {
    const FolderCase& c = GetParam();
    std::string dir = scratchdir();
    std::map<std::string, std::vector<uint8_t>> inputs;
    for (const auto& in : INPUTS)
        inputs[in.name] = in.bytes;
    inputs["prefix.mid"] =
        format1({"00 FF 21 01 00  00 FF 20 01 00  00 90 3C 64  60 3C 00  00 FF 2F 00",
                 "00 FF 21 01 01  00 91 40 64  60 40 00  00 FF 2F 00"});
    inputs["pause.mid"] = format1({"00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00", "00 FF 2F 00"});
    inputs["sub/song.mid"] = SUBSONG;
    inputs["sub/format2.mid"] = format1({TRACK1, TRACK2});
    ASSERT_EQ(mkdir((dir + "out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    for (const auto& [name, bytes] : inputs)
        writefile(dir + name, bytes);

    ProgramSetup setup;
    setup.seconds = 10;
    ProgramRun r = runprogram(MERGESEQ_PATH, c.args, dir, {}, setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, bytes] : inputs)
        EXPECT_EQ(readfile(dir + name), bytes) << name << " was changed";
    std::set<std::string> made;
    for (const auto& [name, body] : c.made) {
        made.insert(name);
        EXPECT_EQ(hexstring(readfile(dir + "out/" + name)), hexstring(merged(body))) << name;
    }
    EXPECT_EQ(leftovers(dir + "out/", {}), made);
    std::set<std::string> known = {"out", "sub", "fifo"};
    for (const auto& in : inputs)
        known.insert(in.first.substr(0, in.first.find('/')));
    EXPECT_EQ(leftovers(dir, known), std::set<std::string>());
    EXPECT_EQ(leftovers(dir + "sub/", {}), (std::set<std::string>{"song.mid", "format2.mid"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeFolder, testing::ValuesIn(FOLDERS),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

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

// Faults: the three streams' contents, the exit status, the input as it was, and the one
// file a run may leave beside it, byte for byte.
struct FaultCase {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<std::string> args;
    const char* out;
    const char* err;
    const char* merged;  // the track body of out.mid, or null when no file is left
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
    {"outputisinput",
     format1({TRACK1, TRACK2}),
     {"-q", "-o", "./in.mid", "in.mid"},
     "",
     "./in.mid: output file is the input file\n",
     nullptr},
    {"outputcannotbecreated",
     format1({TRACK1, TRACK2}),
     {"-q", "-o", "nodir/out.mid", "in.mid"},
     "",
     "nodir/out.mid: No such file or directory\n",
     nullptr},
    {"writefailure",
     format1({TRACK1, TRACK2}),
     {"-q", "-o", "/dev/full", "in.mid"},
     "",
     "writing /dev/full\nmidi write error: write error (maybe disk full)\n",
     nullptr},
};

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
    if (c.merged == nullptr) {
        EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>());
    } else {
        EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>{"out.mid"});
        EXPECT_EQ(hexstring(readfile(dir + "out.mid")), hexstring(merged(c.merged)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeFault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
