// How the tool's tests run it: in the test's scratch folder, on inputs that the support
// builds (format2() and the others in support/bytes.h); and the frame of what it writes.
#ifndef SEQFILE_TESTS_TOOL_SPLITFILES_H
#define SEQFILE_TESTS_TOOL_SPLITFILES_H

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/support.h"

// The scratch folder the tool runs in, so that the default names land there.
inline std::string scratchdir() { return scratchpath(""); }

// The names in dir besides the captured outputs of runprogram() and the inputs.
inline std::set<std::string> leftovers(const std::string& dir,
                                       const std::set<std::string>& inputs) {
    std::vector<std::string> all = listfolder(dir);
    std::set<std::string> names(all.begin(), all.end());
    for (const char* known : {".stdout", ".stderr"})
        names.erase(known);
    for (const std::string& in : inputs)
        names.erase(in);
    return names;
}

// One run of a tool from its command line, for the tables of cli_test.cpp.
struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
    bool usage;                        // the usage text follows err
    std::set<std::string> files = {};  // what the run leaves besides the inputs
};
inline void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// The names of a table of inputs, each with a name field.
template <class Inputs>
std::set<std::string> inputnames(const Inputs& inputs) {
    std::set<std::string> names;
    for (const auto& in : inputs)
        names.insert(in.name);
    return names;
}

inline ProgramRun split(const std::vector<std::string>& args) {
    return runprogram(SPLITSEQ_PATH, args, scratchdir());
}

// The file splitseq writes for one track: the header of a format-0 file with one track at
// division ticks per quarter, a track chunk, the tool's own tempo of 500000 at delta 0, and
// then events, hex text as the track holds it after that tempo, its end of track included.
// Only the chunk length is counted here.
inline std::vector<uint8_t> splitout(const std::string& events, int division = 96) {
    return concat(
        {mthd(0, 1, division), mtrk(concat({hexbytes("00 FF 51 03 07 A1 20"), hex(events)}))});
}

// A text event at delta 0 of pad bytes, 128 to 16383, as hex text: a sweep lets it grow by
// one byte per step to move what follows it across the window's edge.
inline std::string padtext(int pad) {
    std::string text = "00 FF 01 " + hexstring({(uint8_t)(0x80 | pad >> 7), (uint8_t)(pad & 0x7F)});
    for (int i = 0; i < pad; i++)
        text += " 61";
    return text + "\n";
}

// Channel messages of every kind around a tempo and a time signature, for a sweep across the
// window's edge behind padtext(): the tempo map's runs of channel messages.
const std::string WINDOWRUNS =
    "00 90 3C 64  10 3E 64  10 3C 00   // notes, by running status, 0 to 32\n"
    "10 C0 05  10 B0 07 64             // program at 48, volume at 64\n"
    "00 FF 51 03 0F 42 40              // 1000000 at 64\n"
    "10 B0 0A 40  81 00 90 40 64       // at 80 and 208\n"
    "00 D0 20  10 E0 00 40             // pressure at 208, bend at 224\n"
    "00 FF 58 04 03 02 18 08           // 3/4 at 224\n"
    "20 80 40 00  81 80 00 90 41 64    // at 256 and 16640\n"
    "00 FF 51 03 07 A1 20              // 500000 at 16640\n"
    "00 FF 2F 00\n";

// TMPDIR set to dir for an in-process run while it lives, then as it was.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::string& dir) {
        const char* old = getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    bool had_;
    std::string old_;
};

// The output of a track that holds only its end of track at delta 0.
const std::vector<uint8_t> EMPTYOUT = splitout("00 FF 2F 00");

// The track-name events that begin chanseq's channel tracks: "Channel 1", "Channel 2", ...
#define NAME1 "00 FF 03 09 43 68 61 6E 6E 65 6C 20 31"
#define NAME2 "00 FF 03 09 43 68 61 6E 6E 65 6C 20 32"
#define NAME3 "00 FF 03 09 43 68 61 6E 6E 65 6C 20 33"
#define NAME16 "00 FF 03 0A 43 68 61 6E 6E 65 6C 20 31 36"

#endif
