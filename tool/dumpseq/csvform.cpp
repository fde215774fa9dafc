// The CSV form of midicsv(5).
#include "tool/dumpseq/dumpseq.h"

DumpForm* newcsvform(TextOut& out) { return newtextform(out); }
