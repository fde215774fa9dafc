// Files the format allows that a reader can easily refuse or misframe: chunks of unknown type,
// longer headers, escapes, sysex packets and counts, items longer than the window, a RIFF
// wrapper. Each legal input goes through the reader, the copier, the merger and both tools;
// the refused ones are refused by each of them with the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "tool/splitfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// count copies of the hex byte text, each followed by a space.
std::string times(const char* byte, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; i++)
        s += std::string(byte) + " ";
    return s;
}

const std::string HEAD2 = "4D 54 68 64 00 00 00 06 00 02 ";  // format 2, the count follows
const std::string HEAD0 = "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 ";
const std::string TEMPO = "00 FF 51 03 07 A1 20 ";
const std::string END = "00 FF 2F 00 ";
const std::string NOTE = "00 90 3C 40 ";                       // note on 0 60 64
const std::string JUNK = "4A 75 6E 6B 00 00 00 03 01 02 03 ";  // "Junk", 3 bytes

// An MTrk chunk around events given as hex.
std::string track(const std::string& events) {
    size_t n = hex(events).size();
    char len[16];
    snprintf(len, sizeof len, "%02X %02X %02X %02X ", (unsigned)(n >> 24 & 0xFF),
             (unsigned)(n >> 16 & 0xFF), (unsigned)(n >> 8 & 0xFF), (unsigned)(n & 0xFF));
    return "4D 54 72 6B " + std::string(len) + events;
}

struct LegalCase {
    const char* name;
    std::string input;  // a format-2 file; the merge tool gets it as format 1
    std::string log;    // the reader's, which the one-track merger must give as well
    // The events each output track must hold, as the writer writes them, and those of the
    // merged track when there are several tracks.
    std::vector<std::string> tracks;
    std::string merged;
    std::string written;   // the writer's warnings, as the copier's writer records them
    std::string spliterr;  // splitseq's standard error with -q
    std::string mergeerr;  // mergeseq's
};
void PrintTo(const LegalCase& c, std::ostream* os) { *os << c.name; }

// The input with its header's format set to 1, wherever the header stands.
Bytes asformat1(Bytes bytes) {
    for (size_t i = 0; i + 9 < bytes.size(); i++) {
        if (bytes[i] == 'M' && bytes[i + 1] == 'T' && bytes[i + 2] == 'h' && bytes[i + 3] == 'd') {
            bytes[i + 9] = 1;
            break;
        }
    }
    return bytes;
}

class RecordingWriter : public SmfWriter {
public:
    explicit RecordingWriter(const std::string& path) : SmfWriter(path.c_str()) {}
    std::string warnings;
    void warning(const char* message) override { warnings += std::string(message) + "\n"; }
};

class Legal : public testing::TestWithParam<LegalCase> {};

TEST_P(Legal, ReadCopiedMergedAndSplit) {
    const LegalCase& c = GetParam();
    const Bytes input = hex(c.input);
    const size_t n = c.tracks.size();
    std::string alltracks;
    for (const std::string& t : c.tracks)
        alltracks += track(t);
    char count[8];
    snprintf(count, sizeof count, "00 %02X ", (unsigned)n);

    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        RunResult r = runall(input, 0, load);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.result, 1);
    }
    if (n == 1) {
        std::string path = scratchpath("merger.mid");
        writefile(path, input);
        Recorder<TrackMerger> merger(path.c_str());
        EXPECT_EQ(merger.run(), 1);
        EXPECT_EQ(merger.log, c.log);
    }

    // The copier writes what it reads: the header's six bytes and the tracks alone.
    std::string in = scratchpath("in.mid"), out = scratchpath("copy.mid");
    writefile(in, input);
    {
        RecordingWriter w(out);
        SmfCopier copier(in.c_str());
        copier.setdest(&w);
        // The reader's warnings, printed by its default warning().
        std::string printed;
        for (size_t at = c.log.find("warning "); at != std::string::npos;
             at = c.log.find("warning ", at + 1))
            printed += "warning: " + c.log.substr(at + 8, c.log.find('\n', at) - at - 7);
        testing::internal::CaptureStderr();
        EXPECT_EQ(copier.run(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), printed);
        EXPECT_EQ(w.close(), 1);
        EXPECT_EQ(w.warnings, c.written);
    }
    EXPECT_EQ(hexstring(readfile(out)), hexstring(hex(HEAD2 + count + "00 60 " + alltracks)));

    ProgramRun s = split({"-q", "in.mid"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, c.spliterr);
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(hexstring(readfile(scratchpath("out" + std::to_string(i + 1) + ".mid"))),
                  hexstring(hex(HEAD0 + track(TEMPO + c.tracks[i]))));
    }

    writefile(scratchpath("in1.mid"), asformat1(input));
    ProgramRun m = runprogram(MERGESEQ_PATH, {"-q", "in1.mid"}, scratchdir());
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.out, "");
    EXPECT_EQ(m.err, c.mergeerr);
    EXPECT_EQ(hexstring(readfile(scratchpath("out.mid"))),
              hexstring(hex(HEAD0 + track(n == 1 ? c.tracks[0] : c.merged))));
}

const std::string NOTELOG = "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nendoftrack\n";
const std::string ONENOTE =
    "header 2 1 96\ntrackstart 1 8 0\n" + NOTELOG + "trackend 1\nendoffile\n";
const std::string JUNKWARNING = "warning unknown chunk Junk skipped\n";
const std::string CORRECTED = "sysex length prefix corrected\n";
const std::string WSPLIT = "writing out1.mid\n";
const std::string WMERGE = "writing out.mid\n";
// The tools print a writer warning with this in front.
const std::string WRITEWARNING = "midi write warning: ";

// A one-track case whose log is the frame around events, whose events come out as out.
LegalCase onetrack(const char* name, const std::string& events, const std::string& eventlog,
                   const std::string& out, const std::string& written = "") {
    std::string chan = events.find("90 3C") != std::string::npos ? "0" : "-1";
    std::string log = "header 2 1 96\ntrackstart 1 " + std::to_string(hex(events).size()) + " " +
                      chan + "\n" + eventlog + "trackend 1\nendoffile\n";
    std::string warned = written.empty() ? "" : WRITEWARNING + written;
    return {name,
            HEAD2 + "00 01 00 60 " + track(events),
            log,
            {out},
            "",
            written,
            WSPLIT + warned,
            WMERGE + warned};
}

// 64 text bytes after a sysex with no count: what the first body byte, taken for a count
// of 67, claims lies inside the track, and none of it is F7.
const std::string TEXT64 = "00 FF 01 40 " + times("61", 64);
const std::string TEXT64LOG = "deltatime 0\ntextevent 1 64 text " + times("61", 63) + "61\n";

std::vector<LegalCase> legalcases() {
    std::vector<LegalCase> c;
    // Chunks of unknown type: skipped before and between the tracks, not looked at after.
    c.push_back({"chunkbefore",
                 HEAD2 + "00 01 00 60 " + JUNK + track(NOTE + END),
                 "header 2 1 96\n" + JUNKWARNING + "trackstart 1 8 0\n" + NOTELOG +
                     "trackend 1\nendoffile\n",
                 {NOTE + END},
                 "",
                 "",
                 "warning: unknown chunk Junk skipped\n" + WSPLIT,
                 WMERGE + "warning: unknown chunk Junk skipped\n"});
    c.push_back({"chunksbetween",
                 HEAD2 + "00 02 00 60 " + track(NOTE + END) + JUNK + "58 46 49 48 00 00 00 00 " +
                     track("00 91 3E 40 " + END),
                 "header 2 2 96\ntrackstart 1 8 0\n" + NOTELOG + "trackend 1\n" + JUNKWARNING +
                     "warning unknown chunk XFIH skipped\ntrackstart 2 8 1\ndeltatime 0\n"
                     "noteon 1 62 64\ndeltatime 0\nendoftrack\ntrackend 2\nendoffile\n",
                 {NOTE + END, "00 91 3E 40 " + END},
                 NOTE + "00 91 3E 40 " + END,
                 "",
                 WSPLIT + "warning: unknown chunk Junk skipped\n"
                          "warning: unknown chunk XFIH skipped\nwriting out2.mid\n",
                 WMERGE + "warning: unknown chunk Junk skipped\n"
                          "warning: unknown chunk XFIH skipped\n"});
    c.push_back({"chunkafter",
                 HEAD2 + "00 01 00 60 " + track(NOTE + END) + JUNK,
                 ONENOTE,
                 {NOTE + END},
                 "",
                 "",
                 WSPLIT,
                 WMERGE});
    // Headers of 8 and 10 bytes: the six known ones count, the rest is skipped.
    c.push_back({"header8",
                 "4D 54 68 64 00 00 00 08 00 02 00 01 00 60 FF FF " + track(NOTE + END),
                 ONENOTE,
                 {NOTE + END},
                 "",
                 "",
                 WSPLIT,
                 WMERGE});
    c.push_back({"header10",
                 "4D 54 68 64 00 00 00 0A 00 02 00 01 00 60 4D 54 72 6B " + track(NOTE + END),
                 ONENOTE,
                 {NOTE + END},
                 "",
                 "",
                 WSPLIT,
                 WMERGE});
    // A RIFF wrapper: RIFF, its size, RMID, a data chunk holding the file.
    c.push_back({"rmid",
                 "52 49 46 46 2A 00 00 00 52 4D 49 44 64 61 74 61 1E 00 00 00 " + HEAD2 +
                     "00 01 00 60 " + track(NOTE + END),
                 ONENOTE,
                 {NOTE + END},
                 "",
                 "",
                 WSPLIT,
                 WMERGE});

    // Escapes: copied as they stand, and the running status goes on across them.
    c.push_back(onetrack("escape", "00 F7 03 F8 FA FC " + END,
                         "deltatime 0\nrawevent 247 4 03 F8 FA FC\ndeltatime 0\nendoftrack\n",
                         "00 F7 03 F8 FA FC " + END));
    c.push_back(onetrack("escapekeepsrunningstatus", NOTE + "00 F7 01 F8 00 3E 40 " + END,
                         "deltatime 0\nnoteon 0 60 64\ndeltatime 0\nrawevent 247 2 01 F8\n"
                         "deltatime 0\nnoteon 0 62 64\ndeltatime 0\nendoftrack\n",
                         NOTE + "00 F7 01 F8 00 90 3E 40 " + END));
    // An XG reset in three packets: no reset is recognised in a packet.
    c.push_back(onetrack("threepackets",
                         "00 F0 03 43 10 4C 00 F7 03 00 00 7E 00 F7 02 00 F7 " + END,
                         "deltatime 0\nsysex 4 03 43 10 4C\ndeltatime 0\n"
                         "rawevent 247 4 03 00 00 7E\ndeltatime 0\nrawevent 247 3 02 00 F7\n"
                         "deltatime 0\nendoftrack\n",
                         "00 F0 03 43 10 4C 00 F7 03 00 00 7E 00 F7 02 00 F7 " + END));
    // A byte of 0x80 or more before the F7 inside the extent: the count stands.
    c.push_back(onetrack("packet", "00 F0 04 43 90 F7 10 " + END,
                         "deltatime 0\nsysex 5 04 43 90 F7 10\ndeltatime 0\nendoftrack\n",
                         "00 F0 04 43 90 F7 10 " + END));
    // Sysex counts: one short, none at all, one past the track.
    c.push_back(onetrack("countoneshort", "00 F0 02 43 10 F7 " + END,
                         "deltatime 0\nsysex 4 02 43 10 F7\ndeltatime 0\nendoftrack\n",
                         "00 F0 03 43 10 F7 " + END, CORRECTED));
    c.push_back(
        onetrack("nocount", "00 F0 43 10 4C F7 " + TEXT64 + END,
                 "deltatime 0\nsysex 4 43 10 4C F7\n" + TEXT64LOG + "deltatime 0\nendoftrack\n",
                 "00 F0 04 43 10 4C F7 " + TEXT64 + END, CORRECTED));
    c.push_back(onetrack("countpastthetrack", "00 F0 7F 43 F7 " + END,
                         "deltatime 0\nsysex 3 7F 43 F7\ndeltatime 0\nendoftrack\n",
                         "00 F0 03 7F 43 F7 " + END, CORRECTED));

    // Items around the window's size and far above it, delivered and copied whole.
    const std::string text1024 = "00 FF 01 88 00 " + times("61", 1024);
    c.push_back(onetrack(
        "text1024", text1024 + END,
        "deltatime 0\ntextevent 1 1024 text " + times("61", 1023) + "61\ndeltatime 0\nendoftrack\n",
        text1024 + END));
    const std::string sysex1025 = "00 F0 87 7F " + times("00", 1022) + "F7 ";
    c.push_back(onetrack("sysex1025", sysex1025 + END,
                         "deltatime 0\nsysex 1025 overlong\ndeltatime 0\nendoftrack\n",
                         sysex1025 + END));
    // 69997 (84 A2 6D) bytes after a count of three: 70000 after the F7.
    const std::string escape70000 = "00 F7 84 A2 6D " + times("55", 69997);
    c.push_back(onetrack("escape70000", escape70000 + END,
                         "deltatime 0\nrawevent 247 70000 overlong\ndeltatime 0\nendoftrack\n",
                         escape70000 + END));
    return c;
}
INSTANTIATE_TEST_SUITE_P(Files, Legal, testing::ValuesIn(legalcases()),
                         [](const testing::TestParamInfo<LegalCase>& i) { return i.param.name; });

struct RefusedCase {
    const char* name;
    std::string input;  // a format-2 file
    std::string log;    // the reader's
    int32_t eventpos;
    std::string out;  // splitseq's standard output
    std::string err;  // and its standard error with -q
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ByTheReaderAndTheTool) {
    const RefusedCase& c = GetParam();
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load);
        RunResult r = runall(hex(c.input), 0, load);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.eventpos, c.eventpos);
    }
    writefile(scratchpath("in.mid"), hex(c.input));
    ProgramRun s = split({"-q", "in.mid"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out, c.out);
    EXPECT_EQ(s.err, c.err);
}

const std::string ONEHEAD = HEAD2 + "00 01 00 60 ";  // one track; its chunk starts at 0x0E

// A track of events whose chunk claims extra bytes more, which the input lacks.
std::string cuttrack(const std::string& events, size_t extra) {
    size_t n = hex(events).size() + extra;
    char len[16];
    snprintf(len, sizeof len, "00 00 %02X %02X ", (unsigned)(n >> 8 & 0xFF), (unsigned)(n & 0xFF));
    return "4D 54 72 6B " + std::string(len) + events;
}

std::vector<RefusedCase> refusedcases() {
    const std::string f7 = "error unexpected command byte F7\n";
    const std::string eof = "error unexpected end of file\n";
    return {
        // A type with a byte outside the printable range is no chunk to skip.
        {"nonprintabletype", ONEHEAD + "4A 75 6E 01 00 00 00 00 " + track(NOTE + END),
         "header 2 1 96\nerror missing midi track MTrk\n", 0x0E,
         "// error: missing midi track MTrk\n", ""},
        // A skipped chunk whose data run past the input: the track is missing.
        {"chunkpasttheinput", ONEHEAD + "4A 75 6E 6B 00 00 10 00 01 02",
         "header 2 1 96\n" + JUNKWARNING + eof, 0x100E + 8, "// error: unexpected end of file\n",
         "warning: unknown chunk Junk skipped\n"},
        {"headerpasttheinput", "4D 54 68 64 00 00 00 08 00 02 00 01 00 60 00",
         "error illegal midi header\n", 0, "// error: illegal midi header\n", ""},
        // Escapes: a count of four bytes that does not end, one past the track, one whose
        // bytes lie in the track but past the input.
        {"escapecountincomplete", ONEHEAD + track("00 F7 81 82 83 84 00 " + END),
         "header 2 1 96\ntrackstart 1 11 -1\ndeltatime 0\n" + f7, 0x17,
         "// error: unexpected command byte F7\n", WSPLIT},
        {"escapepastthetrack", ONEHEAD + track("00 F7 05 01 02 03 04"),
         "header 2 1 96\ntrackstart 1 7 -1\ndeltatime 0\n" + f7, 0x17,
         "// error: unexpected command byte F7\n", WSPLIT},
        // The channel scan ends at the cut without a report; the event loop meets it, and
        // the split writes the track up to it.
        {"escapepasttheinput", ONEHEAD + cuttrack("00 F7 05 01 02", 3),
         "header 2 1 96\ntrackstart 1 8 -1\ndeltatime 0\n" + eof + "trackend 1\n", 0x17,
         "// error: unexpected end of file\n", WSPLIT},
        // The largest meta length in a small file: a short read, and nothing allocated.
        {"metapasttheinput", ONEHEAD + cuttrack("00 FF 01 FF FF FF 7F 61 62", 0x10),
         "header 2 1 96\ntrackstart 1 25 -1\ndeltatime 0\n" + eof +
             "textevent 1 268435455 text null\ntrackend 1\n",
         0x17, "// error: unexpected end of file\n", WSPLIT},
    };
}
INSTANTIATE_TEST_SUITE_P(Files, Refused, testing::ValuesIn(refusedcases()),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

// The reader's own buffer for items above the window: none for a length the input cannot
// hold, and one of the largest item's size after two of them.
class BufferReader : public Recorder<> {
public:
    explicit BufferReader(const char* name) : Recorder<>(name) {}
    int32_t getlongsize() const { return longsize_; }
    bool hasbuffer() const { return longdata_ != nullptr; }
};

TEST(LongItems, BufferOnlyForBytesInTheInput) {
    std::string path = scratchpath("in.mid");
    writefile(path, hex(ONEHEAD + track("00 FF 01 FF FF FF 7F " + times("61", 1000))));
    BufferReader r(path.c_str());
    EXPECT_EQ(r.run(), 0);
    EXPECT_FALSE(r.hasbuffer());
    EXPECT_EQ(r.getlongsize(), 0);

    writefile(path, hex(ONEHEAD +
                        track("00 FF 01 88 01 " + times("61", 1025) + "00 FF 7F 8F 50 " +
                              times("62", 2000) + "00 FF 01 88 02 " + times("63", 1026) + END)));
    BufferReader two(path.c_str());
    EXPECT_EQ(two.run(), 1);
    EXPECT_EQ(two.getlongsize(), 2000);
}

}  // namespace
