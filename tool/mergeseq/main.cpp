// mergeseq: merges the tracks of a format-1 MIDI file into one format-0 file.
#include "tool/mergeseq/mergeseq.h"

int main(int argc, char** argv) {
    return runtool(argc, argv, mergecommand, runmerging<ToolMerger>);
}
