// splitseq: splits a format-2 MIDI file into one format-0 file per track.
#include "tool/cli.h"

int main(int argc, char** argv) {
    parseargs(argc, argv);
    TrackSplitter splitter(inputname);
    return runsplitter(splitter);
}
