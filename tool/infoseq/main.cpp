// infoseq: the facts of MIDI files, as text or JSON Lines, with fingerprints of how they play.
#include "tool/infoseq/infoseq.h"

int main(int argc, char** argv) { return runinfoseq(argc, argv); }
