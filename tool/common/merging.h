// The body of a tool that reads its input through TrackMerger into one output (mergeseq,
// chanseq): the refusal of what the merger cannot merge, the output started by header(),
// the run of one input from its check to the report of its faults (convert()), and the
// function that runtool() calls for each input.
#ifndef SEQTOOL_MERGING_H
#define SEQTOOL_MERGING_H

#include <cstdio>

#include "tool/common/salvage.h"

// For a tool's header(): 1 after the message on standard error when the input is of format
// 2 or has no tracks, which the merger refuses, else 0.
int refusemerged(int format, int ntracks);

// A tool's reader over TrackMerger that writes one output, outname, created by the tool's
// header() through startoutput(). The output's tracks are the tool's own, so an input
// track's start (see SalvagingReader) and end are not forwarded.
template <bool DIRECT = SMFDIRECT>
class MergingTool : public SalvagingReader<DIRECT> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given, as the
    // other tools do. outname is kept, not copied.
    MergingTool(const char* name, const char* outname, FILE* f)
        : SalvagingReader<DIRECT>(name, f, 0), outname_(outname) {}

    // Checks the input as every tool does (inputok()), reads it into outname and completes
    // the output. Returns the exit status: 1 when the input could not be opened, inputok()
    // or header() refused it, the output could not be created or written, reading stopped
    // early or the input was damaged, else 0. A damaged input is read as far as it can be,
    // the output completed, and then each fault and what was kept reported on standard
    // error (see conclude()).
    int convert() {
        if (!this->inputok())
            return 1;
        int ok = this->run();
        bool output = this->getdest() != nullptr;
        // After a fault too, so that the output is complete before the fault is reported.
        int ended = endtracks();
        int written = this->closeoutput();
        return this->conclude(ok, output, ended && written);
    }

    int trackend(int track) override { return TrackMerger::trackend(track); }

protected:
    // Creates outname as the destination, with a header of format, one track (the writer
    // counts the tracks it started when it closes) and division, and starts its first
    // track: the writer, or null after the message.
    SmfWriter* startoutput(int format, int division) {
        SmfWriter* out = createoutput(this->getfile(), outname_);
        if (out == nullptr)
            return nullptr;
        this->setdest(out);
        out->header(format, 1, division);
        out->trackstart();
        return out;
    }

    // Ends the output's tracks once the input is read, before the output is closed: 1, or
    // 0 when any of it failed (each is reported). By default nothing: the writer's close()
    // ends the open track with the delta that waited after its last event, so that the
    // track lasts until the latest time of any input track.
    virtual int endtracks() { return 1; }

private:
    const char* outname_;
};

// The ToolRun of a tool whose reader is Tool, a MergingTool: Tool on inputname, read from
// in unless in is null, into output, with its decoder bound, since the tools' callbacks keep
// the contract of a callback inside a run. Returns the exit status.
template <class Tool>
int runmerging(FILE* in, const char* output) {
    SmfBound<Tool> tool(inputname, output, in);
    return tool.convert();
}

#endif
