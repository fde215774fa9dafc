// The merger's reader: the tracks of a format-1 input become the one track of a format-0
// file, in the merged order of TrackMerger.
#ifndef MERGESEQ_MERGESEQ_H
#define MERGESEQ_MERGESEQ_H

#include "tool/common/merging.h"

// mergeseq's command line for runtool(): its usage text, -o and -d.
extern const ToolCommand mergecommand;

// Every event is forwarded to the one output, the destination, with the time at which the
// merger delivers it; the overrides below and those of MergingTool are what it drops or
// redirects.
class ToolMerger : public MergingTool<> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given, as the
    // other tools do. outname is kept, not copied.
    ToolMerger(const char* name, const char* outname, FILE* f = nullptr);
    ~ToolMerger() override;

    // Refuses, with its message and before any output exists, an input of format 2 or with
    // a track count the merger refuses; creates the output for any other, with a header of
    // its own, format 0 with one track, and starts its one track: the input's own header is
    // not the output's.
    int header(int format, int ntracks, int division) override;
};

#endif
