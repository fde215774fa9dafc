// The millisecond clock and the conversions between ticks, milliseconds and microseconds.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

// A reader without input whose clock fields are set directly, with the tick-by-tick
// stepping that the clock's closed form must agree with.
class Clock : public SmfReader {
public:
    Clock(uint32_t divisor, uint32_t tempo) : SmfReader(nullptr) {
        msdivisor_ = divisor;
        tempo_ = tempo;
        unitsperbeat_ = (int16_t)(divisor / 1000);
    }
    void set(uint32_t ms, uint32_t remainder, uint32_t ticks = 0) {
        mstime_ = ms;
        msremainder_ = remainder;
        ticks_ = ticks;
    }
    void setunits(int16_t units) { unitsperbeat_ = units; }

    void steppedmstime(uint32_t delta, uint32_t& ms, uint32_t& remainder) {
        ms = mstime_;
        remainder = msremainder_;
        if (delta == 0 || msdivisor_ == 0)
            return;
        uint32_t step = tempo_ / msdivisor_, stepremainder = tempo_ % msdivisor_;
        for (uint32_t i = 0; i < delta; i++) {
            ms += step;
            remainder += stepremainder;
            while (remainder >= msdivisor_) {
                ms++;
                remainder -= msdivisor_;
            }
        }
    }
};

struct Ms {
    uint32_t ms, remainder;
    bool operator==(const Ms& o) const { return ms == o.ms && remainder == o.remainder; }
};
std::ostream& operator<<(std::ostream& os, const Ms& m) {
    return os << m.ms << " ms + " << m.remainder;
}

Ms advance(Clock& c, uint32_t delta) {
    Ms m{0, 0};
    c.advancemstime(delta, m.ms, m.remainder);
    return m;
}

TEST(MsClock, Figures) {
    Clock c(96000, 500000);
    EXPECT_EQ(advance(c, 1), (Ms{5, 20000}));
    EXPECT_EQ(advance(c, 7), (Ms{36, 44000}));
    EXPECT_EQ(advance(c, 96), (Ms{500, 0}));
    EXPECT_EQ(advance(c, 0x0FFFFFFF), (Ms{1398101328, 12000}));
    c.set(3, 95999);
    EXPECT_EQ(advance(c, 0), (Ms{3, 95999}));
    EXPECT_EQ(advance(c, 1), (Ms{9, 19999}));
}

// Where stepping could not keep its remainder in 32 bits the closed form is the result:
// here an SMPTE division (-25 frames of 40 ticks gives -6360000 as the divisor) and the
// largest tempo.
TEST(MsClock, BeyondWhatSteppingHolds) {
    Clock smpte((uint32_t)(-6360 * 1000), 500000);
    EXPECT_EQ(advance(smpte, 1), (Ms{0, 500000}));
    EXPECT_EQ(advance(smpte, 10000), (Ms{1, 711392704}));
    EXPECT_EQ(advance(smpte, 0x0FFFFFFF), (Ms{31296, 1473564384}));
    Clock widest((uint32_t)(-6360 * 1000), 0xFFFFFFFF);
    widest.set(7, 4288607295u);
    EXPECT_EQ(advance(widest, 0x0FFFFFFF), (Ms{268833552, 1835507200}));
    Clock large(96000, 0xFFFFFFFF);
    large.set(0xFFFFFFFF, 95999);
    EXPECT_EQ(advance(large, 0x0FFFFFFF), (Ms{870399169, 84224}));
}

TEST(MsClock, NoDivisorLeavesTheClock) {
    Clock c(0, 500000);
    c.set(12, 5);
    EXPECT_EQ(advance(c, 1000), (Ms{12, 5}));
}

TEST(MsClock, AgreesWithSteppingWhereSteppingHolds) {
    const uint32_t divisors[] = {1000, 96000, 480000, 32767000};
    const uint32_t tempi[] = {0, 1, 999, 95999, 96000, 96001, 500000, 8000000, 0x7FFFFFFF};
    const uint32_t deltas[] = {1, 2, 7, 95, 96, 97, 1000, 65535, 100003};
    for (uint32_t divisor : divisors) {
        for (uint32_t tempo : tempi) {
            if ((uint64_t)divisor + tempo > 0x100000000ULL)
                continue;
            const Ms starts[] = {{0, 0}, {123, divisor - 1}, {0xFFFFFFF0u, divisor / 2}};
            for (Ms start : starts) {
                for (uint32_t delta : deltas) {
                    SCOPED_TRACE(std::to_string(divisor) + " " + std::to_string(tempo) + " " +
                                 std::to_string(start.ms) + " " + std::to_string(delta));
                    Clock c(divisor, tempo);
                    c.set(start.ms, start.remainder);
                    Ms stepped{0, 0};
                    c.steppedmstime(delta, stepped.ms, stepped.remainder);
                    EXPECT_EQ(advance(c, delta), stepped);
                }
            }
        }
    }
}

TEST(MsToTicks, Figures) {
    Clock c(96000, 500000);
    EXPECT_EQ(c.mstimetoticks(1000, 0), 192u);
    EXPECT_EQ(c.mstimetoticks(5, 0), 0u);
    EXPECT_EQ(c.mstimetoticks(5, 20000), 1u);
    c.set(1000, 0, 192);
    EXPECT_EQ(c.mstimetoticks(0, 0), 0u);
    EXPECT_EQ(c.mstimetoticks(1000, 0), 192u);
    c.set(5, 20000, 1);
    EXPECT_EQ(c.mstimetoticks(0, 0), 0u);
    EXPECT_EQ(c.mstimetoticks(36, 44000), 7u);
}

TEST(MsToTicks, TempoZeroGivesTheCurrentTicks) {
    Clock c(96000, 0);
    c.set(10, 0, 77);
    EXPECT_EQ(c.mstimetoticks(1000, 0), 77u);
    EXPECT_EQ(c.mstimetoticks(0, 0), 77u);
}

// Ticks much shorter than a millisecond over a long distance: stepping's 32-bit
// accumulator would have wrapped; the quotient is exact.
TEST(MsToTicks, LongDistancesWithShortTicks) {
    Clock c(960000, 100000);  // 960 ticks per quarter at 0.1 s per quarter
    EXPECT_EQ(c.mstimetoticks(100000, 0), 960000u);
    c.set(100000, 0, 960000);
    EXPECT_EQ(c.mstimetoticks(0, 0), 0u);
    Clock fast(32767000, 1);  // one microsecond per quarter
    EXPECT_EQ(fast.mstimetoticks(0xFFFFFFFF, 0), 0xFFFFFFFFULL * 32767000ULL);
}

// The whole ticks between two times, each taken as one number of 1/divisor ms: ms * divisor
// + remainder is below 2^64 for any 32-bit ms and remainder below divisor, so the distance
// and its quotient by the tempo are exact, with no borrow of a millisecond anywhere. A time
// before the track's start is its start.
uint64_t quotientticks(uint32_t divisor, uint32_t tempo, Ms from, uint32_t ticks, Ms to) {
    uint64_t a = (uint64_t)from.ms * divisor + from.remainder;
    uint64_t b = (uint64_t)to.ms * divisor + to.remainder;
    uint64_t count = (a <= b ? b - a : a - b) / tempo;
    if (a <= b)
        return ticks + count;
    return count > ticks ? 0 : ticks - count;
}

TEST(MsToTicks, AgreesWithTheQuotientOfTheDistance) {
    struct Row {
        uint32_t divisor, tempo, fromms, fromrem, ticks, toms, torem;
    };
    const Row rows[] = {
        {96000, 500000, 0, 0, 0, 1000, 0},
        {96000, 500000, 0, 0, 0, 999, 95999},
        {96000, 500000, 5, 20000, 1, 36, 44000},
        {96000, 500000, 36, 44000, 7, 5, 20000},
        {96000, 500000, 36, 44000, 7, 36, 43999},
        {96000, 500000, 36, 44000, 7, 36, 44001},
        {96000, 96000, 10, 5, 100, 0, 95999},
        {1000, 8000000, 0, 999, 0, 100000, 0},
        {480000, 480001, 7, 479999, 3, 1234, 1},
        {480000, 1000000, 5000, 0, 9000, 10, 479999},
        {32767000, 0x7FFFFFFF, 0, 0, 5, 99999, 32766999},
        // Where stepping would have wrapped its 32-bit remainder: short ticks over the
        // whole range of milliseconds, both ways, a count past 2^32 ticks and counts back
        // past the track's start.
        {960000, 100000, 0, 0, 0, 100000, 0},
        {32767000, 1, 0, 0, 0, 0xFFFFFFFF, 0},
        {96000, 500000, 0xFFFFFFFF, 95999, 7, 0, 0},
        {32767000, 3, 0xFFFFFFFF, 32766999, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.divisor) + " " + std::to_string(r.tempo) + " " +
                     std::to_string(r.fromms) + " " + std::to_string(r.toms));
        Clock c(r.divisor, r.tempo);
        c.set(r.fromms, r.fromrem, r.ticks);
        EXPECT_EQ(c.mstimetoticks(r.toms, r.torem),
                  quotientticks(r.divisor, r.tempo, Ms{r.fromms, r.fromrem}, r.ticks,
                                Ms{r.toms, r.torem}));
    }
}

TEST(Conversions, TicksToMicros) {
    Clock c(96000, 500000);
    EXPECT_EQ(c.tickstomicros(192, 500000), 999936u);
    EXPECT_EQ(c.tickstomicros(500000, 192), 999936u);
    EXPECT_EQ(c.tickstomicros(1, 500000), 5208u);
    EXPECT_EQ(c.tickstomicros(0, 500000), 0u);
    c.setunits(0);
    EXPECT_EQ(c.tickstomicros(192, 500000), 0u);
}

TEST(Conversions, MicrosToTicks) {
    Clock c(96000, 500000);
    EXPECT_EQ(c.microstoticks(1000000, 500000), 192u);
    EXPECT_EQ(c.microstoticks(1010000, 500000), 192u);
    EXPECT_EQ(c.microstoticks(10000, 500000), 1u);
    EXPECT_EQ(c.microstoticks(60000, 500000), 11u);
    EXPECT_EQ(c.microstoticks(1000000, 480000), 198u);
    EXPECT_EQ(c.microstoticks(1000000, 0), 0u);
    EXPECT_EQ(c.microstoticks(0, 0), 0u);
    c.setunits(0);
    EXPECT_EQ(c.microstoticks(1000000, 500000), 0u);
    // A negative (SMPTE) division ends too: its factors of two are halved away like any.
    // -6360 and 2^20 share 2^3, and 1000000 gives 2^6 more: 15625 * -795 / 2048, the
    // product taken as unsigned 32 bits (4282545421). The arithmetic holds; the ticks mean
    // nothing for such a division.
    c.setunits(-6360);
    EXPECT_EQ(c.microstoticks(1000000, 1 << 20), 2091086u);
}

// The clocks as callbacks see them: deltatime() still at the previous event, the event at
// its own time; a tempo change governs the deltas after it and carries into the next
// track, whose clocks start again at 0.
TEST(MsClock, ThroughATrack) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks, 96 per quarter
        4D 54 72 6B 00 00 00 0F                      // MTrk, 15 bytes
        00 FF 51 03 0F 42 40                         // tempo 1000000
        60 90 3C 40                                  // a quarter later: note on
        60 80 3C 40                                  // a quarter later: note off
        4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
        60 90 3C 40
    )");
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    Recorder<> r(path.c_str());
    r.showtime = true;
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.log,
              "header 2 2 96\ntrackstart 1 15 0\ndeltatime 0 @0 0 1\ntempo 1000000 @0 0 1\n"
              "deltatime 96 @0 0 1\nnoteon 0 60 64 @96 1000 1\ndeltatime 96 @96 1000 1\n"
              "noteoff 0 60 64 @192 2000 1\ntrackend 1\ntrackstart 2 4 0\n"
              "deltatime 96 @0 0 2\nnoteon 0 60 64 @96 1000 2\ntrackend 2\nendoffile\n");
    EXPECT_EQ(r.gettempo(), 1000000u);
}

}  // namespace
