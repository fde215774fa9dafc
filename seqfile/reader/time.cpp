// The millisecond clock and the conversions between ticks, milliseconds and microseconds.
#include "seqfile/seqfile"

// ms * msdivisor_ + remainder grows by delta * tempo_, remainder kept below msdivisor_ and
// ms taken modulo 2^32. Both products fit in 64 bits, so one division does what stepping
// tick by tick would, at the same cost for any delta.
void SmfReader::advancemstime(uint32_t delta, uint32_t& ms, uint32_t& remainder) {
    ms = mstime_;
    remainder = msremainder_;
    if (delta == 0 || msdivisor_ == 0)
        return;
    uint64_t total = (uint64_t)delta * tempo_ + msremainder_;
    // The common sizes fit 32 bits, where the division is several times cheaper.
    if (total <= UINT32_MAX) {
        uint32_t small = (uint32_t)total;
        ms = mstime_ + small / msdivisor_;
        remainder = small % msdivisor_;
        return;
    }
    ms = (uint32_t)(mstime_ + total / msdivisor_);
    remainder = (uint32_t)(total % msdivisor_);
}

// The whole ticks between the clock and (ms, remainder) at tempo_, rounded toward the
// current position in both directions.
uint32_t SmfReader::mstimetoticks(uint32_t ms, uint32_t remainder) {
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
    return forward ? ticks_ + (uint32_t)count : ticks_ - (uint32_t)count;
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
