#include "seqfile/seqfile"

// Placeholder until event decoding lands.
int32_t SmfReader::readevent(int32_t) { return 0; }
