#include "seqfile/seqfile"

// Placeholder until track reading lands.
int SmfReader::readtrack(int) { return 0; }
int16_t SmfReader::scanchannel(uint32_t) { return -1; }
