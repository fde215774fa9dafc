// chanseq: puts each channel of a format-0 MIDI file on a track of its own, in a format-1 file.
#include "tool/chanseq/chanseq.h"

int main(int argc, char** argv) {
    return runtool(argc, argv, chancommand, runmerging<ChannelSorter>);
}
