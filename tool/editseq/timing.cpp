#include "tool/editseq/timing.h"

TickLength::TickLength(int16_t division) {
    if (division > 0) {
        divisor = (uint64_t)division;
        beats = true;
        return;
    }
    // SMPTE: the negative frame rate in the high byte, the ticks per frame in the low one; 29
    // stands for 30000/1001 frames a second.
    int fps = -(int8_t)(uint8_t)((uint16_t)division >> 8);
    int perframe = division & 0xFF;
    if (division < 0 && fps > 0 && perframe > 0) {
        divisor = (uint64_t)(fps == 29 ? 30 : fps) * (uint64_t)perframe;
        rate = fps == 29 ? 1001000 : 1000000;
    }
}

MapClock::MapClock(const TimeMap& map)
    : walk_(map), length_(0), track_(0), next_(nullptr), tick_(0), units_(0), tempo_(0) {}

void MapClock::start(int16_t division, int track) {
    length_ = TickLength(division);
    track_ = track;
    walk_.rewind();
    tick_ = 0;
    units_ = 0;
    next_ = nullptr;
    // Frames have their fixed length, whatever the tempo events say.
    tempo_ = length_.rate != 0 ? length_.rate : 500000;
    if (length_.rate == 0)
        nexttempo();
}

void MapClock::nexttempo() {
    while ((next_ = walk_.next()) != nullptr) {
        if (next_->kind == TimeMap::TEMPO && (track_ == 0 || next_->track == track_))
            return;
    }
}

void MapClock::pass() {
    units_ += (Wide)(next_->tick - tick_) * tempo_;
    tick_ = next_->tick;
    tempo_ = next_->tempo();
    nexttempo();
}

Wide MapClock::at(uint64_t tick) {
    while (next_ != nullptr && next_->tick <= tick)
        pass();
    return units_ + (Wide)(tick - tick_) * tempo_;
}

// The first tick t with at(t) * den >= num * 10^6 * divisor: inside the stretch of each tempo
// the times grow by the tempo per tick, so the tick is a quotient rounded up.
uint64_t MapClock::tickat(uint64_t num, uint64_t den) {
    if (length_.divisor == 0)
        return NEVER;
    const Wide goal = (Wide)num * 1000000 * length_.divisor;
    for (;;) {
        Wide have = units_ * den;
        if (have >= goal)
            return tick_;
        if (tempo_ > 0) {
            Wide step = (Wide)tempo_ * den;
            Wide need = (goal - have + step - 1) / step;
            if (need < NEVER - tick_) {
                uint64_t t = tick_ + (uint64_t)need;
                if (next_ == nullptr || t < next_->tick)
                    return t;
            }
        }
        if (next_ == nullptr)
            return NEVER;
        pass();
    }
}

bool barstick(const TimeMap& map, int track, int16_t division, uint32_t bar, const Decimal& beat,
              uint64_t& tick, int& beats) {
    TimeMap::Walk walk(map);
    uint64_t start = 0;  // where the signature in force began, at the start of a bar
    Wide first = 1;      // that bar's number
    int numerator = 4;
    int exponent = 2;
    while (const TimeMap::Entry* e = walk.next()) {
        if (e->kind != TimeMap::TIMESIG || (track != 0 && e->track != track) || e->data[0] == 0)
            continue;
        if (e->tick > start) {
            // Bars of numerator * 4 * division / 2^exponent ticks, the last one cut short.
            Wide length = (Wide)numerator * 4 * (uint64_t)division;
            Wide bars = (((Wide)(e->tick - start) << exponent) + length - 1) / length;
            if (bar < first + bars)
                break;
            first += bars;
            start = e->tick;
        }
        numerator = e->data[0];
        exponent = e->data[1];
    }
    beats = numerator;
    if (beat.num >= (Wide)(numerator + 1) * beat.den)
        return false;
    // (bar - first) * numerator + beat - 1 beats of 4 * division / 2^exponent ticks, with the
    // beat num / den.
    Wide offset = ((Wide)(bar - first) * (uint64_t)numerator * beat.den + beat.num - beat.den) * 4 *
                  (uint64_t)division;
    Wide per = (Wide)beat.den << exponent;
    Wide ticks = (offset + per - 1) / per;
    tick = ticks >= NEVER - start ? NEVER : start + (uint64_t)ticks;
    return true;
}
