#include "seqfile/seqfile"

// Placeholders until the name tables land.
const char* notename(int) { return ""; }
const char* programname(int, int) { return ""; }
