// Where a time given in bars and beats or in seconds lies in ticks, and where a tick lies in
// time, from the tempo and time-signature events of a TimeMap: of every track for a file of
// format 0 or 1, of the track itself in format 2. All of it is exact integer arithmetic.
#ifndef EDITSEQ_TIMING_H
#define EDITSEQ_TIMING_H

#include <cstdint>

#include "tool/common/timemap.h"
#include "tool/editseq/options.h"
#include "tool/editseq/wide.h"

// Later than any event of any track: a track holds less than 2^59 ticks (see
// SmfReader::ticks_).
constexpr uint64_t NEVER = 1ull << 62;

// What a division says of a tick's length: a time in microseconds is units / divisor, and
// a tick adds the tempo in units when the division counts ticks per quarter note (units are
// then microseconds times the division), or a fixed rate for SMPTE frames.
struct TickLength {
    uint64_t divisor = 0;  // 0: the ticks have no length (a division of 0, or 0 frames)
    uint32_t rate = 0;     // units per tick for SMPTE frames; 0: the tempo's
    bool beats = false;    // ticks per quarter note: there are beats and bars

    explicit TickLength(int16_t division);
};

// The time of each tick of one track, or of every track (track 0), walking the map's tempo
// entries once from the start. at() and tickat() take times that never go back between
// calls; start() goes back to tick 0.
class MapClock {
public:
    explicit MapClock(const TimeMap& map);
    MapClock(const MapClock&) = delete;
    MapClock& operator=(const MapClock&) = delete;

    // From tick 0 of the track, the division's ticks.
    void start(int16_t division, int track);
    // The time of tick in units: microseconds times the length's divisor.
    Wide at(uint64_t tick);
    // The first tick whose time is num / den seconds or later; NEVER when no tick reaches it.
    uint64_t tickat(uint64_t num, uint64_t den);
    // The tempo from the last tick given to at() on, in units per tick: with ticks per
    // quarter note, its microseconds per quarter note.
    uint32_t gettempo() const { return tempo_; }

private:
    TimeMap::Walk walk_;
    TickLength length_;
    int track_;
    const TimeMap::Entry* next_;  // the track's next tempo, or null
    uint64_t tick_;               // where the tempo in force began
    Wide units_;                  // the time of tick_
    uint32_t tempo_;              // units per tick from tick_ on
    void nexttempo();
    // Moves to the next tempo: the time of its tick from the one in force.
    void pass();
};

// The tick of bar:beat after the time signatures of a track, or of every track (track 0),
// before any 4/4: each signature begins a bar, a bar cut short by one included, and a beat
// is the signature's denominator. A signature of 0 beats is passed over. Returns false, with
// beats set to the number the bar has, when the beat is past the bar's last; else true with
// tick the first at or after that place (NEVER past any track).
bool barstick(const TimeMap& map, int track, int16_t division, uint32_t bar, const Decimal& beat,
              uint64_t& tick, int& beats);

#endif
