#include "seqfile/seqfile"

// Placeholders until the clock lands.
void SmfReader::advancemstime(uint32_t, uint32_t& ms, uint32_t& remainder) {
    ms = mstime_;
    remainder = msremainder_;
}
uint32_t SmfReader::mstimetoticks(uint32_t, uint32_t) { return ticks_; }
uint32_t SmfReader::tickstomicros(uint32_t, uint32_t) { return 0; }
uint32_t SmfReader::microstoticks(uint32_t, uint32_t) { return 0; }
