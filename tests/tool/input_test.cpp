// Inputs that are not regular files, through the built tool: the reader needs an input it
// can measure and seek in, so a directory or a stream that cannot seek is refused by name
// before anything is read, and a redirected standard input is read like any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

const std::vector<uint8_t> INPUT = format2(96, {"00 90 3C 64  60 80 3C 40  00 FF 2F 00"});
const std::vector<uint8_t> OUTPUT = splitout("00 90 3C 64  60 80 3C 40  00 FF 2F 00");

// The scratch folder holds in.mid (INPUT), empty.mid, the folder dir, the FIFO fifo,
// whose other end the test holds open with INPUT in it, and the FIFO lonefifo, which no one
// opens.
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
    // Without a writer an open for reading would wait for one: the type is looked at first.
    {"fifonowriter", "lonefifo", ProgramInput::NONE, 1, "",
     "lonefifo: input is not a seekable file\n", false},
};

// A run that waits must fail its test rather than stop the suite.
ProgramSetup bounded() {
    ProgramSetup setup;
    setup.seconds = 10;
    return setup;
}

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
    EXPECT_EQ(mkfifo((dir + "lonefifo").c_str(), 0644), 0);

    ProgramInput in;
    in.kind = c.stdinkind;
    in.path = dir + "in.mid";
    in.bytes = c.pipebytes;
    ProgramRun r = runprogram(program, {"-q", c.arg}, dir, in, bounded());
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

// INPUT as format 1, and what mergeseq makes of it.
std::vector<uint8_t> format1song() {
    std::vector<uint8_t> song = INPUT;
    song[9] = 1;
    return song;
}
const char* const MERGED =
    "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B 00 00 00 0C "
    "00 90 3C 64 60 80 3C 40 00 FF 2F 00";

// mergeseq opens and checks its input itself, before it reads the header: the same inputs
// get the same refusals, a fault in the data in its own form. Its in.mid is INPUT as
// format 1, which it copies.
class MergeInput : public testing::TestWithParam<InputCase> {};

TEST_P(MergeInput, StatusAndOutput) {
    InputCase c = GetParam();
    std::vector<uint8_t> song = format1song();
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
        EXPECT_EQ(hexstring(readfile(scratchdir() + "out.mid")), MERGED);
    else
        EXPECT_FALSE(fileexists(scratchdir() + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeInput, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

// chanseq refuses a FIFO as the other tools do, with a writer or without one.
std::vector<InputCase> fifocases() {
    std::vector<InputCase> fifos;
    for (const InputCase& c : CASES) {
        if (std::string(c.arg).find("fifo") != std::string::npos)
            fifos.push_back(c);
    }
    return fifos;
}

class ChanInput : public testing::TestWithParam<InputCase> {};

TEST_P(ChanInput, FifoRefusedWithoutWaiting) {
    const InputCase& c = GetParam();
    ProgramRun r = runwith(CHANSEQ_PATH, c, INPUT);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fileexists(scratchdir() + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanInput, testing::ValuesIn(fifocases()),
                         [](const testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

// mergeseq's "-": standard input, copied into a temporary file unless it is a regular file,
// and standard output (-o -), which, like any output that cannot seek, is written to a
// temporary file and copied out once complete. The folder holds in.mid (the format-1 song),
// bad.mid (a read error in its second track), format2.mid and the folder tmp, the TMPDIR of
// the run unless the case names another, which is empty again after every run.
struct PipeCase {
    const char* name;
    std::vector<std::string> args;
    ProgramInput::Kind stdinkind;  // FROMFILE: in.mid; FROMPIPE: a pipe holding pipebytes
    ProgramSetup::Output output;
    int status;
    std::string out;  // standard output: the bytes of a merged file, then any text
    const char* err;
    bool written;  // out.mid holds MERGED
    std::vector<uint8_t> pipebytes = format1song();
    const char* tmpdir = "tmp";
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

std::string text(const char* hexdigits) {
    std::vector<uint8_t> bytes = hexbytes(hexdigits);
    return std::string(bytes.begin(), bytes.end());
}

const PipeCase PIPES[] = {
    {"stdinpipe",
     {"-q", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOFILE,
     0,
     "",
     "writing out.mid\n",
     true},
    {"stdinfile",
     {"-q", "-"},
     ProgramInput::FROMFILE,
     ProgramSetup::TOFILE,
     0,
     "",
     "writing out.mid\n",
     true},
    {"stdinemptypipe",
     {"-q", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOFILE,
     1,
     "",
     "-: missing midi header MThd\n",
     false,
     {}},
    {"stdoutpipe",
     {"-q", "-o", "-", "in.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     0,
     text(MERGED),
     "writing -\n",
     false},
    {"devstdoutpipe",
     {"-q", "-o", "/dev/stdout", "in.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     0,
     text(MERGED),
     "writing /dev/stdout\n",
     false},
    {"stdoutfile",
     {"-q", "-o", "-", "in.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOFILE,
     0,
     text(MERGED),
     "writing -\n",
     false},
    {"pipetopipe",
     {"-q", "-o", "-", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOPIPE,
     0,
     text(MERGED),
     "writing -\n",
     false},
    // The output is complete before the fault is shown, and so it is copied out first.
    {"readerrortopipe",
     {"-q", "-o", "-", "bad.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     1,
     // Track 1's note-off at 384 comes after track 2's fault at 96.
     text("4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B 00 00 00 11 "
          "00 90 3C 64 00 91 40 64 83 00 90 3C 00 00 FF 2F 00"),
     "writing -\n"
     "bad.mid: unexpected command byte F1 in track 2 at byte 47\n"
     "bad.mid: 1 of 2 tracks whole, track 2 read to tick 96\n",
     false},
    {"refusedtopipe",
     {"-q", "-o", "-", "format2.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     1,
     "",
     "This file is midi format 2: its tracks are separate sequences; splitseq splits them.\n",
     false},
    // The reader of the pipe is gone: the copy ends the program with SIGPIPE.
    {"closedpipe",
     {"-q", "-o", "-", "in.mid"},
     ProgramInput::NONE,
     ProgramSetup::CLOSEDPIPE,
     128 + SIGPIPE,
     "",
     "writing -\n",
     false},
    {"notempfolder",
     {"-q", "-o", "-", "in.mid"},
     ProgramInput::NONE,
     ProgramSetup::TOPIPE,
     1,
     "",
     "temporary file in missing: No such file or directory\n",
     false,
     format1song(),
     "missing"},
    {"stdinnotempfolder",
     {"-q", "-"},
     ProgramInput::FROMPIPE,
     ProgramSetup::TOFILE,
     1,
     "",
     "temporary file in missing: No such file or directory\n",
     false,
     format1song(),
     "missing"},
    // Standard input redirected from the output's file: refused, as by name.
    {"outputisstdin",
     {"-q", "-o", "in.mid", "-"},
     ProgramInput::FROMFILE,
     ProgramSetup::TOFILE,
     1,
     "",
     "in.mid: output file is the input file\n",
     false},
};

class MergePipe : public testing::TestWithParam<PipeCase> {};

TEST_P(MergePipe, StatusAndOutput) {
    const PipeCase& c = GetParam();
    std::string dir = scratchdir();
    const std::vector<uint8_t> bad =
        smffile(1, 96, {"00 90 3C 64  83 00 3C 00  00 FF 2F 00", "00 91 40 64  60 F1 00"});
    const std::vector<uint8_t> format2 = smffile(2, 96, {"00 FF 2F 00"});
    writefile(dir + "in.mid", format1song());
    writefile(dir + "bad.mid", bad);
    writefile(dir + "format2.mid", format2);
    ASSERT_EQ(mkdir((dir + "tmp").c_str(), 0755), 0);
    ProgramInput in;
    in.kind = c.stdinkind;
    in.path = dir + "in.mid";
    in.bytes = c.pipebytes;
    ProgramSetup setup = bounded();
    setup.output = c.output;
    setup.env = {std::string("TMPDIR=") + c.tmpdir};
    ProgramRun r = runprogram(MERGESEQ_PATH, c.args, dir, in, setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(hexstring(std::vector<uint8_t>(r.out.begin(), r.out.end())),
              hexstring(std::vector<uint8_t>(c.out.begin(), c.out.end())));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listfolder(dir + "tmp"), std::vector<std::string>());
    EXPECT_EQ(readfile(dir + "in.mid"), format1song());
    EXPECT_EQ(readfile(dir + "bad.mid"), bad);
    if (c.written)
        EXPECT_EQ(hexstring(readfile(dir + "out.mid")), MERGED);
    else
        EXPECT_FALSE(fileexists(dir + "out.mid"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MergePipe, testing::ValuesIn(PIPES),
                         [](const testing::TestParamInfo<PipeCase>& info) {
                             return std::string(info.param.name);
                         });

// An output FIFO is opened once the file is complete, and gets it whole; the test holds
// its reading end open.
TEST(MergePipe, FifoOutput) {
    std::string dir = scratchdir();
    writefile(dir + "in.mid", format1song());
    ASSERT_EQ(mkdir((dir + "tmp").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    int fifo = open((dir + "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    ProgramSetup setup = bounded();
    setup.env = {"TMPDIR=tmp"};
    ProgramRun r = runprogram(MERGESEQ_PATH, {"-q", "-o", "fifo", "in.mid"}, dir, {}, setup);
    std::vector<uint8_t> got(4096);
    ssize_t n = read(fifo, got.data(), got.size());
    close(fifo);
    got.resize(n > 0 ? (size_t)n : 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing fifo\n");
    EXPECT_EQ(hexstring(got), MERGED);
    EXPECT_EQ(listfolder(dir + "tmp"), std::vector<std::string>());
}

}  // namespace
