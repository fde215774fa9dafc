/*
 * Describes the merging command line and, once the input's header is read, either refuses the
 * input or starts the single output track.
 */
#include "tool/mergeseq/mergeseq.h"

#include <cstdio>

static const char* outputname = "out.mid";
static const char* outputdir = nullptr;
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid | -d DIR] midi1fmt.mid...\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n"
    "-d DIR\twrites each merged sequence to DIR under its input's name\n",
    "-o",
    &outputname,
    nullptr,
    nullptr,
    &outputdir};

ToolMerger::ToolMerger(const char* name, const char* outname, FILE* f)
    : MergingTool<>(name, outname, f) {}

ToolMerger::~ToolMerger() {}

int ToolMerger::header(int format, int ntracks, int division) {
    // Must precede startoutput(), which creates the file.
    if (refusemerged(format, ntracks))
        return 0;
    // The format is 0 whatever the input's, but the division is the input's own, so ticks need no
    // rescaling.
    return startoutput(0, division) != nullptr;
}
