// What mergeseq and chanseq share, once over both programs: the inputs they refuse and the
// outputs they cannot write, each with its message and no file left behind, the names and
// progress of a run of one input, and a run over several inputs into a folder (-d). A row of
// PROGRAMS gives a program's own words and what it writes for each input that a folder run
// keeps; the rest of their outputs are tested byte for byte in mergeseq_test.cpp and
// chanseq_test.cpp, and their command-line rules in cli_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tool/splitfiles.h"

namespace {

std::vector<uint8_t> format0(const std::string& body) { return smffile(0, 96, {body}); }
std::vector<uint8_t> format1(const std::vector<std::string>& bodies) {
    return smffile(1, 96, bodies);
}

// Two tracks of 14 and 11 bytes. The first percentage of a run counts the two first deltas
// that the merger has read before its first event: 2 of 25 bytes.
const char* const TRACK1 = "00 90 3C 64  30 3E 64  30 3C 00  00 FF 2F 00";
const char* const TRACK2 = "18 91 40 50  30 40 00  30 FF 2F 00";

// Every case finds these in its folder.
const struct {
    const char* name;
    std::vector<uint8_t> bytes;
} INPUTS[] = {
    {"song.mid", format1({TRACK1, TRACK2})},
    {"format0.mid", format0("00 FF 2F 00")},
    // One track of 11 bytes, read by the plain reader: 66, 78 and 87 percent before its
    // events.
    {"onetrack.mid", format1({"00 90 3C 64  60 3C 00  00 FF 2F 00"})},
    {"format2.mid", smffile(2, 96, {TRACK1})},
    {"notracks.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 00 00 60")},
    {"notracks0.mid", hexbytes("4D 54 68 64 00 00 00 06  00 00 00 00 00 60")},
    // The counts alone: they are refused before a chunk is looked for.
    {"tracks255.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 FF 00 60")},
    {"tracks380.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 01 7C 00 60")},
    {"tracks65535.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 FF FF 00 60")},
    {"tracks65535format0.mid", hexbytes("4D 54 68 64 00 00 00 06  00 00 FF FF 00 60")},
    {"nomthd.mid", hexbytes("52 49 46 46 00 00 00 0E  00 01 00 01 00 60")},
    {"length7.mid", hexbytes("4D 54 68 64 00 00 00 07  00 01 00 01 00 60")},  // six of 7 there
    {"format3.mid", hexbytes("4D 54 68 64 00 00 00 06  00 03 00 01 00 60")},
    // A read error at 31, after two notes of two channels.
    {"bad.mid", format0("00 90 3C 64  00 91 40 64  60 F1 00")},
    // A channel prefix and two ports, each warned about once.
    {"prefix.mid", format1({"00 FF 21 01 00  00 FF 20 01 00  00 90 3C 64  60 3C 00  00 FF 2F 00",
                            "00 FF 21 01 01  00 91 40 64  60 40 00  00 FF 2F 00"})},
    // A pause of 2^24 ticks, warned by the merger that reads it and the writer that writes it.
    {"pause.mid", format1({"00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00", "00 FF 2F 00"})},
    // Two pauses of 0x0FFFFFFF ticks before channel 1's note-off.
    {"longpause.mid", format0(R"(
        00 90 3C 64
        FF FF FF 7F FF 01 01 61     // text "a"
        FF FF FF 7F 80 3C 00        // channel 1
        00 FF 2F 00
    )")},
};

// A program and what it writes for the inputs (by name) that the folder runs below keep.
struct MergingProgram {
    const char* name;
    const char* path;
    std::map<std::string, std::vector<uint8_t>> outputs;
};
void PrintTo(const MergingProgram& p, std::ostream* os) { *os << p.name; }

// song.mid merged, and sorted by channel.
const std::vector<uint8_t> SONGMERGED =
    format0("00 90 3C 64  18 91 40 50  18 90 3E 64  18 91 40 00  18 90 3C 00  18 FF 2F 00");
const std::vector<uint8_t> SONGSORTED = format1({
    "78 FF 2F 00",                                         // the conductor: its end at 120
    NAME1 "00 90 3C 64  30 3E 64  30 3C 00  18 FF 2F 00",  // track 1's channel
    NAME2 "18 91 40 50  30 40 00  30 FF 2F 00",            // track 2's
});

const MergingProgram PROGRAMS[] = {
    {"mergeseq",
     MERGESEQ_PATH,
     {
         {"song.mid", SONGMERGED},
         {"sub/format2.mid", SONGMERGED},
         {"format0.mid", format0("00 FF 2F 00")},
         {"tracks255.mid", format0("00 FF 2F 00")},
         {"bad.mid", format0("00 90 3C 64  00 91 40 64  60 FF 2F 00")},
         {"sub/song.mid", format0("00 91 40 64  60 40 00  00 FF 2F 00")},
         {"prefix.mid", format0("00 90 3C 64  00 91 40 64  60 90 3C 00  00 91 40 00  00 FF 2F 00")},
         {"pause.mid", format0("00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00")},
     }},
    {"chanseq",
     CHANSEQ_PATH,
     {
         {"song.mid", SONGSORTED},
         {"sub/format2.mid", SONGSORTED},
         {"format0.mid", format1({"00 FF 2F 00"})},
         {"tracks255.mid", format1({"00 FF 2F 00"})},
         {"bad.mid", format1({"60 FF 2F 00", NAME1 "00 90 3C 64  60 FF 2F 00",
                              NAME2 "00 91 40 64  60 FF 2F 00"})},
         {"sub/song.mid", format1({"60 FF 2F 00", NAME2 "00 91 40 64  60 40 00  00 FF 2F 00"})},
         {"prefix.mid", format1({"60 FF 2F 00", NAME1 "00 90 3C 64  60 3C 00  00 FF 2F 00",
                                 NAME2 "00 91 40 64  60 40 00  00 FF 2F 00"})},
         {"pause.mid",
          format1({"88 80 80 00 FF 2F 00", NAME1 "00 90 3C 64  88 80 80 00 3C 00  00 FF 2F 00"})},
         // The channel track's delta is the sum of both pauses, clipped.
         {"longpause.mid", format1({"FF FF FF 7F FF 01 01 61  FF FF FF 7F FF 2F 00",
                                    NAME1 "00 90 3C 64  FF FF FF 7F 3C 00  00 FF 2F 00"})},
     }},
};

// One run on the inputs above: its status, its standard error (standard output stays
// empty), and the files it leaves besides the inputs. Standard input is a pipe that holds
// song.mid.
struct RunCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    std::set<std::string> files;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

const char* const WRITING = "writing out.mid\n";

const RunCase RUNS[] = {
    {"quiet", {"-q", "song.mid"}, 0, WRITING, {"out.mid"}},
    {"notquiet", {"song.mid"}, 0, "writing out.mid\n8  %\r100%\r", {"out.mid"}},
    {"notquietonetrack",
     {"-o", "c.mid", "onetrack.mid"},
     0,
     "writing c.mid\n66 %\r78 %\r87 %\r100%\r",
     {"c.mid"}},
    {"named", {"-q", "-o", "m.mid", "song.mid"}, 0, "writing m.mid\n", {"m.mid"}},
    {"lastnamewins",
     {"-o", "a.mid", "-o", "b.mid", "-q", "song.mid"},
     0,
     "writing b.mid\n",
     {"b.mid"}},
    // The argument after -o is the output name whatever it is: "-q" makes the run not quiet.
    {"outputnamedquiet", {"-o", "-q", "song.mid"}, 0, "writing -q\n8  %\r100%\r", {"-q"}},
    {"outputnamedhelp", {"-q", "-o", "--help", "song.mid"}, 0, "writing --help\n", {"--help"}},
    {"format0", {"-q", "format0.mid"}, 0, WRITING, {"out.mid"}},
    // Refused with nothing written, not even a temporary file.
    {"format2",
     {"format2.mid"},
     1,
     "This file is midi format 2: its tracks are separate sequences; splitseq splits them.\n",
     {}},
    {"notracks", {"notracks.mid"}, 1, "This file has no tracks.\n", {}},
    {"notracksformat0", {"notracks0.mid"}, 1, "This file has no tracks.\n", {}},
    // Any count of tracks is taken; these headers have no chunk after them.
    {"tracks380",
     {"tracks380.mid"},
     1,
     "writing out.mid\n"
     "tracks380.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks380.mid: 0 of 380 tracks whole, tracks 1 to 380 missing\n",
     {"out.mid"}},
    {"tracks65535",
     {"-q", "tracks65535.mid"},
     1,
     "writing out.mid\n"
     "tracks65535.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks65535.mid: 0 of 65535 tracks whole, tracks 1 to 65535 missing\n",
     {"out.mid"}},
    {"tracks65535format0",
     {"-q", "tracks65535format0.mid"},
     1,
     "writing out.mid\n"
     "tracks65535format0.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks65535format0.mid: 0 of 65535 tracks whole, tracks 1 to 65535 missing\n",
     {"out.mid"}},
    // A fault in the header, on standard error after the input's name.
    {"nomthd", {"nomthd.mid"}, 1, "nomthd.mid: missing midi header MThd\n", {}},
    {"headerlength7", {"length7.mid"}, 1, "length7.mid: illegal midi header\n", {}},
    {"format3", {"format3.mid"}, 1, "format3.mid: invalid midi version\n", {}},
    // Accepted, then the first chunk is missing: a complete output all the same, with the
    // fault that the end of the input is, then that no track was found.
    {"tracks255",
     {"tracks255.mid"},
     1,
     "writing out.mid\n"
     "tracks255.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks255.mid: 0 of 255 tracks whole, tracks 1 to 255 missing\n",
     {"out.mid"}},
    // Outputs that cannot be written, and inputs that cannot be read.
    {"outputisinput",
     {"-q", "-o", "./song.mid", "song.mid"},
     1,
     "./song.mid: output file is the input file\n",
     {}},
    {"outputcannotbecreated",
     {"-q", "-o", "nodir/out.mid", "song.mid"},
     1,
     "nodir/out.mid: No such file or directory\n",
     {}},
    {"writefailure",
     {"-q", "-o", "/dev/full", "song.mid"},
     1,
     "writing /dev/full\nmidi write error: write error (maybe disk full)\n",
     {}},
    {"inputfolder", {"-q", "."}, 1, ".: Is a directory\n", {}},
    {"inputpipe", {"-q", "/dev/stdin"}, 1, "/dev/stdin: input is not a seekable file\n", {}},
};

class MergingRun : public testing::TestWithParam<std::tuple<MergingProgram, RunCase>> {};

TEST_P(MergingRun, StatusAndOutput) {
    const MergingProgram& p = std::get<0>(GetParam());
    const RunCase& c = std::get<1>(GetParam());
    std::string dir = scratchdir();
    for (const auto& in : INPUTS)
        writefile(dir + in.name, in.bytes);
    ProgramInput pipe;
    pipe.kind = ProgramInput::FROMPIPE;
    pipe.bytes = INPUTS[0].bytes;
    ProgramRun r = runprogram(p.path, c.args, dir, pipe);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    for (const auto& in : INPUTS)
        EXPECT_EQ(readfile(dir + in.name), in.bytes) << in.name << " was changed";
    EXPECT_EQ(leftovers(dir, inputnames(INPUTS)), c.files);
}

template <class Case>
std::string casename(const testing::TestParamInfo<std::tuple<MergingProgram, Case>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MergingRun,
                         testing::Combine(testing::ValuesIn(PROGRAMS), testing::ValuesIn(RUNS)),
                         casename<RunCase>);

// -d DIR: each input into DIR under its base name. The folder of every case holds INPUTS,
// the FIFO fifo (no writer), the empty folder out, and sub with a song.mid of its own (one
// note on channel 2) and a format2.mid that is a copy of song.mid.
struct FolderCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    // In out/: each file, by the name of the input whose output the program's row gives.
    std::map<std::string, std::string> made;
    const char* only = nullptr;  // the one program the row is for, or null: both
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase FOLDERS[] = {
    {"eachintofolder",
     {"-q", "-d", "out", "song.mid", "format0.mid"},
     0,
     "song.mid: writing out/song.mid\nformat0.mid: writing out/format0.mid\n",
     {{"song.mid", "song.mid"}, {"format0.mid", "format0.mid"}}},
    {"trailingslash",
     {"-q", "-d", "out/", "sub/song.mid"},
     0,
     "sub/song.mid: writing out/song.mid\n",
     {{"song.mid", "sub/song.mid"}}},
    // Each failure in its own way, and the run goes on to the next input. A fault of the
    // data is shown as in a run of one input, after the input's name.
    {"goeson",
     {"-q", "-d", "out", "nomthd.mid", "format2.mid", "missing.mid", "fifo", "out", "notracks.mid",
      "tracks255.mid", "song.mid"},
     1,
     "nomthd.mid: missing midi header MThd\n"
     "format2.mid: This file is midi format 2: its tracks are separate sequences; splitseq "
     "splits them.\n"
     "missing.mid: No such file or directory\n"
     "fifo: input is not a seekable file\n"
     "out: Is a directory\n"
     "notracks.mid: This file has no tracks.\n"
     "tracks255.mid: writing out/tracks255.mid\n"
     "tracks255.mid: unexpected end of file in track 1 at byte 14\n"
     "tracks255.mid: 0 of 255 tracks whole, tracks 1 to 255 missing\n"
     "song.mid: writing out/song.mid\n",
     {{"tracks255.mid", "tracks255.mid"}, {"song.mid", "song.mid"}}},
    // A fault in the data ends its input's run only; the output of the read error is
    // complete, as in a run of one input, and the faults go to standard error.
    {"faultthengood",
     {"-q", "-d", "out", "nomthd.mid", "bad.mid", "song.mid"},
     1,
     "nomthd.mid: missing midi header MThd\n"
     "bad.mid: writing out/bad.mid\n"
     "bad.mid: unexpected command byte F1 in track 1 at byte 31\n"
     "bad.mid: 0 of 1 tracks whole, track 1 read to tick 96\n"
     "song.mid: writing out/song.mid\n",
     {{"bad.mid", "bad.mid"}, {"song.mid", "song.mid"}}},
    // The first output stays; the second input is not read.
    {"samebasename",
     {"-q", "-d", "out", "song.mid", "sub/song.mid"},
     1,
     "song.mid: writing out/song.mid\n"
     "sub/song.mid: out/song.mid is the output of an earlier input; not overwritten\n",
     {{"song.mid", "song.mid"}}},
    {"sameinputtwice",
     {"-q", "-d", "out", "song.mid", "./song.mid"},
     1,
     "song.mid: writing out/song.mid\n"
     "./song.mid: out/song.mid is the output of an earlier input; not overwritten\n",
     {{"song.mid", "song.mid"}}},
    // An input refused before its output was made leaves the name to a later one.
    {"earlierrefusal",
     {"-q", "-d", "out", "format2.mid", "sub/format2.mid"},
     1,
     "format2.mid: This file is midi format 2: its tracks are separate sequences; splitseq "
     "splits them.\n"
     "sub/format2.mid: writing out/format2.mid\n",
     {{"format2.mid", "sub/format2.mid"}}},
    {"intoitsownfolder",
     {"-q", "-d", ".", "song.mid"},
     1,
     "song.mid: ./song.mid is one of the inputs; not overwritten\n",
     {}},
    // An input read later is not overwritten before it is read, nor after.
    {"ontoalaterinput",
     {"-q", "-d", "sub", "song.mid", "sub/song.mid"},
     1,
     "song.mid: sub/song.mid is one of the inputs; not overwritten\n"
     "sub/song.mid: sub/song.mid is one of the inputs; not overwritten\n",
     {}},
    // The reader's, the merger's and the writer's warnings, each under its input.
    {"warnings",
     {"-q", "-d", "out", "prefix.mid", "pause.mid"},
     0,
     "prefix.mid: writing out/prefix.mid\n"
     "prefix.mid: warning: channel prefix left out: the merged track cannot keep the channels "
     "it names\n"
     "prefix.mid: warning: tracks on more than one port: port events left out, all play on "
     "one port\n"
     "pause.mid: writing out/pause.mid\n"
     "pause.mid: warning: Unrealistic large pause found\n"
     "pause.mid: midi write warning: generating unrealistic large pause\n",
     {{"prefix.mid", "prefix.mid"}, {"pause.mid", "pause.mid"}}},
    // A channel track's warning under its input too, after the reader's and the output's.
    {"channeltrackwarning",
     {"-q", "-d", "out", "longpause.mid"},
     0,
     "longpause.mid: writing out/longpause.mid\n"
     "longpause.mid: warning: Unrealistic large pause found\n"
     "longpause.mid: midi write warning: generating unrealistic large pause\n"
     "longpause.mid: warning: Unrealistic large pause found\n"
     "longpause.mid: midi write warning: generating unrealistic large pause\n"
     "longpause.mid: midi write warning: delta time too large, clipped\n",
     {{"longpause.mid", "longpause.mid"}},
     "chanseq"},
};

class MergingFolder : public testing::TestWithParam<std::tuple<MergingProgram, FolderCase>> {};

TEST_P(MergingFolder, EachInputOnItsOwn) {
    const MergingProgram& p = std::get<0>(GetParam());
    const FolderCase& c = std::get<1>(GetParam());
    std::string dir = scratchdir();
    std::map<std::string, std::vector<uint8_t>> inputs;
    for (const auto& in : INPUTS)
        inputs[in.name] = in.bytes;
    inputs["sub/song.mid"] = format0("00 91 40 64  60 40 00  00 FF 2F 00");
    inputs["sub/format2.mid"] = format1({TRACK1, TRACK2});
    ASSERT_EQ(mkdir((dir + "out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    for (const auto& [name, bytes] : inputs)
        writefile(dir + name, bytes);

    ProgramSetup setup;
    setup.seconds = 10;
    ProgramRun r = runprogram(p.path, c.args, dir, {}, setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, bytes] : inputs)
        EXPECT_EQ(readfile(dir + name), bytes) << name << " was changed";
    std::set<std::string> made;
    for (const auto& [name, input] : c.made) {
        made.insert(name);
        ASSERT_EQ(p.outputs.count(input), 1u) << input;
        EXPECT_EQ(hexstring(readfile(dir + "out/" + name)), hexstring(p.outputs.at(input))) << name;
    }
    EXPECT_EQ(leftovers(dir + "out/", {}), made);
    std::set<std::string> known = {"out", "sub", "fifo"};
    for (const auto& in : inputs)
        known.insert(in.first.substr(0, in.first.find('/')));
    EXPECT_EQ(leftovers(dir, known), std::set<std::string>());
    EXPECT_EQ(leftovers(dir + "sub/", {}), (std::set<std::string>{"song.mid", "format2.mid"}));
}

// Every row for each program it is for.
std::vector<std::tuple<MergingProgram, FolderCase>> folderruns() {
    std::vector<std::tuple<MergingProgram, FolderCase>> runs;
    for (const MergingProgram& p : PROGRAMS) {
        for (const FolderCase& c : FOLDERS) {
            if (c.only == nullptr || std::string(c.only) == p.name)
                runs.emplace_back(p, c);
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, MergingFolder, testing::ValuesIn(folderruns()),
                         casename<FolderCase>);

}  // namespace
