// Damaged inputs through the built tool, one row each: what the two console streams hold,
// the exit status, and every file the run leaves beside the input, byte for byte. The
// tool runs with -q in a scratch folder, so standard error holds no progress display.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "splitfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }
// The same run as hex text, for an expected output: byte, two hex digits, count times.
std::string hexrun(const char* byte, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += std::string(byte) + " ";
    return text;
}

const Bytes FIRST = hex(R"(
    00 90 3C 64         // note on
    60 80 3C 40         // note off
    00 FF 2F 00
)");
// What the tool makes of FIRST.
const Bytes FIRSTOUT = splitout(R"(
    00 90 3C 64
    60 80 3C 40
    00 FF 2F 00
)");

// Notes on two channels stop the channel scan before whatever follows, so the track has
// started (its output exists) when the damage is met.
const char* const SCANSTOP = "00 90 3C 64  00 91 3C 64";

// The output of a track that held SCANSTOP and then a fault after a delta of 0x20, or
// after a delta that could not be read, or with the fault as its first event.
const Bytes SCANSTOPOUT = splitout(R"(
    00 90 3C 64
    00 91 3C 64
    20 FF 2F 00         // the delta read before the fault
)");
const Bytes SCANSTOPNODELTAOUT = splitout(R"(
    00 90 3C 64
    00 91 3C 64
    00 FF 2F 00
)");

struct Output {
    std::string name;
    Bytes bytes;
};

struct DamagedCase {
    std::string name;
    Bytes input;
    std::string out;  // standard output, exactly
    std::string err;  // standard error, exactly
    int status;
    std::vector<Output> outputs;  // every file besides the input, none other
    std::string inputname = "in.mid";
    std::string prefix = "o";
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const std::string EOFERROR = "// error: unexpected end of file\n";
const std::string TWOWRITING = "writing o1.mid\nwriting o2.mid\n";

// Track 1 is sound, track 2 holds SCANSTOP and then the damaged bytes; the chunk length
// counts four bytes the input does not hold.
DamagedCase truncated(const std::string& name, const char* damage,
                      const Bytes& out2 = SCANSTOPOUT) {
    Bytes body = concat({hex(SCANSTOP), hex(damage)});
    return {name, concat({mthd(2, 2), mtrk(FIRST), mtrk(body, 4)}), EOFERROR, TWOWRITING,
            1,    {{"o1.mid", FIRSTOUT}, {"o2.mid", out2}}};
}

// Track 2 starts with a command the reader refuses; nothing after it is read.
DamagedCase badcommand(const std::string& command) {
    std::string body = "00 " + command + " 00 FF 2F 00";
    std::string name = "unexpectedcommand" + command;
    for (char& ch : name)
        ch = (char)tolower((unsigned char)ch);
    return {name,
            concat({mthd(2, 2), mtrk(FIRST), mtrk(hex(body.c_str()))}),
            "// error: unexpected command byte " + command + "\n",
            TWOWRITING,
            1,
            {{"o1.mid", FIRSTOUT}, {"o2.mid", EMPTYOUT}}};
}

std::vector<DamagedCase> cases() {
    std::vector<DamagedCase> c;
    const Bytes tag = hex("4D 54 68 64");

    c.push_back({"nomthdatall",
                 concat({hex("4D 54 72 6B 00 00 00 04"), hex("00 FF 2F 00")}),
                 "// error: missing midi header MThd\n",
                 "",
                 1,
                 {}});
    c.push_back({"mthdattheend", concat({hex("00 01 02 03"), tag}), EOFERROR, "", 1, {}});
    // A longer header is read for its six bytes and skipped to its end.
    c.push_back({"headerlength7",
                 concat({hex("4D 54 68 64 00 00 00 07 00 02 00 01 00 60 00"), mtrk(FIRST)}),
                 "",
                 "writing o1.mid\n",
                 0,
                 {{"o1.mid", FIRSTOUT}}});
    c.push_back({"format3",
                 concat({hex("4D 54 68 64 00 00 00 06 00 03 00 01 00 60"), mtrk(FIRST)}),
                 "// error: invalid midi version\n",
                 "",
                 1,
                 {}});
    c.push_back({"formatffff",
                 concat({hex("4D 54 68 64 00 00 00 06 FF FF 00 01 00 60"), mtrk(FIRST)}),
                 "// error: invalid midi version\n",
                 "",
                 1,
                 {}});
    // A count of 0: no track is read and the run succeeds with no output.
    c.push_back({"zerotracks", concat({mthd(2, 0), mtrk(FIRST)}), "", "", 0, {}});
    // Counts from 32768 are as many tracks: those present are split, and the first one
    // missing fails as in any short file.
    c.push_back({"tracks32768",
                 concat({mthd(2, 0x8000), mtrk(FIRST)}),
                 EOFERROR,
                 "writing o1.mid\n",
                 1,
                 {{"o1.mid", FIRSTOUT}}});
    c.push_back({"tracks65535",
                 concat({mthd(2, 0xFFFF), mtrk(FIRST), mtrk(FIRST)}),
                 EOFERROR,
                 TWOWRITING,
                 1,
                 {{"o1.mid", FIRSTOUT}, {"o2.mid", FIRSTOUT}}});
    // The other chunk is skipped; then the input ends where the second track should be.
    c.push_back({"tracks32769thenotherchunk",
                 concat({mthd(2, 0x8001), mtrk(FIRST), hex("4D 54 78 78 00 00 00 00")}),
                 EOFERROR,
                 "writing o1.mid\nwarning: unknown chunk MTxx skipped\n",
                 1,
                 {{"o1.mid", FIRSTOUT}}});

    Bytes mtrx = mtrk(FIRST);
    mtrx[3] = 'x';
    c.push_back({"tagotherthanmtrk",
                 concat({mthd(2, 2), mtrk(FIRST), mtrx}),
                 EOFERROR,
                 "writing o1.mid\nwarning: unknown chunk MTrx skipped\n",
                 1,
                 {{"o1.mid", FIRSTOUT}}});
    // The track runs to the end of the input, where the next delta time is missing.
    c.push_back({"chunklengthffffffff",
                 concat({mthd(2, 1), mtrk(FIRST, 0xFFFFFFFF - (uint32_t)FIRST.size())}),
                 EOFERROR,
                 "writing o1.mid\n",
                 1,
                 {{"o1.mid", FIRSTOUT}}});

    c.push_back(truncated("cutinnoteon", "20 90 3C"));
    c.push_back(truncated("cutinnoteoff", "20 80 3C"));
    c.push_back(truncated("cutinkeypressure", "20 A0 3C"));
    c.push_back(truncated("cutincontrol", "20 B0 07"));
    c.push_back(truncated("cutinprogram", "20 C0"));
    c.push_back(truncated("cutinchannelpressure", "20 D0"));
    c.push_back(truncated("cutinpitchbend", "20 E0 00"));
    c.push_back(truncated("cutinrunningstatus", "20 3C"));
    c.push_back(truncated("cutinsongposition", "20 F2 00"));
    c.push_back(truncated("cutinsongselect", "20 F3"));
    c.push_back(truncated("cutbeforemetatype", "20 FF"));
    c.push_back(truncated("cutinmetalength", "20 FF 01 85"));
    c.push_back(truncated("cutinmetadata", "20 FF 01 05 61 62"));
    c.push_back(truncated("cutintempo", "20 FF 51 03 07 A1"));
    c.push_back(truncated("cutintimesignature", "20 FF 58 04 04 02"));
    c.push_back(truncated("cutindeltatime", "81", SCANSTOPNODELTAOUT));
    // The look-ahead for a pitch-bend sensitivity finds too few bytes: controller 101 is
    // written on its own, and the control change after it is cut short.
    c.push_back(truncated("cutafterregisteredparameter", "20 B0 65 00  00 B0", splitout(R"(
        00 90 3C 64
        00 91 3C 64
        20 B0 65 00
        00 FF 2F 00
    )")));
    // No F7 before the input ends.
    // The count inside the track frames it; its bytes run past the input.
    c.push_back(truncated("cutinsysex", "20 F0 05 7E 7F"));

    c.push_back({"databytewithoutrunningstatus",
                 concat({mthd(2, 2), mtrk(FIRST), mtrk(hex("00 40 7F  00 FF 2F 00"))}),
                 "// error: illegal midi command 40\n",
                 TWOWRITING,
                 1,
                 {{"o1.mid", FIRSTOUT}, {"o2.mid", EMPTYOUT}}});
    for (const char* command : {"F1", "F4", "F5", "F9", "FD"})
        c.push_back(badcommand(command));
    // An escape whose count runs past the track.
    c.push_back({"unexpectedcommandf7",
                 concat({mthd(2, 2), mtrk(FIRST), mtrk(hex("00 F7 7F 00 FF 2F 00"))}),
                 "// error: unexpected command byte F7\n",
                 TWOWRITING,
                 1,
                 {{"o1.mid", FIRSTOUT}, {"o2.mid", EMPTYOUT}}});

    // The track holds no F7 at all: the search ends at the chunk's end.
    c.push_back({"sysexwithoutf7",
                 concat({mthd(2, 2), mtrk(FIRST),
                         mtrk(hex("00 F0 7F 7E 7F 09 01  00 90 3C 64  00 FF 2F 00"))}),
                 "// error: end of sysex not found or sysex too large\n",
                 TWOWRITING,
                 1,
                 {{"o1.mid", FIRSTOUT}, {"o2.mid", EMPTYOUT}}});
    // A two-byte length prefix of 1023 (87 7F), 1022 data bytes and F7: 1025 bytes after
    // F0, one more than the window holds, copied whole.
    c.push_back(
        {"sysex1025bytes",
         concat({mthd(2, 2), mtrk(FIRST),
                 mtrk(concat({hex("00 F0 87 7F"), repeat(0x00, 1022), hex("F7 00 FF 2F 00")}))}),
         "",
         TWOWRITING,
         0,
         {{"o1.mid", FIRSTOUT},
          {"o2.mid", splitout("00 F0 87 7F " + hexrun("00", 1022) + "F7  00 FF 2F 00")}}});
    // One byte less fits the window and is copied whole.
    c.push_back(
        {"sysex1024bytes",
         concat({mthd(2, 2), mtrk(FIRST),
                 mtrk(concat({hex("00 F0 87 7E"), repeat(0x00, 1021), hex("F7 00 FF 2F 00")}))}),
         "",
         TWOWRITING,
         0,
         {{"o1.mid", FIRSTOUT},
          {"o2.mid", splitout("00 F0 87 7E " + hexrun("00", 1021) + "F7  00 FF 2F 00")}}});
    // 40000 text bytes (82 B8 40), copied whole.
    c.push_back({"meta40000bytes",
                 concat({mthd(2, 1), mtrk(concat({hex("08 FF 01 82 B8 40"), repeat(0x61, 40000),
                                                  hex("10 90 3C 64  00 FF 2F 00")}))}),
                 "",
                 "writing o1.mid\n",
                 0,
                 {{"o1.mid", splitout("08 FF 01 82 B8 40 " + hexrun("61", 40000) +
                                      "10 90 3C 64  00 FF 2F 00")}}});

    // The largest delta a file can hold, before an event and before the end of track, in
    // both tracks: each draws the reader's warning and the writer's.
    const Bytes maxdelta = hex("FF FF FF 7F 90 3C 64  FF FF FF 7F FF 2F 00");
    const Bytes maxdeltaout = splitout(R"(
        FF FF FF 7F 90 3C 64
        FF FF FF 7F FF 2F 00
    )");
    const std::string twowarnings =
        "warning: Unrealistic large pause found\n"
        "midi write warning: generating unrealistic large pause\n";
    c.push_back({"maximaldeltasineverytrack",
                 concat({mthd(2, 2), mtrk(maxdelta), mtrk(maxdelta)}),
                 "",
                 "writing o1.mid\n" + twowarnings + twowarnings + "writing o2.mid\n" + twowarnings +
                     twowarnings,
                 0,
                 {{"o1.mid", maxdeltaout}, {"o2.mid", maxdeltaout}}});
    // A dropped key signature between two of them: the pause is more than four bytes of
    // delta can say, and the writer clips it.
    c.push_back({"droppedeventbetweenmaximaldeltas",
                 concat({mthd(2, 1), mtrk(hex(R"(
                     FF FF FF 7F FF 59 02 00 00    // key signature, dropped
                     FF FF FF 7F 90 3C 64
                     00 FF 2F 00)"))}),
                 "",
                 "writing o1.mid\n" + twowarnings + twowarnings +
                     "midi write warning: delta time too large, clipped\n",
                 0,
                 {{"o1.mid", splitout(R"(
                     FF FF FF 7F 90 3C 64
                     00 FF 2F 00
                 )")}}});

    DamagedCase same{"inputisfirstoutput",
                     concat({mthd(2, 1), mtrk(FIRST)}),
                     "",
                     "o1.mid: output file is the input file\n",
                     1,
                     {}};
    same.inputname = "o1.mid";
    c.push_back(same);
    DamagedCase nofolder{"prefixfoldermissing",
                         concat({mthd(2, 1), mtrk(FIRST)}),
                         "",
                         std::string("nodir/o1.mid: ") + strerror(ENOENT) + "\n",
                         1,
                         {}};
    nofolder.prefix = "nodir/o";
    c.push_back(nofolder);
    return c;
}

class Damaged : public testing::TestWithParam<DamagedCase> {};

// The files in the scratch folder, the input and runprogram's own captures left out.
std::vector<std::string> leftfiles(const std::string& dir, const std::string& input) {
    std::vector<std::string> names;
    for (const std::string& name : listfolder(dir))
        if (name != input && name[0] != '.')
            names.push_back(name);
    return names;
}

TEST_P(Damaged, EndsAsDocumented) {
    const DamagedCase& c = GetParam();
    std::string dir = scratchpath("");
    writefile(dir + c.inputname, c.input);

    ProgramRun r = runprogram(SPLITSEQ_PATH, {"-q", "-prefix", c.prefix, c.inputname}, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(readfile(dir + c.inputname) == c.input) << "the input was changed";

    std::vector<std::string> want;
    for (const Output& o : c.outputs)
        want.push_back(o.name);
    EXPECT_EQ(leftfiles(dir, c.inputname), want);
    for (const Output& o : c.outputs)
        EXPECT_EQ(hexstring(readfile(dir + o.name)), hexstring(o.bytes)) << o.name;
}

INSTANTIATE_TEST_SUITE_P(Tool, Damaged, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return info.param.name;
                         });

}  // namespace
