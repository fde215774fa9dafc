// The CSV form of midicsv(5), read as csvmidi reads it.
#include "tool/undumpseq/undumpseq.h"

void readcsv(TextLines& lines, SmfBuilder& b) { readseqtext(lines, b); }
