// The millisecond clock and the conversions between ticks, milliseconds and microseconds.
// The clock's step itself, advance(), is inline in internal.h, so that the track loop gets
// it inline.
#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

void SmfReader::advancemstime(uint32_t delta, uint32_t& ms, uint32_t& remainder) {
    uint32_t m = mstime_;
    uint32_t r = msremainder_;
    advance(delta, tempo_, msdivisor_, m, r);
    ms = m;
    remainder = r;
}

// The whole ticks between the clock and (ms, remainder) at tempo_, rounded toward the
// current position in both directions.
uint64_t SmfReader::mstimetoticks(uint32_t ms, uint32_t remainder) {
    if (tempo_ == 0)
        return ticks_;
    bool forward = mstime_ < ms || (mstime_ == ms && msremainder_ <= remainder);
    uint32_t dms;
    uint64_t drem;
    if (forward) {
        dms = ms - mstime_;
        if (msremainder_ <= remainder) {
            drem = remainder - msremainder_;
        } else {
            drem = (uint64_t)remainder + msdivisor_ - msremainder_;
            dms--;
        }
    } else {
        dms = mstime_ - ms;
        if (msremainder_ >= remainder) {
            drem = msremainder_ - remainder;
        } else {
            drem = (uint64_t)msremainder_ + msdivisor_ - remainder;
            dms--;
        }
    }
    // drem is below msdivisor_ whenever a millisecond was borrowed, so the sum stays
    // below 2^64.
    uint64_t count = ((uint64_t)dms * msdivisor_ + drem) / tempo_;
    // A step back past the track's start stops at 0.
    if (forward)
        return ticks_ + count;
    return count > ticks_ ? 0 : ticks_ - count;
}

// The larger operand is divided first so that the product stays small.
uint32_t SmfReader::tickstomicros(uint32_t ticks, uint32_t msperbeat) {
    uint32_t units = (uint32_t)(int32_t)unitsperbeat_;
    if (units == 0)
        return 0;
    if (ticks > msperbeat)
        return msperbeat * (ticks / units);
    return ticks * (msperbeat / units);
}

// Common factors of two go first, so that the divide-first path for large times loses
// less.
uint32_t SmfReader::microstoticks(uint32_t micros, uint32_t msperbeat) {
    int32_t c = unitsperbeat_;
    if (c == 0 || msperbeat == 0)
        return 0;
    while (msperbeat % 2 == 0) {
        if (c % 2 == 0)
            c /= 2;  // exact, so the same as an arithmetic shift for negative c
        else if (micros % 2 == 0)
            micros /= 2;
        else
            break;
        msperbeat /= 2;
    }
    if (micros >= 65536)
        return micros / msperbeat * (uint32_t)c;
    return micros * (uint32_t)c / msperbeat;
}

}  // namespace seqfile
