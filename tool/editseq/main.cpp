// editseq: cuts a time range out of MIDI files and edits their tracks, channels, notes and
// tempo, in one pass.
#include "tool/editseq/editseq.h"

int main(int argc, char** argv) { return runtool(argc, argv, editcommand, runeditor); }
