#include "tool/mergeseq/mergeseq.h"

#include <cstdio>
#include <cstdlib>

const char* outputname = "out.mid";
static const char* outputdir = nullptr;
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n"
    "-d DIR\twrites each merged sequence to DIR under its input's name\n",
    "-o",
    &outputname,
    nullptr,
    nullptr,
    &outputdir};

ToolMerger::ToolMerger(const char* name, FILE* f) : SalvagingReader<>(name, f, 0) {}

ToolMerger::~ToolMerger() {}

int ToolMerger::merge() {
    if (!inputok())
        return 1;
    int ok = run();
    bool output = getdest() != nullptr;
    // The writer ends the one track with the delta that remained after the last event
    // written, so the track lasts until the latest time of any input track; after a fault
    // too, so that the output is complete before the fault is reported.
    int written = closeoutput();
    return conclude(ok, output, written);
}

int ToolMerger::header(int format, int ntracks, int division) {
    if (refusemerged(format, ntracks, "mergeseq merges"))
        return 0;
    SmfWriter* out = createoutput(getfile(), outputname);
    if (out == nullptr)
        return 0;
    setdest(out);
    out->header(0, 1, division);
    out->trackstart();
    return 1;
}

int ToolMerger::trackend(int track) { return TrackMerger::trackend(track); }

int runmerger(FILE* in, const char* output) {
    outputname = output;
    ToolMerger merger(inputname, in);
    return merger.merge();
}
