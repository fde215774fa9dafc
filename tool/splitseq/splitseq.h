// The splitter's reader: each track of a format-2 input becomes a format-0 file.
#ifndef SPLITSEQ_SPLITSEQ_H
#define SPLITSEQ_SPLITSEQ_H

#include "tool/common/reader.h"

// The prefix of the output names, "out" unless -prefix gives one.
extern const char* outprefix;
// Set by -tempomap: a format-1 input is split too, with the tempo map of every track copied
// into every track (TempoSplitter).
extern int tempomap;
// splitseq's usage text and its -prefix, -d and -tempomap options.
extern const ToolCommand splitcommand;

// Each track's events go to a file of its own, the destination from the track's
// trackstart() to its trackend(), which TrackSplitter opens and closes itself.
class TrackSplitter : public ToolReader<SmfReader> {
public:
    // Opens name itself, so that a refill that goes on where the last one ended needs no
    // seek (a caller's stream always gets one).
    explicit TrackSplitter(const char* name);

    // Checks the input as every tool does (inputok()), splits it and completes the file of
    // a track that reading left open. Returns the exit status: 1 when the input could not
    // be opened, checkinput refused it, reading stopped early or an output file could not
    // be written, else 0. Faults that the reader reports end the program from inside
    // error().
    int split();

    // Refuses any format but 2, with a hint at -tempomap for format 1 and at chanseq for
    // format 0; the output's header is written at each trackstart().
    int header(int format, int ntracks, int division) override;
    // Opens the track's own file as the destination, with the header of a format-0 file,
    // its one track and a tempo of 500000 in front of the track's events. The first track
    // claims the names of all (claimoutput()) before its file is created.
    int trackstart(int track, uint32_t length, int channel) override;
    // Ends the track's file and closes it, instead of forwarding the end.
    int trackend(int track) override;
    // The writer writes the end of the track itself in trackend(), with the delta that
    // remained, so every output has exactly one, at the time the track ended.
    int endoftrack() override;
    // Each output is a single-track sequence of its own: the track's key signature,
    // sequence number, SMPTE offset, channel prefix, port and reset messages are left out
    // of it.
    int keysig(int sharps, int minor) override;
    int seqnumber(int number) override;
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override;
    int channelprefix(int channel) override;
    int port(int port) override;
    int xgreset() override;
    int gmreset() override;
    int gsreset() override;
    int gsexit() override;
    // The reader's percentage of the input read, shown unless -q.
    int progress(int percent) override;
    // A fault in the input: the output keeps the events read so far and gets its
    // end-of-track event and lengths, so no malformed file is left behind; then "// error:
    // TEXT" on standard output, and the program ends with status 1. In a run of several
    // inputs (a label set) "NAME: TEXT in track N at byte POS" goes to standard error
    // instead, "NAME: TEXT" for a fault in the header, and the input's run ends.
    int error(const char* message) override;

private:
    // The output name of the current track: outprefix, the track number from 1, ".mid".
    char outname_[256];
};

// splitseq's ToolRun for runtool(): the splitter (a TempoSplitter with -tempomap) on
// inputname, which it opens itself (in is always null: splitseq takes no standard input);
// output is the prefix, or with -d the stem DIR/BASE, whose outputs are DIR/BASE_N.mid.
// split() gives the exit status.
int runsplit(FILE* in, const char* output);

#endif
