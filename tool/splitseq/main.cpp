// splitseq: splits a format-2 MIDI file into one format-0 file per track.
#include "tool/splitseq/tempomap.h"

int main(int argc, char** argv) {
    parseargs(argc, argv, splitcommand);
    if (tempomap) {
        TempoSplitter splitter(inputname);
        return runsplitter(splitter);
    }
    TrackSplitter splitter(inputname);
    return runsplitter(splitter);
}
