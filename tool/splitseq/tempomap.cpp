#include "tool/splitseq/tempomap.h"

TempoSplitter::TempoSplitter(const char* name, int32_t memoryentries)
    : TrackSplitter(name),
      map_(memoryentries),
      walk_(map_),
      next_(nullptr),
      nexttick_(UINT64_MAX),
      tracktime_(0),
      owntime_(0),
      ownleft_(0),
      track_(0),
      gathered_(0),
      merging_(0) {}

int TempoSplitter::header(int format, int ntracks, int division) {
    if (format != 1)
        return TrackSplitter::header(format, ntracks, division);
    // Opened by name, so that each reader keeps its own stream and position.
    if (!map_.gather(name_)) {
        quit(1);
        return 0;
    }
    gathered_ = 1;
    return 1;
}

int TempoSplitter::trackstart(int track, uint32_t length, int channel) {
    merging_ = 0;
    next_ = nullptr;
    nexttick_ = UINT64_MAX;
    tracktime_ = 0;
    if (!TrackSplitter::trackstart(track, length, channel))
        return 0;
    if (!gathered_)
        return 1;
    merging_ = 1;
    track_ = (uint16_t)track;
    owntime_ = 0;
    ownleft_ = 0;
    walk_.rewind();
    advance();
    return 1;
}

// Left at the track's last time are those at 0 of a chunk without events, and those that
// were held for own events not read.
void TempoSplitter::endmerge() {
    if (!merging_)
        return;
    ownleft_ = 0;
    catchup();
    merging_ = 0;
    next_ = nullptr;
    nexttick_ = UINT64_MAX;
}

int TempoSplitter::reached() {
    catchup();
    dest_->settime(tracktime_);
    return 1;
}

int TempoSplitter::trackend(int track) {
    endmerge();
    return TrackSplitter::trackend(track);
}

int TempoSplitter::error(const char* message) {
    endmerge();
    return TrackSplitter::error(message);
}

int TempoSplitter::tempo(uint32_t msperbeat) {
    TrackSplitter::tempo(msperbeat);
    if (merging_)
        ownwritten();
    return 1;
}

int TempoSplitter::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    TrackSplitter::timesig(numerator, denom, clocks, thirtyseconds);
    if (merging_)
        ownwritten();
    return 1;
}

// The walk gives the track's own entries at a time after those of earlier tracks and before
// those of later ones, and passes them before the track's time reaches theirs; the track
// decodes the same events as its own tempo() and timesig().
void TempoSplitter::ownwritten() {
    if (owntime_ == tracktime_ && ownleft_ > 0 && --ownleft_ == 0)
        catchup();
}

void TempoSplitter::passown() {
    while (next_ != nullptr && next_->track == track_) {
        if (next_->tick != owntime_) {
            owntime_ = next_->tick;
            ownleft_ = 0;
        }
        ownleft_++;
        next_ = walk_.next();
    }
    nexttick_ = next_ != nullptr ? next_->tick : UINT64_MAX;
    // The message is out; the output would lack entries, so the program ends as for an
    // output that cannot be written.
    if (next_ == nullptr && walk_.getfailed()) {
        closeoutput();
        quit(1);
    }
}

// Each entry stands no earlier than the writer's last event, since every entry before the
// time of the track's last delta was written then. Each kind has its length, which the
// writer's one-step store then copies in a fixed move.
void TempoSplitter::catchup() {
    SmfWriter* out = dest_;
    while (due()) {
        out->settime(nexttick_);
        if (next_->kind == TimeMap::TEMPO)
            out->metaevent(TimeMap::TEMPO, 3, next_->data);
        else
            out->metaevent(TimeMap::TIMESIG, 4, next_->data);
        advance();
    }
}
