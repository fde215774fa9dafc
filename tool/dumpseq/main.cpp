// dumpseq: writes every byte of a MIDI file as text, one line per item.
#include "tool/dumpseq/dumpseq.h"

int main(int argc, char** argv) { return runtool(argc, argv, dumpcommand, rundump); }
