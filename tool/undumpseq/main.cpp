// undumpseq: writes the MIDI file that a text of dumpseq holds.
#include "tool/undumpseq/undumpseq.h"

int main(int argc, char** argv) { return runtool(argc, argv, undumpcommand, runundump); }
