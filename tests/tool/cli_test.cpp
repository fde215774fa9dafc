#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/program.h"
#include "support/support.h"
#include "tool/splitfiles.h"
#include "tool/chanseq/chanseq.h"
#include "tool/editseq/editseq.h"
#include "tool/mergeseq/mergeseq.h"
#include "tool/splitseq/splitseq.h"

namespace {

// The command-line rules every tool shares, once, over each program: its name, its path,
// the option that takes a parameter, its usage text, another tool's option, which it does
// not know, and its option without a parameter, if it has one. A tool joins with one row in
// PROGRAMS. No rule reads an input, so none leaves a file.
struct ProgramRow {
    const char* name;
    const char* path;
    const char* option;
    const char* usage;
    const char* otheroption;
    const char* flag;       // null: the rules of FLAGRULES do not apply
    bool takesdir = false;  // -d DIR: FOLDERRULES apply, ONENAMERULES do not
    // A report of every file named, on standard output, also of one that cannot be read:
    // its file names are every argument after its options, as with -d, so that NAMESRULES
    // apply and ONENAMERULES do not, and its own tests hold the rules of a file it reads.
    bool reports = false;
};

const ProgramRow PROGRAMS[] = {
    {"splitseq", SPLITSEQ_PATH, "-prefix",
     "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
     "usage: splitseq [-q] [-prefix out] [-tempomap] midi2fmt.mid\n"
     "-q\tbe quiet\n"
     "-prefix out\tuses out as prefix for output filenames out*.mid\n"
     "-tempomap\tcopies the tempo map of a midi1 sequence into every track, from all its tracks\n",
     "-o", "-tempomap"},
    {"mergeseq", MERGESEQ_PATH, "-o",
     "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
     "usage: mergeseq [-q] [-o out.mid | -d DIR] midi1fmt.mid...\n"
     "-q\tbe quiet\n"
     "-o out.mid\twrites the merged sequence to out.mid\n"
     "-d DIR\twrites each merged sequence to DIR under its input's name\n",
     "-prefix", nullptr, true},
    {"chanseq", CHANSEQ_PATH, "-o",
     "chanseq puts each channel of a midi0 sequence on a track of its own\n"
     "usage: chanseq [-q] [-o out.mid | -d DIR] midi0fmt.mid...\n"
     "-q\tbe quiet\n"
     "-o out.mid\twrites the midi1 sequence to out.mid\n"
     "-d DIR\twrites each midi1 sequence to DIR under its input's name\n",
     "-prefix", nullptr, true},
    {"dumpseq", DUMPSEQ_PATH, "-o",
     "dumpseq writes every byte of a midi sequence as text, one line per item\n"
     "usage: dumpseq [-q] [-csv] [-o out.txt | -d DIR] sequence.mid...\n"
     "-q\tbe quiet\n"
     "-csv\twrites the CSV form of midicsv instead\n"
     "-o out.txt\twrites the text to out.txt, not to standard output\n"
     "-d DIR\twrites each text to DIR under its input's name, with .txt\n",
     "-prefix", "-csv", true},
    {"undumpseq", UNDUMPSEQ_PATH, "-o",
     "undumpseq writes the midi sequence that a text of dumpseq holds\n"
     "usage: undumpseq [-q] [-csv] [-o out.mid | -d DIR] sequence.txt...\n"
     "-q\tbe quiet\n"
     "-csv\treads the CSV form of midicsv instead\n"
     "-o out.mid\twrites the sequence to out.mid\n"
     "-d DIR\twrites each sequence to DIR under its input's name, with .mid\n",
     "-prefix", "-csv", true},
    {"infoseq", INFOSEQ_PATH, "-j",
     "infoseq tells the facts of midi sequences: length, tempo, notes, names, fingerprints\n"
     "usage: infoseq [-q] [-json] [-j N] file.mid...\n"
     "-q\tbe quiet\n"
     "-json\twrites each report as one line of JSON\n"
     "-j N\treads N files at once\n",
     "-o", "-json", false, true},
    {"editseq", EDITSEQ_PATH, "-o",
     "editseq cuts a time range of midi sequences and edits their tracks, channels, notes and "
     "tempo\n"
     "usage: editseq [-q] [options] [-o out.mid | -d DIR] file.mid...\n"
     "-q\tbe quiet\n"
     "-o out.mid\twrites the edited sequence to out.mid\n"
     "-d DIR\twrites each edited sequence to DIR under its input's name\n"
     "-from T\tstarts at T: ticks (1920), bars:beats (5:1), seconds (12.5s, 1:02.5s)\n"
     "-to T\tends before T\n"
     "-nochase\tdoes not strike again the notes sounding at -from\n"
     "-tracks LIST\tkeeps the tracks in LIST (1,3-5)\n"
     "-xtracks LIST\tleaves out the tracks in LIST\n"
     "-channels LIST\tkeeps the channels in LIST (1 to 16)\n"
     "-xchannels LIST\tleaves out the channels in LIST\n"
     "-nodrums\tleaves out channel 10\n"
     "-drums\tkeeps only channel 10\n"
     "-map A:B,...\tmoves channel A to channel B\n"
     "-transpose N\tmoves notes by N semitones, not on channel 10\n"
     "-transposedrums\ttransposes channel 10 too\n"
     "-velocity F|+N|-N\tscales or shifts note-on velocities\n"
     "-speed F\tplays F times as fast\n"
     "-tempo BPM\tsets one tempo, every event keeping its time in seconds\n"
     "-drop KINDS\tleaves out kinds of events (bend,sysex,text: see editseq(1))\n",
     "-prefix", "-nochase", true},
};

// In args and in the expected texts, OPTION stands for the program's option, OTHER for
// the other tool's option, NAME for the program's name and USAGE for its usage text.
const CliCase RULES[] = {
    {"noarguments", {}, 1, "", "", true},
    {"quietalone", {"-q"}, 1, "", "", true},
    {"optionalone", {"OPTION"}, 1, "", "option OPTION needs a parameter\n", true},
    {"quietthenoption", {"-q", "OPTION"}, 1, "", "option OPTION needs a parameter\n", true},
    {"invalidoption", {"-x", "in.mid"}, 1, "", "invalid option -x\n", true},
    {"doublehyphen", {"--", "in.mid"}, 1, "", "invalid option --\n", true},
    // Exact and case-sensitive.
    {"uppercasequiet", {"-Q", "in.mid"}, 1, "", "invalid option -Q\n", true},
    {"optionwithvalue", {"OPTION=a", "in.mid"}, 1, "", "invalid option OPTION=a\n", true},
    {"optionjoined", {"OPTIONa.mid", "in.mid"}, 1, "", "invalid option OPTIONa.mid\n", true},
    {"otheroption", {"OTHER", "a", "in.mid"}, 1, "", "invalid option OTHER\n", true},
    // The first bad option ends it; what follows is not looked at.
    {"invalidafterquiet", {"-q", "-y", "-z"}, 1, "", "invalid option -y\n", true},
    // --help and --version: exact, acted on where the loop meets them, and the end of it.
    {"help", {"--help"}, 0, "USAGE", "", false},
    {"version", {"--version"}, 0, "NAME seqfile 1.0.0 (2026-12-23)\n", "", false},
    {"helpafterquiet", {"-q", "--help", "in.mid"}, 0, "USAGE", "", false},
    {"helpbeforemissing", {"--help", "missing.mid"}, 0, "USAGE", "", false},
    {"quiethelpbeforemissing", {"-q", "--help", "missing.mid"}, 0, "USAGE", "", false},
    {"helpbeforebadoption", {"--help", "-x"}, 0, "USAGE", "", false},
    {"versionbeforehelp",
     {"--version", "--help"},
     0,
     "NAME seqfile 1.0.0 (2026-12-23)\n",
     "",
     false},
    {"badoptionbeforehelp", {"-x", "--help"}, 1, "", "invalid option -x\n", true},
    // The argument after the option is its parameter whatever it is: here no file is left.
    {"optionnamedhelpalone", {"OPTION", "--help"}, 1, "", "", true},
    {"singlehyphenhelp", {"-help", "in.mid"}, 1, "", "invalid option -help\n", true},
    {"abbreviatedversion", {"--vers", "in.mid"}, 1, "", "invalid option --vers\n", true},
    {"helpwithvalue", {"--help=all"}, 1, "", "invalid option --help=all\n", true},
};

// The rules of an option without a parameter, FLAG in args and texts, over the programs
// that have one: a whole argument that sets what it stands for, may repeat, and is a
// parameter after OPTION.
const CliCase FLAGRULES[] = {
    {"flagalone", {"FLAG"}, 1, "", "", true},
    {"quietthenflag", {"-q", "FLAG"}, 1, "", "", true},
    {"flagwithvalue", {"FLAG=1", "in.mid"}, 1, "", "invalid option FLAG=1\n", true},
    {"flagjoined", {"FLAGin.mid"}, 1, "", "invalid option FLAGin.mid\n", true},
    // The parameter of OPTION, so no file name is left.
    {"optionnamedflag", {"OPTION", "FLAG"}, 1, "", "", true},
    {"helpafterflag", {"FLAG", "--help", "missing.mid"}, 0, "USAGE", "", false},
};

std::vector<ProgramRow> flagged() {
    std::vector<ProgramRow> rows;
    for (const ProgramRow& p : PROGRAMS)
        if (p.flag != nullptr)
            rows.push_back(p);
    return rows;
}

// The rules of a file that cannot be opened, over the programs that print no report of
// it: only the system's message.
const CliCase NOFILERULES[] = {
    {"missingfile", {"missing.mid"}, 1, "", "missing.mid: No such file or directory\n", false},
    // An empty argument is a file name, not an option; perror() then prints no label.
    {"emptyname", {""}, 1, "", "No such file or directory\n", false},
};

// The same with the flag, which may repeat.
const CliCase NOFILEFLAGRULES[] = {
    {"flagrepeated",
     {"FLAG", "-q", "FLAG", "missing.mid"},
     1,
     "",
     "missing.mid: No such file or directory\n",
     false},
};

std::vector<ProgramRow> reportless(bool withflag) {
    std::vector<ProgramRow> rows;
    for (const ProgramRow& p : PROGRAMS)
        if (!p.reports && (!withflag || p.flag != nullptr))
            rows.push_back(p);
    return rows;
}

// The rules of a tool that reads one named file and ignores what follows it, over the
// programs without -d.
const CliCase ONENAMERULES[] = {
    {"hyphenalone", {"-", "in.mid"}, 1, "", "invalid option -\n", true},
    {"missingthenfile",
     {"-q", "missing.mid", "in.mid"},
     1,
     "",
     "missing.mid: No such file or directory\n",
     false},
};

// The rules of a tool whose file names are every argument after its options, one that
// takes -d DIR or one that reports every file: an option among them is refused before any
// file is looked at. None of the names here exists, so a run that read one would say so.
const CliCase NAMESRULES[] = {
    {"optionafterfile",
     {"in.mid", "-q"},
     1,
     "",
     "option -q after the file name: options come first\n",
     false},
    // The first option among the names, whatever it is, and as it was given.
    {"optionafterfiles",
     {"-q", "a.mid", "b.mid", "-x", "-q"},
     1,
     "",
     "option -x after the file name: options come first\n",
     false},
    {"helpafterfile",
     {"in.mid", "--help"},
     1,
     "",
     "option --help after the file name: options come first\n",
     false},
    {"optionwithparameterafterfile",
     {"in.mid", "OPTION", "x.mid"},
     1,
     "",
     "option OPTION after the file name: options come first\n",
     false},
    {"diroptionafterfile",
     {"a.mid", "-d", "d"},
     1,
     "",
     "option -d after the file name: options come first\n",
     false},
};

// The rules of a tool that writes one output per input and takes -d DIR: a second file name
// without -d is refused, and the folder's rules, all before any file is looked at. A tool's
// row in PROGRAMS says whether it takes -d.
const CliCase FOLDERRULES[] = {
    {"twofiles",
     {"missing.mid", "in.mid"},
     1,
     "",
     "more than one file name: -d DIR writes each into the folder DIR\n",
     false},
    {"twofileswithoutput",
     {"-q", "OPTION", "x.mid", "a.mid", "b.mid"},
     1,
     "",
     "more than one file name: -d DIR writes each into the folder DIR\n",
     false},
    // A lone hyphen is standard input, a file name: here a second one.
    {"hyphenandfile",
     {"-", "in.mid"},
     1,
     "",
     "more than one file name: -d DIR writes each into the folder DIR\n",
     false},
    {"dirwithoutput",
     {"-d", "d", "OPTION", "x.mid", "a.mid"},
     1,
     "",
     "option -d with OPTION: one names the output, the other a folder for each input\n",
     false},
    {"outputwithdir",
     {"OPTION", "x.mid", "-d", "d", "a.mid", "b.mid"},
     1,
     "",
     "option -d with OPTION: one names the output, the other a folder for each input\n",
     false},
    {"stdinindir",
     {"-d", "d", "a.mid", "-"},
     1,
     "",
     "option -d with -: standard input has no name to write it under\n",
     false},
    {"diralone", {"-d"}, 1, "", "option -d needs a parameter\n", true},
    {"quietthendir", {"-q", "-d"}, 1, "", "option -d needs a parameter\n", true},
    // The argument after -d is the folder whatever it is; then no file name is left.
    {"dirnamedquiet", {"-d", "-q"}, 1, "", "", true},
    // The folder is looked at before any input, and each input is then refused for the
    // same reason.
    {"missingdir",
     {"-d", "nodir", "a.mid", "b.mid"},
     1,
     "",
     "nodir: No such file or directory\n",
     false},
    {"dirisfile", {"-d", "/dev/null", "a.mid"}, 1, "", "/dev/null: Not a directory\n", false},
};

std::vector<ProgramRow> foldertools() {
    std::vector<ProgramRow> rows;
    for (const ProgramRow& p : PROGRAMS) {
        if (p.takesdir)
            rows.push_back(p);
    }
    return rows;
}

std::vector<ProgramRow> onename() {
    std::vector<ProgramRow> rows;
    for (const ProgramRow& p : PROGRAMS)
        if (!p.takesdir && !p.reports)
            rows.push_back(p);
    return rows;
}

std::vector<ProgramRow> manynames() {
    std::vector<ProgramRow> rows;
    for (const ProgramRow& p : PROGRAMS)
        if (p.takesdir || p.reports)
            rows.push_back(p);
    return rows;
}

// text with OPTION, OTHER, FLAG and NAME replaced by the program's.
std::string fill(std::string text, const ProgramRow& p) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"OPTION", p.option},
                                     {"OTHER", p.otheroption},
                                     {"FLAG", p.flag != nullptr ? p.flag : ""},
                                     {"NAME", p.name},
                                     {"USAGE", p.usage}}) {
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

class ToolRules : public testing::TestWithParam<std::tuple<ProgramRow, CliCase>> {};

TEST_P(ToolRules, StatusAndOutput) {
    const ProgramRow& p = std::get<0>(GetParam());
    const CliCase& c = std::get<1>(GetParam());
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(fill(arg, p));
    std::string dir = scratchpath("");
    ProgramRun r = runprogram(p.path, args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, fill(c.out, p));
    EXPECT_EQ(r.err, fill(c.err, p) + (c.usage ? p.usage : ""));
    EXPECT_EQ(leftovers(dir, {}), std::set<std::string>());
}

std::string rulename(const testing::TestParamInfo<std::tuple<ProgramRow, CliCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolRules,
                         testing::Combine(testing::ValuesIn(PROGRAMS), testing::ValuesIn(RULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(Flags, ToolRules,
                         testing::Combine(testing::ValuesIn(flagged()),
                                          testing::ValuesIn(FLAGRULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(NoFile, ToolRules,
                         testing::Combine(testing::ValuesIn(reportless(false)),
                                          testing::ValuesIn(NOFILERULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(NoFileFlag, ToolRules,
                         testing::Combine(testing::ValuesIn(reportless(true)),
                                          testing::ValuesIn(NOFILEFLAGRULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(OneName, ToolRules,
                         testing::Combine(testing::ValuesIn(onename()),
                                          testing::ValuesIn(ONENAMERULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(Names, ToolRules,
                         testing::Combine(testing::ValuesIn(manynames()),
                                          testing::ValuesIn(NAMESRULES)),
                         rulename);
INSTANTIATE_TEST_SUITE_P(Folder, ToolRules,
                         testing::Combine(testing::ValuesIn(foldertools()),
                                          testing::ValuesIn(FOLDERRULES)),
                         rulename);

}  // namespace

static const char* const USAGE =
    "splitseq splits midi2 sequences, or midi1 ones with -tempomap, into some midi0 sequences\n"
    "usage: splitseq [-q] [-prefix out] [-tempomap] midi2fmt.mid\n"
    "-q\tbe quiet\n"
    "-prefix out\tuses out as prefix for output filenames out*.mid\n"
    "-tempomap\tcopies the tempo map of a midi1 sequence into every track, from all its tracks\n";

// The inputs every case finds in its folder. None has a track, so no case writes a file.
static const struct {
    const char* name;
    const char* bytes;
} INPUTS[] = {
    {"format2.mid", "4D 54 68 64 00 00 00 06  00 02 00 00 00 60"},  // no tracks
    {"format0.mid", "4D 54 68 64 00 00 00 06  00 00 00 01 00 60"},  // one track announced
    {"format1.mid", "4D 54 68 64 00 00 00 06  00 01 00 02 00 60"},
    {"empty1.mid", "4D 54 68 64 00 00 00 06  00 01 00 00 00 60"},   // format 1, no tracks
    {"nomthd.mid", "52 49 46 46 00 00 00 0E  00 02 00 00 00 60"},   // "RIFF", no MThd
    {"length7.mid", "4D 54 68 64 00 00 00 07  00 02 00 00 00 60"},  // 6 of 7 bytes there
    {"format3.mid", "4D 54 68 64 00 00 00 06  00 03 00 00 00 60"},
    // Bytes after the header: the input is not read to its end, so no final 100.
    {"trailing.mid", "4D 54 68 64 00 00 00 06  00 02 00 00 00 60  00"},
};

static const char* const FORMAT0 = "This file is not midi format 2. Its format 0.\n";
// Format 1 gets a hint at -tempomap; format 0 none.
static const char* const FORMAT1 =
    "This file is not midi format 2. Its format 1.\n"
    "splitseq -tempomap splits it into one playable file per track.\n";

static const CliCase CASES[] = {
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
    // The formats it does not split.
    {"format0", {"format0.mid"}, 1, "", FORMAT0, false},
    {"format1", {"-q", "format1.mid"}, 1, "", FORMAT1, false},
    // Faults in the data: the one message on standard output.
    {"nomthd", {"nomthd.mid"}, 1, "// error: missing midi header MThd\n", "", false},
    {"headerlength7", {"length7.mid"}, 1, "// error: illegal midi header\n", "", false},
    {"format3", {"-q", "format3.mid"}, 1, "// error: invalid midi version\n", "", false},
    {"trailingbytes", {"trailing.mid"}, 0, "", "", false},
    // The argument after -prefix is the prefix whatever it is; the run then splits. Options
    // after the file name, --help and --version too, are ignored.
    {"prefixnamedhelp", {"-prefix", "--help", "format2.mid"}, 0, "", "100%\r", false},
    {"helpafterfile", {"format2.mid", "--help"}, 0, "", "100%\r", false},
    {"versionafterfile", {"-q", "format2.mid", "--version"}, 0, "", "", false},
    // -tempomap on inputs: it lets format 1 through only, and only before the file name.
    {"tempomap", {"-tempomap", "empty1.mid"}, 0, "", "100%\r", false},
    {"tempomapquietprefix", {"-q", "-tempomap", "-prefix", "a", "empty1.mid"}, 0, "", "", false},
    {"tempomaprepeated", {"-tempomap", "-q", "-tempomap", "empty1.mid"}, 0, "", "", false},
    {"tempomapformat2", {"-q", "-tempomap", "format2.mid"}, 0, "", "", false},
    {"tempomapformat0", {"-tempomap", "format0.mid"}, 1, "", FORMAT0, false},
    {"tempomapafterfile", {"-q", "empty1.mid", "-tempomap"}, 1, "", FORMAT1, false},
    // "-tempomap" is taken as the prefix, so format 1 is refused.
    {"prefixnamedtempomap", {"-q", "-prefix", "-tempomap", "empty1.mid"}, 1, "", FORMAT1, false},
    // Exact and case-sensitive.
    {"tempomapabbreviated", {"-tempo", "empty1.mid"}, 1, "", "invalid option -tempo\n", true},
    {"uppercasetempomap", {"-TEMPOMAP", "empty1.mid"}, 1, "", "invalid option -TEMPOMAP\n", true},
};

// splitseq's own cases: those that read an input.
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
    EXPECT_EQ(leftovers(dir, inputnames(INPUTS)), c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolCommandLine, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CliCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// A tool's reader whose reading stops early without a report: no callback says why, so the
// tool must.
template <class Tool>
class StoppingReader : public Tool {
public:
    using Tool::Tool;
    int readtrack(int /*track*/) override { return 0; }
};

int stoppedsplit(const std::string& in, const std::string&) {
    StoppingReader<TrackSplitter> splitter(in.c_str());
    return splitter.split();
}

template <class Tool>
int stoppedmerging(const std::string& in, const std::string& out) {
    StoppingReader<Tool> tool(in.c_str(), out.c_str());
    return tool.convert();
}

struct StopCase {
    const char* name;
    int (*run)(const std::string& in, const std::string& out);
    std::vector<uint8_t> input;
    const char* position;         // where the message says reading stopped
    std::vector<uint8_t> output;  // what out.mid holds, completed all the same; empty: no file
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// The header of a format-2 file with one track, after count pad bytes.
std::vector<uint8_t> padded(size_t count) {
    std::vector<uint8_t> file(count, 0x00);
    std::vector<uint8_t> header = hexbytes("4D 54 68 64 00 00 00 06  00 02 00 01 00 60");
    file.insert(file.end(), header.begin(), header.end());
    return file;
}

const StopCase STOPS[] = {
    // The position just after the header, in upper-case hexadecimal of at least four
    // digits. No track has started, so no file is written.
    {"splitseq", stoppedsplit, padded(0), "000E", {}},
    {"splitseqfivedigits", stoppedsplit, padded(0x10000), "1000E", {}},
    // The merger starts its run from position 0 and has read no event yet.
    {"mergeseq", stoppedmerging<ToolMerger>,
     smffile(1, 96, {"00 90 3C 64  60 3C 00  00 FF 2F 00", "00 FF 2F 00"}), "0000",
     smffile(0, 96, {"00 FF 2F 00"})},
    // One track is read as the plain reader reads it: the header has been read, no event.
    {"chanseq", stoppedmerging<ChannelSorter>,
     smffile(0, 96, {"00 90 3C 64  60 3C 00  00 FF 2F 00"}), "000E",
     smffile(1, 96, {"00 FF 2F 00"})},
    // The tracks are read one after the other: the header has been read, no track.
    {"editseq", stoppedmerging<Editor>, smffile(1, 96, {"00 90 3C 64  60 3C 00  00 FF 2F 00"}),
     "000E", mthd(1, 0)},
};

// The tool's globals restored whatever happens.
class ToolRun : public testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        savedin_ = inputname;
        savedquiet_ = quiet;
    }
    void TearDown() override {
        inputname = savedin_;
        quiet = savedquiet_;
    }

private:
    const char* savedin_ = nullptr;
    int savedquiet_ = 0;
};

TEST_P(ToolRun, ReadingStoppedWithoutAReportFails) {
    const StopCase& c = GetParam();
    std::string dir = scratchdir(), in = dir + "in.mid", out = dir + "out.mid";
    writefile(in, c.input);
    inputname = in.c_str();
    quiet = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = c.run(in, out);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 1);
    std::string writing = c.output.empty() ? "" : "writing " + out + "\n";
    EXPECT_EQ(err, writing + in + ": midi read error at " + c.position + "\n");
    if (c.output.empty()) {
        EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>());
    } else {
        EXPECT_EQ(leftovers(dir, {"in.mid"}), std::set<std::string>{"out.mid"});
        EXPECT_EQ(hexstring(readfile(out)), hexstring(c.output));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolRun, testing::ValuesIn(STOPS),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
