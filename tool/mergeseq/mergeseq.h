// The merger's reader: the tracks of a format-1 input become the one track of a format-0
// file, in the merged order of TrackMerger.
#ifndef MERGESEQ_MERGESEQ_H
#define MERGESEQ_MERGESEQ_H

#include "tool/common/salvage.h"

// The name of the merged file, "out.mid" unless -o gives one.
extern const char* outputname;
// mergeseq's usage text and its -o option.
extern const ToolCommand mergecommand;

// Every event is forwarded to the one output, the destination, with the time at which the
// merger delivers it; the overrides below are what it drops or redirects.
class ToolMerger : public SalvagingReader<> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given: the
    // same way of opening as splitseq's.
    explicit ToolMerger(const char* name, FILE* f = nullptr);
    ~ToolMerger() override;

    // Checks the input as every tool does (checkinput), merges it into outputname, which
    // header() creates, and completes it. Returns the exit status: 1 when the input could
    // not be opened, checkinput or header() refused it, the output could not be created or
    // written, reading stopped early or the input was damaged, else 0. A damaged input is
    // merged as far as it can be read, the output completed, and then each fault and what
    // was kept reported on standard error (see conclude()).
    int merge();

    // Refuses, with its message and before any output exists, an input of format 2 or with
    // a track count the merger refuses; creates the output for any other, with a header of
    // its own, format 0 with one track, and starts its one track: the input's own header is
    // not the output's.
    int header(int format, int ntracks, int division) override;
    // The one output track was started by header(), so a track's start (see
    // SalvagingReader) and end are not forwarded.
    int trackend(int track) override;
};

// Runs mergeseq on inputname, read from in unless in is null, into output, for runtool():
// opens the input, refuses what it cannot read or merge with its message, and merges.
// Returns the exit status.
int runmerger(FILE* in, const char* output);

#endif
