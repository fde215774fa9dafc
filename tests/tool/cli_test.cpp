#include <gtest/gtest.h>

#include <set>

#include "support/program.h"
#include "support/support.h"
#include "tool/splitfiles.h"
#include "tool/splitseq/splitter.h"

static const char* const USAGE =
    "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
    "usage: splitseq [-q] [-prefix out] [-tempomap] midi2fmt.mid\n"
    "-q\tbe quiet\n"
    "-prefix out\tuses out as prefix for output filenames out*.mid\n"
    "-tempomap\tcopies the tempo map of a midi1 sequence into every track\n";

// The inputs every case finds in its folder. None has a track, so no case writes a file.
static const struct {
    const char* name;
    const char* bytes;
} INPUTS[] = {
    {"format2.mid", "4D 54 68 64 00 00 00 06  00 02 00 00 00 60"},  // no tracks
    {"format0.mid", "4D 54 68 64 00 00 00 06  00 00 00 01 00 60"},  // one track announced
    {"format1.mid", "4D 54 68 64 00 00 00 06  00 01 00 02 00 60"},
    {"empty1.mid", "4D 54 68 64 00 00 00 06  00 01 00 00 00 60"},  // format 1, no tracks
    {"nomthd.mid", "52 49 46 46 00 00 00 0E  00 02 00 00 00 60"},  // "RIFF", no MThd
    {"length7.mid", "4D 54 68 64 00 00 00 07  00 02 00 00 00 60 00"},
    {"format3.mid", "4D 54 68 64 00 00 00 06  00 03 00 00 00 60"},
    // Bytes after the header: the input is not read to its end, so no final 100.
    {"trailing.mid", "4D 54 68 64 00 00 00 06  00 02 00 00 00 60  00"},
};

static std::set<std::string> inputnames() {
    std::set<std::string> names;
    for (const auto& in : INPUTS)
        names.insert(in.name);
    return names;
}

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
    bool usage;  // the usage text follows err
};
static void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

static const char* const NOPARAM = "option -prefix needs a parameter\n";
static const char* const NOFILE = "missing.mid: No such file or directory\n";
static const char* const FORMAT0 = "This file is not midi format 2. Its format 0.\n";
// Format 1 gets a hint at -tempomap; format 0 none.
static const char* const FORMAT1 =
    "This file is not midi format 2. Its format 1.\n"
    "splitseq -tempomap splits it into one playable file per track.\n";
static const char* const VERSION = "splitseq seqfile 1.0.0 (2026-12-23)\n";

static const CliCase CASES[] = {
    {"noarguments", {}, 1, "", "", true},
    {"quietalone", {"-q"}, 1, "", "", true},
    {"prefixalone", {"-prefix"}, 1, "", NOPARAM, true},
    {"quietthenprefix", {"-q", "-prefix"}, 1, "", NOPARAM, true},
    {"invalidoption", {"-x", "format2.mid"}, 1, "", "invalid option -x\n", true},
    {"hyphenalone", {"-", "format2.mid"}, 1, "", "invalid option -\n", true},
    {"doublehyphen", {"--", "format2.mid"}, 1, "", "invalid option --\n", true},
    // Exact and case-sensitive.
    {"uppercasequiet", {"-Q", "format2.mid"}, 1, "", "invalid option -Q\n", true},
    {"prefixwithvalue", {"-prefix=a", "format2.mid"}, 1, "", "invalid option -prefix=a\n", true},
    // The first bad option ends it; what follows is not looked at.
    {"invalidafterquiet", {"-q", "-y", "-z"}, 1, "", "invalid option -y\n", true},
    {"quiet", {"-q", "format2.mid"}, 0, "", "", false},
    {"notquiet", {"format2.mid"}, 0, "", "100%\r", false},
    {"repeatedoptions", {"-q", "-prefix", "a", "-prefix", "b", "format2.mid"}, 0, "", "", false},
    // "-q" is taken as the prefix, so the run is not quiet.
    {"prefixnamedquiet", {"-prefix", "-q", "format2.mid"}, 0, "", "100%\r", false},
    // Options after the file name are ignored: progress is shown.
    {"quietafterfile", {"format2.mid", "-q"}, 0, "", "100%\r", false},
    {"badoptionafterfile", {"format2.mid", "-x"}, 0, "", "100%\r", false},
    // Only the first file is read; the second would fail.
    {"twofiles", {"-q", "format2.mid", "nomthd.mid"}, 0, "", "", false},
    {"missingfile", {"missing.mid"}, 1, "", NOFILE, false},
    {"missingthenfile", {"-q", "missing.mid", "format2.mid"}, 1, "", NOFILE, false},
    // An empty argument is a file name, not an option; perror() then prints no label.
    {"emptyname", {""}, 1, "", "No such file or directory\n", false},
    {"format0", {"format0.mid"}, 1, "", FORMAT0, false},
    {"format1", {"-q", "format1.mid"}, 1, "", FORMAT1, false},
    // Faults in the data: the one message on standard output.
    {"nomthd", {"nomthd.mid"}, 1, "// error: missing midi header MThd\n", "", false},
    {"headerlength7", {"length7.mid"}, 1, "// error: illegal midi header\n", "", false},
    {"format3", {"-q", "format3.mid"}, 1, "// error: invalid midi version\n", "", false},
    {"trailingbytes", {"trailing.mid"}, 0, "", "", false},
    // --help and --version: exact, acted on where the loop meets them, and the end of it.
    {"help", {"--help"}, 0, USAGE, "", false},
    {"version", {"--version"}, 0, VERSION, "", false},
    {"helpafterquiet", {"-q", "--help", "format2.mid"}, 0, USAGE, "", false},
    {"helpbeforemissing", {"--help", "missing.mid"}, 0, USAGE, "", false},
    {"helpbeforebadoption", {"--help", "-x"}, 0, USAGE, "", false},
    {"versionbeforehelp", {"--version", "--help"}, 0, VERSION, "", false},
    {"badoptionbeforehelp", {"-x", "--help"}, 1, "", "invalid option -x\n", true},
    // The argument after -prefix is the prefix whatever it is; the run then splits.
    {"prefixnamedhelp", {"-prefix", "--help", "format2.mid"}, 0, "", "100%\r", false},
    {"prefixnamedhelpalone", {"-prefix", "--help"}, 1, "", "", true},
    {"helpafterfile", {"format2.mid", "--help"}, 0, "", "100%\r", false},
    {"versionafterfile", {"-q", "format2.mid", "--version"}, 0, "", "", false},
    {"singlehyphenhelp", {"-help", "format2.mid"}, 1, "", "invalid option -help\n", true},
    {"abbreviatedversion", {"--vers", "format2.mid"}, 1, "", "invalid option --vers\n", true},
    {"helpwithvalue", {"--help=all"}, 1, "", "invalid option --help=all\n", true},
    // -tempomap: a whole argument without a parameter; it lets format 1 through only.
    {"tempomapalone", {"-tempomap"}, 1, "", "", true},
    {"tempomap", {"-tempomap", "empty1.mid"}, 0, "", "100%\r", false},
    {"tempomapquietprefix", {"-q", "-tempomap", "-prefix", "a", "empty1.mid"}, 0, "", "", false},
    {"tempomaprepeated", {"-tempomap", "-q", "-tempomap", "empty1.mid"}, 0, "", "", false},
    {"tempomapformat2", {"-q", "-tempomap", "format2.mid"}, 0, "", "", false},
    {"tempomapformat0", {"-tempomap", "format0.mid"}, 1, "", FORMAT0, false},
    {"tempomapafterfile", {"-q", "empty1.mid", "-tempomap"}, 1, "", FORMAT1, false},
    // "-tempomap" is taken as the prefix, so format 1 is refused.
    {"prefixnamedtempomap", {"-q", "-prefix", "-tempomap", "empty1.mid"}, 1, "", FORMAT1, false},
    {"tempomapwithvalue", {"-tempomap=1"}, 1, "", "invalid option -tempomap=1\n", true},
    {"tempomapabbreviated", {"-tempo", "empty1.mid"}, 1, "", "invalid option -tempo\n", true},
    {"uppercasetempomap", {"-TEMPOMAP", "empty1.mid"}, 1, "", "invalid option -TEMPOMAP\n", true},
    {"helpaftertempomap", {"-tempomap", "--help", "empty1.mid"}, 0, USAGE, "", false},
};

class ToolCommandLine : public testing::TestWithParam<CliCase> {};

TEST_P(ToolCommandLine, StatusAndOutput) {
    const CliCase& c = GetParam();
    std::string dir = scratchpath("");
    for (const auto& in : INPUTS)
        writefile(dir + in.name, hexbytes(in.bytes));
    ProgramRun r = runprogram(SPLITSEQ_PATH, c.args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, std::string(c.err) + (c.usage ? USAGE : ""));
    EXPECT_EQ(leftovers(dir, inputnames()), std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolCommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CliCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// Reading that stops early without a report: no callback says why, so the tool must.
class NoReportSplitter : public TrackSplitter {
public:
    using TrackSplitter::TrackSplitter;
    int readtrack(int /*track*/) override { return 0; }
};

}  // namespace

TEST(ToolRun, ReadingStoppedWithoutAReportFails) {
    const char* savedname = inputname;
    int savedquiet = quiet;
    // The header of a file with one track, after pad bytes; the position printed is the
    // one just after the header, in upper-case hexadecimal of at least four digits.
    for (size_t pad : {(size_t)0, (size_t)0x10000}) {
        SCOPED_TRACE(pad);
        std::string path = scratchpath("in" + std::to_string(pad) + ".mid");
        std::vector<uint8_t> file(pad, 0x00);
        std::vector<uint8_t> header = hexbytes("4D 54 68 64 00 00 00 06  00 02 00 01 00 60");
        file.insert(file.end(), header.begin(), header.end());
        writefile(path, file);
        inputname = path.c_str();
        quiet = 1;
        NoReportSplitter splitter(inputname);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = runsplitter(splitter);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err,
                  path + (pad ? ": midi read error at 1000E\n" : ": midi read error at 000E\n"));
    }
    inputname = savedname;
    quiet = savedquiet;
}
