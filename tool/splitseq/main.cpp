// splitseq: splits a format-2 MIDI file into one format-0 file per track.
#include "tool/splitseq/splitseq.h"

int main(int argc, char** argv) { return runtool(argc, argv, splitcommand, runsplit); }
