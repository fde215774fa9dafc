// The merger's reader: the tracks of a format-1 input become the one track of a format-0
// file, in the merged order of TrackMerger.
#ifndef MERGESEQ_MERGESEQ_H
#define MERGESEQ_MERGESEQ_H

#include "tool/common/cli.h"

// The name of the merged file, "out.mid" unless -o gives one.
extern const char* outputname;
// mergeseq's usage text and its -o option.
extern const ToolCommand mergecommand;

// Every event is forwarded to the one output, the destination, with the time at which the
// merger delivers it; the overrides below are what it drops or redirects.
class ToolMerger : public ToolReader<TrackMerger> {
public:
    // f is the input, already opened and its header checked; the merger does not close it.
    ToolMerger(const char* name, FILE* f);
    ~ToolMerger() override;

    // Creates outputname, merges into it and completes it. Returns the exit status: 1 when
    // the output could not be created or written or reading stopped early, else 0. Faults
    // that the reader reports end the program from inside error().
    int merge();

    // merge() writes the output's header, format 0 with one track, before run(): the
    // input's own header is not the output's.
    int header(int format, int ntracks, int division) override;
    // The merger announces every track before the first event; the one output track was
    // started by merge(), so a track's start and end are not forwarded. trackstart() adds
    // the track's length to the bytes that the share shown counts.
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
    // Forwarded, and where the share merged is looked at.
    int deltatime(uint32_t ticks) override;
    // The tracks' own ends are left out: the writer ends the one track at the latest time
    // of any track, with the delta that remained after the last event written.
    int endoftrack() override;
    // Channel prefix and port events would apply to the events of other tracks in one
    // merged track, so they are left out, with a warning when the input used a channel
    // prefix or named more than one port.
    int channelprefix(int channel) override;
    int port(int port) override;
    // Only the single-track input, read by the plain reader, reports here before the end;
    // 100 is left to merge(), which shows it once on success.
    int progress(int percent) override;

private:
    // The share of all track bytes that the merger has read, below 100, shown when it
    // changed.
    void showmerged();

    int64_t tracksbytes_;  // the chunk lengths of all tracks added up
    uint32_t untilshow_;   // distinct times left until showmerged() looks again
    int16_t shown_;        // the percentage shown last, -1 none
    int16_t firstport_;    // the first port named, -1 none
    uint8_t portwarned_;
    uint8_t prefixwarned_;
};

// Checks the opened input named inputname as splitseq checks its own (checkinput), then
// reads its header as the merger's constructor will read it, but reports a fault as the
// tool does: the constructor would report it through the default error(), before any
// subclass of the merger exists, and would say nothing of a track count it cannot merge.
// Returns 1 after the message when in cannot be merged, else 0.
int checkheader(FILE* in);

// Runs mergeseq on inputname after the command line: opens the input, refuses what it
// cannot read or merge with its message, and merges. Returns the exit status.
int runmerger();

#endif
