// Inputs that are not regular files, through the built tool: the reader needs an input it
// can measure and seek in, so a directory or a stream that cannot seek is refused by name
// before anything is read, and a redirected standard input is read like any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

const std::vector<uint8_t> INPUT = format2(96, {"00 90 3C 64  60 80 3C 40  00 FF 2F 00"});
const std::vector<uint8_t> OUTPUT = splitout("00 90 3C 64  60 80 3C 40  00 FF 2F 00");

// The scratch folder holds in.mid (INPUT), empty.mid, the folder dir and the FIFO fifo,
// whose other end the test holds open with INPUT in it.
struct InputCase {
    const char* name;
    const char* arg;               // the input as the command line names it
    ProgramInput::Kind stdinkind;  // FROMFILE: in.mid; FROMPIPE: a pipe holding pipebytes
    int status;
    const char* out;
    const char* err;
    bool written;  // out1.mid is written, as OUTPUT
    std::vector<uint8_t> pipebytes = INPUT;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

const InputCase CASES[] = {
    {"regularfile", "in.mid", ProgramInput::NONE, 0, "", "writing out1.mid\n", true},
    {"redirectedstdin", "/dev/stdin", ProgramInput::FROMFILE, 0, "", "writing out1.mid\n", true},
    {"emptyfile", "empty.mid", ProgramInput::NONE, 1, "// error: missing midi header MThd\n", "",
     false},
    {"directory", "dir", ProgramInput::NONE, 1, "", "dir: Is a directory\n", false},
    {"directoryslash", "dir/", ProgramInput::NONE, 1, "", "dir/: Is a directory\n", false},
    {"pipe", "/dev/stdin", ProgramInput::FROMPIPE, 1, "",
     "/dev/stdin: input is not a seekable file\n", false},
    {"emptypipe",
     "/dev/stdin",
     ProgramInput::FROMPIPE,
     1,
     "",
     "/dev/stdin: input is not a seekable file\n",
     false,
     {}},
    {"fifo", "fifo", ProgramInput::NONE, 1, "", "fifo: input is not a seekable file\n", false},
};

// Runs program with the case's input in a folder prepared as above, whose in.mid holds
// infile, and returns what it did; the FIFO holds INPUT.
ProgramRun runwith(const char* program, const InputCase& c, const std::vector<uint8_t>& infile) {
    std::string dir = scratchdir();
    writefile(dir + "in.mid", infile);
    writefile(dir + "empty.mid", {});
    EXPECT_EQ(mkdir((dir + "dir").c_str(), 0755), 0);
    EXPECT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    // Held open for reading and writing, the FIFO has a writer, so the tool's open does
    // not wait for one.
    int fifo = open((dir + "fifo").c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fifo, 0);
    EXPECT_EQ(write(fifo, INPUT.data(), INPUT.size()), (ssize_t)INPUT.size());

    ProgramInput in;
    in.kind = c.stdinkind;
    in.path = dir + "in.mid";
    in.bytes = c.pipebytes;
    ProgramRun r = runprogram(program, {"-q", c.arg}, dir, in);
    close(fifo);
    return r;
}

class ToolInput : public testing::TestWithParam<InputCase> {};

TEST_P(ToolInput, StatusAndOutput) {
    const InputCase& c = GetParam();
    ProgramRun r = runwith(SPLITSEQ_PATH, c, INPUT);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (c.written)
        EXPECT_EQ(hexstring(readfile(scratchdir() + "out1.mid")), hexstring(OUTPUT));
    else
        EXPECT_FALSE(fileexists(scratchdir() + "out1.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolInput, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

// mergeseq opens and checks its input itself, before it reads the header: the same inputs
// get the same refusals, a fault in the data in its own form. Its in.mid is INPUT as
// format 1, which it copies.
class MergeInput : public testing::TestWithParam<InputCase> {};

TEST_P(MergeInput, StatusAndOutput) {
    InputCase c = GetParam();
    std::vector<uint8_t> song = INPUT;
    song[9] = 1;
    if (c.stdinkind == ProgramInput::FROMPIPE && !c.pipebytes.empty())
        c.pipebytes = song;
    std::string out = c.out, err = c.err;
    if (c.written)
        err = "writing out.mid\n";
    // A fault in the data goes to standard error, after the input's name.
    const std::string fault = "// error: ";
    if (out.compare(0, fault.size(), fault) == 0) {
        err += std::string(c.arg) + ": " + out.substr(fault.size());
        out = "";
    }
    ProgramRun r = runwith(MERGESEQ_PATH, c, song);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    if (c.written)
        EXPECT_EQ(hexstring(readfile(scratchdir() + "out.mid")),
                  "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B 00 00 00 0C "
                  "00 90 3C 64 60 80 3C 40 00 FF 2F 00");
    else
        EXPECT_FALSE(fileexists(scratchdir() + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeInput, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
