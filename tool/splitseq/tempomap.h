// -tempomap: the tracks of a format-1 input split as those of a format-2 one, each after the
// first with the conductor's tempo map merged in, so that it plays at the song's tempo.
#ifndef SPLITSEQ_TEMPOMAP_H
#define SPLITSEQ_TEMPOMAP_H

#include <cstdint>

#include "tool/splitseq/splitseq.h"

// The conductor (the first track of a format-1 input) read again alongside another track by
// a reader of its own, which looks ahead of that track only inside its window: its tempo
// and time-signature events go to the track's output at their times in ticks, before the
// track's own events of the same time, as far as the track lasts. Its other events are read
// and passed over. Memory is this reader's window, and its buffer for the longest conductor
// event above the window that it reads, whatever the conductor's length. Faults and
// warnings in the conductor were reported when it was split itself; here a fault only ends
// the map.
class TempoMap : public SmfReader {
public:
    // Opens name a second time, so that the two readers keep their own positions; getfile()
    // is null when that failed.
    explicit TempoMap(const char* name);

    // The conductor's events lie from start up to end in the input.
    void setextent(int32_t start, int32_t end);
    // Starts the merge into out, which stays open until the next begin(): back to the
    // conductor's first event, whose events at time 0 are written at once.
    void begin(SmfWriter* out);
    // The track's delta of ticks before its next event, in place of out->deltatime(ticks):
    // first the conductor's events up to that event's time, each after its own delta, then
    // the rest of the delta. Without one in between the writer gets the one delta, as
    // without the map.
    void trackdelta(uint32_t ticks) {
        tracktime_ += ticks;
        if (pending_ && nexttime_ <= tracktime_)
            catchup();
        out_->deltatime((uint32_t)(tracktime_ - outtime_));
        outtime_ = tracktime_;
    }

    int tempo(uint32_t msperbeat) override;
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;
    // Both silent: each was reported once already, by the reader that split the conductor.
    int error(const char* message) override;
    int warning(const char* message) override;

private:
    int32_t start_;
    int32_t end_;
    SmfWriter* out_;
    // Times in ticks from the start of the track, wide enough that no sum of deltas wraps.
    uint64_t tracktime_;  // of the track's event whose delta came last
    uint64_t outtime_;    // what the deltas given to out_ add up to
    uint64_t nexttime_;   // of the conductor's next event, while pending_ is set
    uint8_t pending_;
    // Writes the conductor's events at or before tracktime_.
    void catchup();
    // Reads the delta of the conductor's next event, or clears pending_ at its end.
    void next();
};

// The tool's reader with -tempomap. A format-2 input is split exactly as without it. A
// format-1 input is split too: the conductor, track 1, as a format-2 track, and each later
// track with the conductor's tempo map merged in by a TempoMap.
class TempoSplitter : public TrackSplitter {
public:
    explicit TempoSplitter(const char* name);
    ~TempoSplitter() override;

    // Takes format 1 as well, with the conductor's reader opened for it; its failure ends
    // the program as an input that cannot be opened does.
    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    int deltatime(uint32_t ticks) override;

private:
    TempoMap* map_;    // for a format-1 input, else null
    uint8_t merging_;  // in a track after the conductor of a format-1 input
};

#endif
