#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <string>
#include <utility>
#include <vector>

#include "seqfile/seqfile"
#include "support/support.h"

// The recorder over a merger, with the clock on every event line and the position on
// every error, which a fault in one track reports in the middle of the merge. Progress is
// always shown: the merged delivery reports it once per PROGRESSSTRIDE distinct times.
class MergeRecorder : public Recorder<TrackMerger> {
public:
    explicit MergeRecorder(const char* name, FILE* f = nullptr, uint8_t load = 0)
        : Recorder<TrackMerger>(name, f, load) {
        showtime = true;
        showprogress = true;
        showerrorpos = true;
    }
};

struct MergeCase {
    const char* name;
    std::vector<uint8_t> file;
    std::string log;
    int result;
    int32_t eventpos = -1;      // checked when not -1
    std::string outcomes = "";  // checked when not empty: outcomes() after the run
};

// Every track's outcome, "; " between them: "whole", "faulted" or "missing", each with its
// fault when it has one: " at POS, tick TICK: TEXT".
std::string outcomes(const TrackMerger& m) {
    std::string text;
    for (int t = 1; m.getoutcome(t) != nullptr; t++) {
        const TrackMerger::TrackOutcome& o = *m.getoutcome(t);
        text += t > 1 ? "; " : "";
        text += o.state == TrackMerger::TRACKWHOLE     ? "whole"
                : o.state == TrackMerger::TRACKFAULTED ? "faulted"
                                                       : "missing";
        if (o.state == TrackMerger::TRACKFAULTED || o.text[0] != 0)
            text +=
                " at " + std::to_string(o.pos) + ", tick " + std::to_string(o.tick) + ": " + o.text;
    }
    return text;
}
static void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class Merge : public testing::TestWithParam<MergeCase> {};

// The same log from the file and from memory: the merger seeks before every event, and a
// seek outside the window refills it either way.
TEST_P(Merge, Log) {
    const MergeCase& c = GetParam();
    std::string path = scratchpath("input.mid");
    writefile(path, c.file);
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load ? "loaded" : "from the file");
        MergeRecorder merger(path.c_str(), nullptr, load);
        int result = merger.run();
        EXPECT_EQ(merger.log, c.log);
        EXPECT_EQ(result, c.result);
        if (c.eventpos >= 0) {
            EXPECT_EQ(merger.geteventpos(), c.eventpos);
        }
        if (!c.outcomes.empty()) {
            EXPECT_EQ(outcomes(merger), c.outcomes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, Merge,
    testing::Values(
        MergeCase{"interleaved", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60   // format 1, 2 tracks, 96 per quarter
            4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
            00 90 3C 40                                  // @0  note on 60
            60 80 3C 40                                  // @96 note off 60
            00 FF 2F 00                                  // @96 end of track
            4D 54 72 6B 00 00 00 08                      // MTrk, 8 bytes
            30 90 3E 40                                  // @48 note on 62
            00 FF 2F 00                                  // @48 end of track
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 12 0\ntrackend 1\ntrackstart 2 8 0\ntrackend 2\n"
                  // The two first deltas are read: 2 of the 20 track bytes.
                  "progress 10\n"
                  "deltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "deltatime 48 @0 0 2\nnoteon 0 62 64 @48 250 2\nendoftrack @48 250 2\n"
                  "deltatime 48 @48 250 1\nnoteoff 0 60 64 @96 500 1\nendoftrack @96 500 1\n"
                  // The last event delivered ends track 1, not the input: every track has
                  // been read all the same.
                  "progress 100\nendoffile\n",
                  1, -1, "whole; whole"},
        MergeCase{"equaltimes", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
            0A 90 3C 40                                  // @10 note on 60
            00 90 3E 40                                  // @10 note on 62
            00 FF 2F 00                                  // @10 end of track
            4D 54 72 6B 00 00 00 0B                      // MTrk, 11 bytes
            00 C1 05                                     // @0  program 5 on channel 1
            0A 91 40 40                                  // @10 note on 64
            00 FF 2F 00                                  // @10 end of track
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 12 0\ntrackend 1\ntrackstart 2 11 1\ntrackend 2\n"
                  "progress 8\ndeltatime 0 @0 0 2\nprogram 1 5 @0 0 2\n"
                  // One delta for the time; then all of track 1, then track 2.
                  "deltatime 10 @0 0 1\nnoteon 0 60 64 @10 52 1\nnoteon 0 62 64 @10 52 1\n"
                  "endoftrack @10 52 1\nnoteon 1 64 64 @10 52 2\nendoftrack @10 52 2\n"
                  "progress 100\nendoffile\n",
                  1},
        MergeCase{"runningstatus", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0F                      // MTrk, 15 bytes
            00 90 3C 40                                  // @0  note on 60
            14 3E 40                                     // @20 note on 62, running status
            14 80 3C 00                                  // @40 note off 60
            00 FF 2F 00
            4D 54 72 6B 00 00 00 0B                      // MTrk, 11 bytes
            0A 91 48 50                                  // @10 note on 72, channel 1
            14 49 50                                     // @30 note on 73, running status
            00 FF 2F 00
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 15 0\ntrackend 1\ntrackstart 2 11 1\ntrackend 2\n"
                  "progress 7\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "deltatime 10 @0 0 2\nnoteon 1 72 80 @10 52 2\n"
                  "deltatime 10 @10 52 1\nnoteon 0 62 64 @20 104 1\n"
                  "deltatime 10 @20 104 2\nnoteon 1 73 80 @30 156 2\nendoftrack @30 156 2\n"
                  "deltatime 10 @30 156 1\nnoteoff 0 60 0 @40 208 1\nendoftrack @40 208 1\n"
                  "progress 100\nendoffile\n",
                  1},
        MergeCase{"zerolength", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 03 00 60   // 3 tracks
            4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
            00 FF 2F 00
            4D 54 72 6B 00 00 00 00                      // MTrk, empty
            4D 54 72 6B 00 00 00 08                      // MTrk, 8 bytes
            05 90 3C 40                                  // @5 note on 60
            00 FF 2F 00
        )"),
                  "header 1 3 96\n"
                  "trackstart 1 4 -1\ntrackend 1\ntrackstart 2 0 -1\ntrackend 2\n"
                  "trackstart 3 8 0\ntrackend 3\n"
                  "progress 16\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\n"
                  "deltatime 5 @0 0 3\nnoteon 0 60 64 @5 26 3\nendoftrack @5 26 3\n"
                  "progress 100\nendoffile\n",
                  1},
        MergeCase{"allempty", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 00
            4D 54 72 6B 00 00 00 00
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 0 -1\ntrackend 1\ntrackstart 2 0 -1\ntrackend 2\n"
                  "progress 100\nendoffile\n",
                  1},
        MergeCase{"trailingbytes", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 04
            00 FF 2F 00
            4D 54 72 6B 00 00 00 04
            10 FF 2F 00                                  // @16 the last event delivered
            00 00                                        // not part of any chunk
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 4 -1\ntrackend 1\ntrackstart 2 4 -1\ntrackend 2\n"
                  "progress 25\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\n"
                  "deltatime 16 @0 0 2\nendoftrack @16 83 2\n"
                  // The bytes after the last chunk are no track's.
                  "progress 100\nendoffile\n",
                  1},
        // One track is read as the plain reader reads it, with its progress reports of the
        // input read.
        MergeCase{"onetrack", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
            4D 54 72 6B 00 00 00 0C
            00 90 3C 40                                  // at byte 22 of 34: 64%
            60 80 3C 40                                  // at 26: 76%
            00 FF 2F 00                                  // at 30: 88%
        )"),
                  "header 0 1 96\ntrackstart 1 12 0\n"
                  "progress 64\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "progress 76\ndeltatime 96 @0 0 1\nnoteoff 0 60 64 @96 500 1\n"
                  "progress 88\ndeltatime 0 @96 500 1\nendoftrack @96 500 1\n"
                  "trackend 1\nprogress 100\nendoffile\n",
                  1, -1, "whole"},
        // And with its order: trackend() after the events, a deltatime() for each event,
        // also at a time already reached.
        MergeCase{"onetrackequaltimes", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 01 00 60   // format 1, 1 track
            4D 54 72 6B 00 00 00 0C
            00 90 3C 40                                  // @0 note on 60
            00 90 3E 40                                  // @0 note on 62
            00 FF 2F 00
        )"),
                  "header 1 1 96\ntrackstart 1 12 0\n"
                  "progress 64\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "progress 76\ndeltatime 0 @0 0 1\nnoteon 0 62 64 @0 0 1\n"
                  "progress 88\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\n"
                  "trackend 1\nprogress 100\nendoffile\n",
                  1},
        // One track cut inside a text: the reader's one report, no text after it, and the
        // track ends.
        MergeCase{"onetrackcut", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 00 00 01 00 60
            4D 54 72 6B 00 00 00 0A                      // 10 bytes announced, 9 there
            00 90 3C 40                                  // at byte 22 of 31: 70%
            00 FF 01 05 41                               // at 26: 83%; the text at 27
        )"),
                  "header 0 1 96\ntrackstart 1 10 0\n"
                  "progress 70\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "progress 83\ndeltatime 0 @0 0 1\nerror unexpected end of file @27\n"
                  "trackend 1\n",
                  0, 27, "faulted at 27, tick 0: unexpected end of file"},
        // A tempo in one track times the deltas of every track after it.
        MergeCase{"tempo", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0B
            00 FF 51 03 03 D0 90                         // @0 tempo 250000
            00 FF 2F 00
            4D 54 72 6B 00 00 00 08
            60 90 3C 40                                  // @96: 250 ms at the new tempo
            00 FF 2F 00
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 11 -1\ntrackend 1\ntrackstart 2 8 0\ntrackend 2\n"
                  "progress 10\ndeltatime 0 @0 0 1\ntempo 250000 @0 0 1\nendoftrack @0 0 1\n"
                  "deltatime 96 @0 0 2\nnoteon 0 60 64 @96 250 2\nendoftrack @96 250 2\n"
                  "progress 100\nendoffile\n",
                  1},
        // Once while scanning (track 2's first delta), once while delivering (track 1's
        // second); both events come at their time.
        MergeCase{"largepause", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0F
            00 90 3C 40                                  // @0
            88 80 80 00 80 3C 40                         // @16777216
            00 FF 2F 00
            4D 54 72 6B 00 00 00 0B
            88 80 80 00 90 3E 40                         // @16777216
            00 FF 2F 00
        )"),
                  "header 1 2 96\n"
                  "trackstart 1 15 0\ntrackend 1\ntrackstart 2 11 0\ntrackend 2\n"
                  "warning Unrealistic large pause found\n"
                  // The scan has read 1 + 4 delta bytes of 26.
                  "progress 19\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "warning Unrealistic large pause found\n"
                  "deltatime 16777216 @0 0 1\nnoteoff 0 60 64 @16777216 87381333 1\n"
                  "endoftrack @16777216 87381333 1\nnoteon 0 62 64 @16777216 87381333 2\n"
                  "endoftrack @16777216 87381333 2\n"
                  "progress 100\nendoffile\n",
                  1},
        // Track 1's events lie on both sides of a window's length.
        MergeCase{"farapart",
                  concat({hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 03 F9                      // MTrk, 1017 bytes
            00 FF 7F 87 68                               // @0 1000 bytes of meta data
        )"),
                          std::vector<uint8_t>(1000, 0x55), hexbytes(R"(
            00 90 3C 40                                  // @0
            60 80 3C 40                                  // @96
            00 FF 2F 00
            4D 54 72 6B 00 00 00 08
            30 90 3E 40                                  // @48
            00 FF 2F 00
        )")}),
                  "header 1 2 96\n"
                  "trackstart 1 1017 -1\ntrackend 1\ntrackstart 2 8 0\ntrackend 2\n"
                  "progress 0\ndeltatime 0 @0 0 1\nmetaevent 127 1000 " +
                      hexstring(std::vector<uint8_t>(1000, 0x55)) +
                      " @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                      "deltatime 48 @0 0 2\nnoteon 0 62 64 @48 250 2\nendoftrack @48 250 2\n"
                      "deltatime 48 @48 250 1\nnoteoff 0 60 64 @96 500 1\nendoftrack @96 500 1\n"
                      "progress 100\nendoffile\n",
                  1},
        // A damaged track gives the events before its fault, which error() reports where
        // the merge reaches it; the other tracks go on. A cut that the channel scan does not
        // reach (two channels end it) shows only in the delivery. Cut inside track 1 of 3:
        // the tracks after a chunk that runs past the input cannot be there, and are not
        // looked for.
        MergeCase{"cutfirst", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 03 00 60   // 3 tracks
            4D 54 72 6B 00 00 00 14                      // MTrk, 20 bytes announced
            00 90 3C 40                                  // @0 note on 60, channel 0
            00 91 3C 40                                  // @0 channel 1: the scan ends
            30 80 3C 40                                  // @48 note off 60
            60 90                                        // @144, at 35: the input ends
        )"),
                  "header 1 3 96\ntrackstart 1 20 -2\ntrackend 1\n"
                  // The first delta is read: 1 of the 20 track bytes.
                  "progress 5\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nnoteon 1 60 64 @0 0 1\n"
                  "deltatime 48 @0 0 1\nnoteoff 0 60 64 @48 250 1\n"
                  "deltatime 96 @48 250 1\nerror unexpected end of file @35\n",
                  0, 35, "faulted at 35, tick 144: unexpected end of file; missing; missing"},
        // Cut inside track 2 of 3: track 1's events after the fault's time still come.
        MergeCase{"cutmiddle", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 03 00 60
            4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
            00 90 3C 40                                  // @0
            60 80 3C 40                                  // @96
            00 FF 2F 00                                  // @96, at 31
            4D 54 72 6B 00 00 00 14                      // MTrk, 20 bytes announced
            00 91 40 40                                  // @0 channel 1
            00 92 40 40                                  // @0 channel 2
            30 81 40 40                                  // @48
            00 90 3E                                     // @48, at 55: one data byte of two
        )"),
                  "header 1 3 96\ntrackstart 1 12 0\ntrackend 1\ntrackstart 2 20 -2\ntrackend 2\n"
                  // 2 of 32 track bytes.
                  "progress 6\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "noteon 1 64 64 @0 0 2\nnoteon 2 64 64 @0 0 2\n"
                  "deltatime 48 @0 0 2\nnoteoff 1 64 64 @48 250 2\n"
                  "error unexpected end of file @55\n"
                  "deltatime 48 @48 250 1\nnoteoff 0 60 64 @96 500 1\nendoftrack @96 500 1\n",
                  0, 31, "whole; faulted at 55, tick 48: unexpected end of file; missing"},
        // Cut inside the last track, after its end of track, in the next delta: once, at the
        // last event read.
        MergeCase{"truncatedlast", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 08
            00 90 3C 40
            00 FF 2F 00
            4D 54 72 6B 00 00 00 10                      // MTrk, 16 bytes announced
            00 90 3E 40                                  // and 8 there
            00 FF 2F 00                                  // at 43
        )"),
                  "header 1 2 96\ntrackstart 1 8 0\ntrackend 1\ntrackstart 2 16 0\ntrackend 2\n"
                  "progress 8\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nendoftrack @0 0 1\n"
                  "noteon 0 62 64 @0 0 2\nendoftrack @0 0 2\n"
                  "error unexpected end of file @43\n",
                  0, 43, "whole; faulted at 43, tick 0: unexpected end of file"},
        MergeCase{"lengthpastanyend", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 08
            00 90 3C 40
            00 FF 2F 00
            4D 54 72 6B FF FF FF FF                      // a length that wraps a 32-bit end
            00 90 3E 40
            00 FF 2F 00                                  // at 43
        )"),
                  "header 1 2 96\ntrackstart 1 8 0\ntrackend 1\n"
                  "trackstart 2 4294967295 0\ntrackend 2\n"
                  // Track 2 counts as long as it says, which its end clips.
                  "progress 50\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nendoftrack @0 0 1\n"
                  "noteon 0 62 64 @0 0 2\nendoftrack @0 0 2\n"
                  "error unexpected end of file @43\n",
                  0, 43, "whole; faulted at 43, tick 0: unexpected end of file"},
        // The channel scan meets the cut and says nothing; the delivery reports it at the
        // event.
        MergeCase{"cutinsideevent", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 08
            00 90 3C 40
            00 FF 2F 00
            4D 54 72 6B 00 00 00 08                      // at 30
            00 90 3E                                     // at 39 the input ends inside it
        )"),
                  "header 1 2 96\ntrackstart 1 8 0\ntrackend 1\ntrackstart 2 8 -1\ntrackend 2\n"
                  "progress 12\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nendoftrack @0 0 1\n"
                  "error unexpected end of file @39\n",
                  0, 39, "whole; faulted at 39, tick 0: unexpected end of file"},
        // The chunk ends inside a meta event whose data would run past the end of the
        // input; notes on two channels keep the scan from reaching it. The event is not
        // delivered after its report, and the track ends there; track 2 goes on.
        MergeCase{"metapasttheinput", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0C
            00 90 3C 40
            00 91 3C 40
            00 FF 01 7F                                  // at 31 text of 127 bytes
            4D 54 72 6B 00 00 00 04
            00 FF 2F 00                                  // at 43
        )"),
                  "header 1 2 96\ntrackstart 1 12 -2\ntrackend 1\ntrackstart 2 4 -1\ntrackend 2\n"
                  "progress 12\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nnoteon 1 60 64 @0 0 1\n"
                  "error unexpected end of file @31\nendoftrack @0 0 2\n",
                  0, 43, "faulted at 31, tick 0: unexpected end of file; whole"},
        // The input ends inside the delta time after the last event of the last chunk.
        MergeCase{"deltapasttheinput", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 04
            00 FF 2F 00
            4D 54 72 6B 00 00 00 09
            00 90 3C 40
            00 91 3C 40                                  // at 39
            81                                           // and nothing after it
        )"),
                  "header 1 2 96\ntrackstart 1 4 -1\ntrackend 1\ntrackstart 2 9 -2\ntrackend 2\n"
                  "progress 15\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\n"
                  "noteon 0 60 64 @0 0 2\nnoteon 1 60 64 @0 0 2\n"
                  "error unexpected end of file @39\n",
                  0, 39, "whole; faulted at 39, tick 0: unexpected end of file"},
        // The input ends after track 1 of 2: the failed look for track 2 ends nothing of
        // track 1.
        MergeCase{"endafterchunk", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0C
            00 90 3C 40                                  // @0
            00 91 3C 40                                  // @0
            00 FF 2F 00                                  // @0, at 31; track 2 at 34
        )"),
                  "header 1 2 96\ntrackstart 1 12 -2\ntrackend 1\n"
                  "error unexpected end of file @34\n"
                  "progress 8\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\nnoteon 1 60 64 @0 0 1\n"
                  "endoftrack @0 0 1\n",
                  0, 31, "whole; missing at 34, tick 0: unexpected end of file"},
        // An event that cannot be decoded ends its track, inside the input; the tracks
        // before and after it go on, at later times too.
        MergeCase{"undecodable", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 03 00 60
            4D 54 72 6B 00 00 00 08
            60 90 3C 40                                  // @96
            00 FF 2F 00
            4D 54 72 6B 00 00 00 0E
            00 91 40 40                                  // @0
            30 F4                                        // @48, at 43: no such command
            00 81 40 40                                  // never read
            00 FF 2F 00
            4D 54 72 6B 00 00 00 0C
            18 92 30 40                                  // @24
            48 82 30 40                                  // @96
            00 FF 2F 00                                  // at 69
        )"),
                  "header 1 3 96\ntrackstart 1 8 0\ntrackend 1\ntrackstart 2 14 1\ntrackend 2\n"
                  "trackstart 3 12 2\ntrackend 3\n"
                  // 3 of 34 track bytes.
                  "progress 8\ndeltatime 0 @0 0 2\nnoteon 1 64 64 @0 0 2\n"
                  "deltatime 24 @0 0 3\nnoteon 2 48 64 @24 125 3\n"
                  "deltatime 24 @24 125 2\nerror unexpected command byte F4 @43\n"
                  "deltatime 48 @48 250 1\nnoteon 0 60 64 @96 500 1\nendoftrack @96 500 1\n"
                  "noteoff 2 48 64 @96 500 3\nendoftrack @96 500 3\n",
                  0, 69, "whole; faulted at 43, tick 48: unexpected command byte F4; whole"},
        // Two damaged tracks, each reported at its own time: track 1's bad command at 96,
        // then track 2's cut at 432, whose delta was there and whose event is not.
        MergeCase{"twodamaged", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60
            4D 54 72 6B 00 00 00 0A
            00 90 3C 40                                  // @0
            60 F1                                        // @96, at 27
            00 FF 2F 00                                  // never read
            4D 54 72 6B 00 00 00 10                      // MTrk, 16 bytes announced
            00 91 40 40                                  // @0
            00 92 40 40                                  // @0
            30 81 40 40                                  // @48
            83 00                                        // @432, and no event at 54
        )"),
                  "header 1 2 96\ntrackstart 1 10 0\ntrackend 1\ntrackstart 2 16 -2\ntrackend 2\n"
                  // 2 of 26 track bytes.
                  "progress 7\ndeltatime 0 @0 0 1\nnoteon 0 60 64 @0 0 1\n"
                  "noteon 1 64 64 @0 0 2\nnoteon 2 64 64 @0 0 2\n"
                  "deltatime 48 @0 0 2\nnoteoff 1 64 64 @48 250 2\n"
                  "deltatime 48 @48 250 1\nerror unexpected command byte F1 @27\n"
                  "deltatime 336 @96 500 2\nerror unexpected end of file @54\n",
                  0, 54,
                  "faulted at 27, tick 96: unexpected command byte F1; "
                  "faulted at 54, tick 432: unexpected end of file"},
        // The one count the merger does not handle: the header, then the refusal, at the
        // position where the run began.
        MergeCase{"notracks", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 00 00 60"),
                  "header 1 0 96\nerror no tracks to merge @0\n", 0, 0},
        // Any other is taken, the largest too; the first chunk is then looked for and the
        // input ends there.
        MergeCase{"256tracks", hexbytes("4D 54 68 64 00 00 00 06  00 01 01 00 00 60"),
                  "header 1 256 96\nerror unexpected end of file @14\n", 0, 14},
        MergeCase{"65535tracks", hexbytes("4D 54 68 64 00 00 00 06  00 01 FF FF 00 60"),
                  "header 1 65535 96\nerror unexpected end of file @14\n", 0, 14},
        // A bad header reaches the subclass's error(), as the plain reader's does.
        MergeCase{"nomthd", hexbytes("4D 54 68 78 00 00 00 06 00 01 00 02 00 60"),
                  "error missing midi header MThd @0\n", 0, 0},
        // Seven bytes declared, six there: the chunk runs past the input.
        MergeCase{"length7", hexbytes("4D 54 68 64 00 00 00 07 00 01 00 02 00 60"),
                  "error illegal midi header @0\n", 0, 0},
        MergeCase{"format3", hexbytes("4D 54 68 64 00 00 00 06 00 03 00 02 00 60"),
                  "error invalid midi version @0\n", 0, 0},
        // A track that is not there is reported where it was looked for, before the first
        // event; the tracks before it are merged.
        MergeCase{"missingtrack", hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 01 00 02 00 60   // 2 tracks announced
            4D 54 72 6B 00 00 00 04
            00 FF 2F 00                                  // and only one there, to 26
        )"),
                  "header 1 2 96\ntrackstart 1 4 -1\ntrackend 1\n"
                  "error unexpected end of file @26\n"
                  "progress 25\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\n",
                  0, 23, "whole; missing at 26, tick 0: unexpected end of file"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(MergeOptions, FlagsApplyToTheDeliveryAndSurviveTheScan) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 0C
        00 90 3C 40                                  // @0
        10 B0 07 64                                  // @16 volume
        00 FF 2F 00
        4D 54 72 6B 00 00 00 08
        08 90 3E 40                                  // @8
        00 FF 2F 00
    )");
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    MergeRecorder merger(path.c_str());
    merger.setflags(SmfReader::RAWNOTES | SmfReader::NOCONTROLSPLIT);
    EXPECT_EQ(merger.run(), 1);
    const std::string log =
        "header 1 2 96\n"
        "trackstart 1 12 0\ntrackend 1\ntrackstart 2 8 0\ntrackend 2\n"
        "progress 10\ndeltatime 0 @0 0 1\nrawevent 144 2 3C 40 @0 0 1\n"
        "deltatime 8 @0 0 2\nrawevent 144 2 3E 40 @8 41 2\nendoftrack @8 41 2\n"
        "deltatime 8 @8 41 1\ncontrol 0 7 100 @16 83 1\nendoftrack @16 83 1\n"
        "progress 100\nendoffile\n";
    EXPECT_EQ(merger.log, log);
    EXPECT_EQ(merger.getflags(), SmfReader::RAWNOTES | SmfReader::NOCONTROLSPLIT);

    // Every run starts over: the header again, the scan, the clock from 0, the progress.
    merger.log.clear();
    EXPECT_EQ(merger.run(), 1);
    EXPECT_EQ(merger.log, log);
}

// Track 2 cannot be found; track 1 is merged under the owner's bits all the same.
TEST(MergeOptions, FailedScanLeavesTheFlagsAsSet) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 04
        00 FF 2F 00
        4D 54 72 00 00 00 00 04                      // not MTrk, and no chunk to skip
        00 FF 2F 00
    )");
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    MergeRecorder merger(path.c_str());
    merger.setflags(SmfReader::PLAINMETA);
    EXPECT_EQ(merger.run(), 0);
    EXPECT_EQ(merger.log,
              "header 1 2 96\ntrackstart 1 4 -1\ntrackend 1\nerror missing midi track MTrk @26\n"
              "progress 25\ndeltatime 0 @0 0 1\nmetaevent 47 0 null @0 0 1\n");
    EXPECT_EQ(merger.getflags(), SmfReader::PLAINMETA);
}

// The constructor reads nothing, so nothing is printed then; what the header holds reaches
// the subclass in run().
TEST(MergeConstruction, NothingIsReadBeforeRun) {
    std::string path = scratchpath("input.mid");
    writefile(path, hexbytes("4D 54 68 78 00 00 00 06 00 01 00 02 00 60"));  // no MThd
    testing::internal::CaptureStderr();
    MergeRecorder merger(path.c_str());
    EXPECT_EQ(merger.log, "");
    EXPECT_EQ(merger.getntracks(), 0);
    EXPECT_EQ(merger.run(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(merger.log, "error missing midi header MThd @0\n");
}

// A 0 from header() refuses the input: nothing after it is read, with one track as with
// several.
class RefusingRecorder : public MergeRecorder {
public:
    using MergeRecorder::MergeRecorder;
    int header(int format, int ntracks, int division) override {
        MergeRecorder::header(format, ntracks, division);
        return 0;
    }
};

TEST(MergeConstruction, HeaderRefusalEndsTheRun) {
    for (int tracks = 1; tracks <= 2; tracks++) {
        SCOPED_TRACE(tracks);
        std::string path = scratchpath("input.mid");
        std::vector<uint8_t> file = smf(1, {hexbytes("00 FF 2F 00"), hexbytes("00 FF 2F 00")});
        file[11] = (uint8_t)tracks;
        writefile(path, file);
        RefusingRecorder merger(path.c_str());
        EXPECT_EQ(merger.run(), 0);
        EXPECT_EQ(merger.log, "header 1 " + std::to_string(tracks) + " 96\n");
    }
}

// 300 tracks: merged as any count is, in time order with the lower track first at equal
// times past index 255 too, from the file as from memory; refused once setmaxtracks() lowers
// the limit below the count. Track i plays note i % 128 on channel i / 128 at tick i * 7 % 5.
TEST(MergeConstruction, ManyTracksMergeUnlessTheLimitIsLowered) {
    const int count = 300;
    std::vector<uint8_t> file = mthd(1, count);
    std::vector<std::pair<int, int>> order;  // time, track
    for (int i = 0; i < count; i++) {
        file = concat({file, mtrk({(uint8_t)(i * 7 % 5), (uint8_t)(0x90 | i / 128),
                                   (uint8_t)(i % 128), 0x40, 0x00, 0xFF, 0x2F, 0x00})});
        order.push_back({i * 7 % 5, i});
    }
    std::sort(order.begin(), order.end());
    std::string want;
    for (const auto& [time, i] : order)
        want += "noteon " + std::to_string(i / 128) + " " + std::to_string(i % 128) + " 64\n";
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load ? "loaded" : "from the file");
        MergeRecorder refused(path.c_str(), nullptr, load);
        refused.setmaxtracks(count - 1);
        EXPECT_EQ(refused.run(), 0);
        EXPECT_EQ(refused.log, "header 1 300 96\nerror too many tracks to merge @0\n");
        MergeRecorder merger(path.c_str(), nullptr, load);
        merger.showtime = false;
        EXPECT_EQ(merger.run(), 1);
        std::string notes;
        for (size_t at = merger.log.find("noteon "); at != std::string::npos;
             at = merger.log.find("noteon ", at + 1))
            notes += merger.log.substr(at, merger.log.find('\n', at) + 1 - at);
        EXPECT_EQ(notes, want);
    }
    MergeRecorder merger(path.c_str());
    EXPECT_DEATH(merger.setmaxtracks(65536), "count >= 1 && count <= 65535");
}

// 255 tracks are taken; the memory for them is released and taken again by the next run.
TEST(MergeConstruction, FreedTracksAreTakenAgainByTheNextRun) {
    std::string path = scratchpath("input.mid");
    writefile(path, hexbytes("4D 54 68 64 00 00 00 06  00 01 00 FF 00 60"));  // 255 tracks
    MergeRecorder merger(path.c_str());
    const std::string log = "header 1 255 96\nerror unexpected end of file @14\n";
    EXPECT_EQ(merger.run(), 0);
    EXPECT_EQ(merger.log, log);
    EXPECT_EQ(merger.getntracks(), 255);
    merger.freetracks();
    merger.log.clear();
    EXPECT_EQ(merger.run(), 0);
    EXPECT_EQ(merger.log, log);
    merger.freetracks();
    merger.freetracks();  // twice is harmless
}

// Each run sizes its tracks by its own read of the header: a header that says more the
// second time gets all its tracks merged.
TEST(MergeConstruction, EachRunReadsTheHeaderAgain) {
    std::string path = scratchpath("input.mid");
    writefile(path, hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60   // 2 tracks announced
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00 00 04  00 FF 2F 00
        4D 54 72 6B 00 00 00 08  10 90 3C 40  00 FF 2F 00   // and a third there
    )"));
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    {
        MergeRecorder merger(path.c_str(), f);
        EXPECT_EQ(merger.run(), 1);
        EXPECT_EQ(merger.log,
                  "header 1 2 96\ntrackstart 1 4 -1\ntrackend 1\ntrackstart 2 4 -1\ntrackend 2\n"
                  "progress 25\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\nendoftrack @0 0 2\n"
                  "progress 100\nendoffile\n");
        const uint8_t more[2] = {0x00, 0x03};
        ASSERT_EQ(fseek(f, 10, SEEK_SET), 0);
        ASSERT_EQ(fwrite(more, 1, 2, f), 2u);
        ASSERT_EQ(fflush(f), 0);
        merger.log.clear();
        EXPECT_EQ(merger.run(), 1);
        EXPECT_EQ(merger.log,
                  "header 1 3 96\ntrackstart 1 4 -1\ntrackend 1\ntrackstart 2 4 -1\ntrackend 2\n"
                  "trackstart 3 8 0\ntrackend 3\n"
                  "progress 18\ndeltatime 0 @0 0 1\nendoftrack @0 0 1\nendoftrack @0 0 2\n"
                  "deltatime 16 @0 0 3\nnoteon 0 60 64 @16 83 3\nendoftrack @16 83 3\n"
                  "progress 100\nendoffile\n");
        EXPECT_EQ(merger.getntracks(), 3);
    }
    fclose(f);
}

// The share of the track bytes read is looked at with the first time and then with every
// PROGRESSSTRIDE-th distinct time, before its deltatime(). Track 1 has an event at each
// tick from 0 to 600, of 4 bytes at tick 0 and 3 after it (1808 bytes with its end);
// track 2 only ends, at tick 0 (4 bytes). At tick 256 the events up to tick 255 and the
// next delta are read, 4 + 255 * 3 + 1 of track 1 and all of track 2: 774 of 1812; at tick
// 512, 4 + 511 * 3 + 1 + 4 = 1542.
// The time of every event of the merge: track and tick.
class TimeMerger : public TrackMerger {
public:
    using TrackMerger::TrackMerger;
    std::vector<std::pair<int, uint64_t>> events;
    uint32_t largestdelta = 0;
    int deltatime(uint32_t ticks) override {
        largestdelta = ticks > largestdelta ? ticks : largestdelta;
        return 1;
    }
    int timingclock() override { return add(); }
    int songstop() override { return add(); }

private:
    int add() {
        events.emplace_back(curtrack_, getticks());
        return 1;
    }
};

// Tracks longer than 2^32 ticks merge at their true times: track 2's last event, one tick
// before track 1's, comes first, and no delivered delta passes four bytes.
TEST(MergeTime, PastTwoToTheThirtyTwo) {
    const uint64_t step = 0x0FFFFFFF;
    std::string one, two;
    for (int i = 0; i < 17; i++)
        one += "FF FF FF 7F F8 ";  // a timing clock every 0x0FFFFFFF ticks
    for (int i = 0; i < 16; i++)
        two += "FF FF FF 7F F8 ";
    two += "FF FF FF 7E FC ";  // a song stop at 17 steps less one tick
    std::string path = scratchpath("input.mid");
    writefile(path, smf(1, {hexbytes(one.c_str()), hexbytes(two.c_str())}));
    TimeMerger merger(path.c_str());
    EXPECT_EQ(merger.run(), 1);
    ASSERT_EQ(merger.events.size(), 34u);
    for (size_t i = 1; i < merger.events.size(); i++)
        EXPECT_LE(merger.events[i - 1].second, merger.events[i].second) << i;
    EXPECT_EQ(merger.events[32], std::make_pair(2, 17 * step - 1));
    EXPECT_EQ(merger.events[33], std::make_pair(1, 17 * step));
    EXPECT_EQ(merger.largestdelta, step);
    EXPECT_EQ(merger.getoutcome(1)->state, TrackMerger::TRACKWHOLE);
    EXPECT_EQ(merger.getoutcome(2)->state, TrackMerger::TRACKWHOLE);
}

// Times far past 2^40 ticks, where the merge order's keys are taken down to the merge's
// time (twice here), keep the order: every 500th step track 2's clock comes a tick before
// track 1's, at the others both share the time and track 1 goes first; track 3, finished at
// tick 5, stays behind them all.
TEST(MergeTime, OrderKeptAcrossTheKeysRebase) {
    const uint64_t step = 0x0FFFFFFE;
    const int steps = 8300;
    ASSERT_GT(steps * step, (uint64_t)1 << 41);
    std::string one, two;
    std::vector<std::pair<int, uint64_t>> expected = {{3, 5}};
    for (int k = 1; k <= steps; k++) {
        one += "FF FF FF 7E F8 ";
        bool early = k % 500 == 0;
        bool back = k % 500 == 1 && k > 1;
        two += early ? "FF FF FF 7D F8 " : back ? "FF FF FF 7F F8 " : "FF FF FF 7E F8 ";
        if (early)
            expected.emplace_back(2, k * step - 1);
        expected.emplace_back(1, k * step);
        if (!early)
            expected.emplace_back(2, k * step);
    }
    std::string path = scratchpath("input.mid");
    writefile(path, smf(1, {hexbytes(one.c_str()), hexbytes(two.c_str()), hexbytes("05 F8")}));
    TimeMerger merger(path.c_str());
    EXPECT_EQ(merger.run(), 1);
    ASSERT_EQ(merger.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(merger.events[i], expected[i]) << i;
}

TEST(MergeProgress, EveryStrideOfDistinctTimes) {
    ASSERT_EQ(TrackMerger::PROGRESSSTRIDE, 256);
    std::vector<uint8_t> track1 = hexbytes("00 90 3C 40");
    for (int k = 0; k < 600; k++)
        track1 = concat({track1, hexbytes("01 3C 40")});
    track1 = concat({track1, hexbytes("00 FF 2F 00")});
    std::string path = scratchpath("input.mid");
    writefile(path, smf(1, {track1, hexbytes("00 FF 2F 00")}));
    for (uint8_t load = 0; load <= 1; load++) {
        SCOPED_TRACE(load ? "loaded" : "from the file");
        MergeRecorder merger(path.c_str(), nullptr, load);
        EXPECT_EQ(merger.run(), 1);
        std::string progress;
        size_t at = 0;
        while ((at = merger.log.find("progress ", at)) != std::string::npos) {
            size_t end = merger.log.find('\n', at) + 1;
            progress += merger.log.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(progress, "progress 0\nprogress 42\nprogress 85\nprogress 100\n");
        EXPECT_NE(merger.log.find("\nprogress 42\ndeltatime 1 @255 "), std::string::npos);
        EXPECT_NE(merger.log.find("\nprogress 85\ndeltatime 1 @511 "), std::string::npos);
    }
}

// With two tracks or more the window is refilled from a block of the input per track, not
// by the reader. A text event at the start of track 1 grows by one byte per step, which
// moves the events after it, a meta event of 1000 bytes among them, across the end of the
// track's block one split at a time, while every event alternates with one of track 2. The
// log must be the one from memory, where the reader's own refills serve the window. With
// 2048 tracks, the others empty, the blocks are half as long, and the input still fits the
// whole-input load.
TEST(MergeBlocks, EventsAcrossTheBlockEdgeAsFromMemory) {
    for (int tracks : {2, 2048}) {
        SCOPED_TRACE(tracks);
        std::vector<uint8_t> track2;
        for (int k = 0; k < 40; k++) {
            track2.push_back(0x01);
            if (k == 0)
                track2.push_back(0x91);
            track2.push_back((uint8_t)(0x40 + k % 8));
            track2.push_back(0x50);
        }
        track2 = concat({track2, hexbytes("00 FF 2F 00")});
        const int block = TrackMerger::blocksize(tracks);
        ASSERT_EQ(block, tracks == 2 ? TrackMerger::MERGEBLOCK : TrackMerger::MERGEBLOCK / 2);
        for (int pad = block - 60; pad <= block + 40; pad++) {
            SCOPED_TRACE(pad);
            std::vector<uint8_t> track1 = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7),
                                           (uint8_t)(pad & 0x7F)};
            track1.insert(track1.end(), (size_t)pad, 'a');
            for (int k = 0; k < 30; k++) {
                track1.push_back(0x01);
                if (k == 0)
                    track1.push_back(0x90);
                track1.push_back((uint8_t)(0x3C + k % 8));
                track1.push_back(0x40);
                if (k == 10) {
                    track1 = concat({track1, hexbytes("00 FF 7F 87 68")});  // 1000 bytes
                    track1.insert(track1.end(), 1000, (uint8_t)k);
                }
                if (k == 20) {
                    // An escape of 3000 bytes (97 36, 2998): longer than the window, so it
                    // crosses refills of it.
                    track1 = concat({track1, hexbytes("00 F7 97 36")});
                    track1.insert(track1.end(), 2998, (uint8_t)k);
                }
            }
            track1 = concat({track1, hexbytes("01 90 3C 00  00 FF 2F 00")});
            std::vector<uint8_t> file = concat({mthd(1, tracks), mtrk(track1), mtrk(track2)});
            for (int t = 3; t <= tracks; t++) {
                const uint8_t empty[] = {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
                file.insert(file.end(), empty, empty + sizeof empty);
            }
            ASSERT_LE(file.size(), (size_t)ByteSource::MAXLOAD);
            std::string path = scratchpath("input.mid");
            writefile(path, file);
            MergeRecorder fromfile(path.c_str());
            MergeRecorder loaded(path.c_str(), nullptr, 1);
            EXPECT_EQ(fromfile.run(), 1);
            EXPECT_EQ(loaded.run(), 1);
            EXPECT_EQ(fromfile.log, loaded.log);
            // The long event is delivered whole, at its time, from track 1.
            std::string meta =
                "metaevent 127 1000 " + datatext(1000, std::vector<uint8_t>(1000, 10).data());
            EXPECT_NE(fromfile.log.find(meta + " @11 "), std::string::npos);
            EXPECT_NE(fromfile.log.find("rawevent 247 3000 overlong @21 "), std::string::npos);
        }
    }
}
