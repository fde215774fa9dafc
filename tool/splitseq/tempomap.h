// -tempomap: the tracks of a format-1 input split as those of a format-2 one, each with the
// tempo map of every other track merged in, so that it plays at the song's tempo.
#ifndef SPLITSEQ_TEMPOMAP_H
#define SPLITSEQ_TEMPOMAP_H

#include <cstdint>

#include "tool/common/timemap.h"
#include "tool/splitseq/splitseq.h"

// The tool's reader with -tempomap. A format-2 input is split exactly as without it. For a
// format-1 input, header() first gathers the tempo and time-signature events of every track
// (TimeMap, on the input opened a second time); then each track is split as a format-2 track
// is, with those of the other tracks written in at their times in ticks, in the map's order
// among themselves, as far as the track lasts. A track's own stay where they are. At equal
// times the copied events come before the track's own, except that where the track has
// tempo or time-signature events of its own at that time, those of later tracks follow the
// last of them: in the song the later track's is the one in force from that time on, and so
// it is in every output. Faults of the input are reported by the split itself, as without
// the option.
class TempoSplitter : public TrackSplitter {
public:
    // memoryentries bounds the map's entries in memory (see TimeMap).
    explicit TempoSplitter(const char* name, int32_t memoryentries = TimeMap::MEMORYENTRIES);

    // Takes format 1 as well, and gathers its map; a failure of that ends the program as an
    // input that cannot be opened does.
    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    // Both write the entries left up to the track's last time first: the output ends there.
    int trackend(int track) override;
    int error(const char* message) override;
    // The track's delta, in place of the writer's deltatime(): first the entries of other
    // tracks up to the time it reaches, each at its own time, then the track's event at
    // that time. Without one in between the writer gets the delta, as without the map.
    int deltatime(uint32_t ticks) override {
        tracktime_ += ticks;
        if (tracktime_ >= nexttick_)
            return reached();
        dest_->deltatime(ticks);
        return 1;
    }
    // The track's own, forwarded; the last of them at a time lets the entries of later
    // tracks held at that time follow.
    int tempo(uint32_t msperbeat) override;
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;

private:
    TimeMap map_;
    TimeMap::Walk walk_;
    const TimeMap::Entry* next_;  // the next entry of another track, or null
    uint64_t nexttick_;           // its time; never reached without one
    uint64_t tracktime_;          // of the track's event whose delta came last
    // The time of the track's own entries that the walk passed last, and how many of them
    // the track has still to write.
    uint64_t owntime_;
    int64_t ownleft_;
    uint16_t track_;
    uint8_t gathered_;  // the input is of format 1 and its map is gathered
    uint8_t merging_;   // in a track of such an input
    // Whether next_ is written before the track's next event: up to tracktime_, and at
    // tracktime_ one of a later track only once the track's own there are written.
    bool due() const {
        return nexttick_ < tracktime_ ||
               (nexttick_ == tracktime_ &&
                (next_->track < track_ || ownleft_ == 0 || owntime_ != tracktime_));
    }
    // Writes the entries that are due.
    void catchup();
    // deltatime() once tracktime_ has reached nexttick_.
    int reached();
    // Moves next_ to the walk's next entry of another track.
    void advance() {
        next_ = walk_.next();
        if (next_ != nullptr && next_->track != track_)
            nexttick_ = next_->tick;
        else
            passown();
    }
    // advance() at one of the track's own entries, which it counts, or at the walk's end.
    void passown();
    // After the track's own tempo or time signature.
    void ownwritten();
    // Writes every entry up to tracktime_ and ends the merge, at the end of a track.
    void endmerge();
};

#endif
