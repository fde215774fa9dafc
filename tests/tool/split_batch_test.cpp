// The tool with -d DIR: the tracks of each input into DIR as BASE_N.mid, each input on its
// own, every message after the input's name on standard error. Outputs are compared byte
// for byte, the inputs must stay as they were, and nothing else may be left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

// A note on channel 0 and its end, at 96 ticks.
const char* const NOTE = "00 90 3C 64  60 3C 00  00 FF 2F 00";

// The inputs every case finds in its folder, by their names there.
std::map<std::string, std::vector<uint8_t>> inputs() {
    return {
        {"song.mid", format2(96, {NOTE, "00 91 40 64  60 40 00  00 FF 2F 00"})},
        // Of the same base names as song.mid and bad.mid.
        {"sub/song.MIDI", format2(96, {"00 FF 2F 00"})},
        {"sub/bad.kar", format2(96, {"00 FF 2F 00"})},
        // Named as song.mid's second output.
        {"song_2.mid", format2(96, {"00 FF 2F 00"})},
        // Track 2 holds F1 at byte 39: 14 of header, 12 of track 1, 8 of chunk head, 4 of the
        // note and 1 of delta.
        {"bad.mid", format2(96, {"00 FF 2F 00", "00 90 3C 64  60 F1 00  00 FF 2F 00"})},
        // Two tracks announced, one there: the input ends at byte 26, where track 2 would be.
        {"cut.mid", smffile(2, 2, 96, {"00 FF 2F 00"})},
        {"nomthd.mid", hexbytes("52 49 46 46 00 00 00 06  00 02 00 01 00 60")},
        {"format0.mid", smffile(0, 96, {NOTE})},
        {"format1.mid", smffile(1, 96, {"00 FF 51 03 06 1A 80  00 FF 2F 00", NOTE})},
        {"chunk.mid", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 02 00 01 00 60
            58 46 49 4C 00 00 00 00                     // XFIL, empty: skipped
            4D 54 72 6B 00 00 00 04  00 FF 2F 00
        )")},
    };
}

struct BatchCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    // Every file the run writes, by its path in the case's folder, with its bytes.
    std::map<std::string, std::vector<uint8_t>> made;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

const BatchCase BATCHES[] = {
    {"eachtrackintofolder",
     {"-q", "-d", "out/", "song.mid", "chunk.mid"},
     0,
     "song.mid: writing out/song_1.mid\n"
     "song.mid: writing out/song_2.mid\n"
     "chunk.mid: warning: unknown chunk XFIL skipped\n"
     "chunk.mid: writing out/chunk_1.mid\n",
     {{"out/song_1.mid", splitout(NOTE)},
      {"out/song_2.mid", splitout("00 91 40 64  60 40 00  00 FF 2F 00")},
      {"out/chunk_1.mid", EMPTYOUT}}},
    // Each failure in its own way, and the run goes on to the next input. A fault in the
    // data goes to standard error, after the files of the tracks before it are complete.
    {"goeson",
     {"-q", "-d", "out", "nomthd.mid", "format0.mid", "format1.mid", "missing.mid", "bad.mid",
      "cut.mid", "out", "song.mid"},
     1,
     "nomthd.mid: missing midi header MThd\n"
     "format0.mid: This file is not midi format 2. Its format 0.\n"
     "format0.mid: chanseq puts each channel of it on a track of its own.\n"
     "format1.mid: This file is not midi format 2. Its format 1.\n"
     "format1.mid: splitseq -tempomap splits it into one playable file per track.\n"
     "missing.mid: No such file or directory\n"
     "bad.mid: writing out/bad_1.mid\n"
     "bad.mid: writing out/bad_2.mid\n"
     "bad.mid: unexpected command byte F1 in track 2 at byte 39\n"
     "cut.mid: writing out/cut_1.mid\n"
     "cut.mid: unexpected end of file in track 2 at byte 26\n"
     "out: Is a directory\n"
     "song.mid: writing out/song_1.mid\n"
     "song.mid: writing out/song_2.mid\n",
     {{"out/bad_1.mid", EMPTYOUT},
      {"out/bad_2.mid", splitout("00 90 3C 64  60 FF 2F 00")},
      {"out/cut_1.mid", EMPTYOUT},
      {"out/song_1.mid", splitout(NOTE)},
      {"out/song_2.mid", splitout("00 91 40 64  60 40 00  00 FF 2F 00")}}},
    // The first input's files stay; the second input is not read.
    {"samebasename",
     {"-q", "-d", "out", "song.mid", "sub/song.MIDI"},
     1,
     "song.mid: writing out/song_1.mid\n"
     "song.mid: writing out/song_2.mid\n"
     "sub/song.MIDI: out/song_1.mid is the output of an earlier input; not overwritten\n",
     {{"out/song_1.mid", splitout(NOTE)},
      {"out/song_2.mid", splitout("00 91 40 64  60 40 00  00 FF 2F 00")}}},
    // The files of an input that failed count as its outputs all the same.
    {"afterafailure",
     {"-q", "-d", "out", "bad.mid", "sub/bad.kar"},
     1,
     "bad.mid: writing out/bad_1.mid\n"
     "bad.mid: writing out/bad_2.mid\n"
     "bad.mid: unexpected command byte F1 in track 2 at byte 39\n"
     "sub/bad.kar: out/bad_1.mid is the output of an earlier input; not overwritten\n",
     {{"out/bad_1.mid", EMPTYOUT}, {"out/bad_2.mid", splitout("00 90 3C 64  60 FF 2F 00")}}},
    // The second track's name is an input: the input is refused before its first file.
    {"ontoaninput",
     {"-q", "-d", ".", "song_2.mid", "song.mid"},
     1,
     "song_2.mid: writing ./song_2_1.mid\n"
     "song.mid: ./song_2.mid is one of the inputs; not overwritten\n",
     {{"song_2_1.mid", EMPTYOUT}}},
    // -tempomap splits format 1; format 0 gets the pointer at chanseq with it too.
    {"tempomap",
     {"-q", "-tempomap", "-d", "out", "format0.mid", "format1.mid"},
     1,
     "format0.mid: This file is not midi format 2. Its format 0.\n"
     "format0.mid: chanseq puts each channel of it on a track of its own.\n"
     "format1.mid: writing out/format1_1.mid\n"
     "format1.mid: writing out/format1_2.mid\n",
     {{"out/format1_1.mid", splitout("00 FF 51 03 06 1A 80  00 FF 2F 00")},
      {"out/format1_2.mid", splitout("00 FF 51 03 06 1A 80  " + std::string(NOTE))}}},
};

class SplitBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(SplitBatch, EachInputOnItsOwn) {
    const BatchCase& c = GetParam();
    std::string dir = scratchdir();
    ASSERT_EQ(mkdir((dir + "out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    const std::map<std::string, std::vector<uint8_t>> in = inputs();
    for (const auto& [name, bytes] : in)
        writefile(dir + name, bytes);

    ProgramRun r = split(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, bytes] : in)
        EXPECT_EQ(hexstring(readfile(dir + name)), hexstring(bytes)) << name << " was changed";
    std::set<std::string> made;
    for (const auto& [name, bytes] : c.made) {
        made.insert(name);
        EXPECT_EQ(hexstring(readfile(dir + name)), hexstring(bytes)) << name;
    }
    std::set<std::string> left;
    for (const std::string& name : leftovers(dir + "out/", {}))
        left.insert("out/" + name);
    std::set<std::string> known = {"out", "sub"};
    for (const auto& entry : in)
        known.insert(entry.first);
    for (const std::string& name : leftovers(dir, known))
        left.insert(name);
    EXPECT_EQ(left, made);
    EXPECT_EQ(leftovers(dir + "sub/", {}), (std::set<std::string>{"song.MIDI", "bad.kar"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitBatch, testing::ValuesIn(BATCHES),
                         [](const testing::TestParamInfo<BatchCase>& info) {
                             return std::string(info.param.name);
                         });

// BASE is the name after its last slash, without a MIDI extension in any case; any other
// extension stays, and a name that is only an extension keeps it.
TEST(SplitBatchNames, MidiExtensionsLeftOut) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a.mid", "a_1.mid"},         {"B.MID", "B_1.mid"},
        {"c.midi", "c_1.mid"},        {"d.Kar", "d_1.mid"},
        {"e.rmi", "e_1.mid"},         {"f.txt", "f.txt_1.mid"},
        {"g.mid.mid", "g.mid_1.mid"}, {"h.kar.txt", "h.kar.txt_1.mid"},
        {".mid", ".mid_1.mid"},       {"i", "i_1.mid"},
        {"j.", "j._1.mid"},
    };
    std::string dir = scratchdir();
    ASSERT_EQ(mkdir((dir + "out").c_str(), 0755), 0);
    std::vector<std::string> args = {"-q", "-d", "out"};
    std::string err;
    std::set<std::string> expected;
    for (const auto& [input, output] : names) {
        writefile(dir + input, format2(96, {"00 FF 2F 00"}));
        args.push_back(input);
        err += input + ": writing out/" + output + "\n";
        expected.insert(output);
    }
    ProgramRun r = split(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(leftovers(dir + "out/", {}), expected);
    for (const std::string& output : expected)
        EXPECT_EQ(hexstring(readfile(dir + "out/" + output)), hexstring(EMPTYOUT)) << output;
}

}  // namespace
