#include "tool/splitseq/tempomap.h"

#include <cstdio>
#include <new>

// Channel messages go undecoded to the default rawevent() and sysex events to the default
// sysex(), which do nothing: of the conductor only its meta events are decoded.
static const uint16_t CONDUCTORFLAGS = SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE |
                                       SmfReader::RAWCONTROL | SmfReader::RAWPROGRAM |
                                       SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND |
                                       SmfReader::PLAINSYSEX;

TempoMap::TempoMap(const char* name)
    : SmfReader(name, nullptr, 0),
      start_(0),
      end_(0),
      out_(nullptr),
      tracktime_(0),
      outtime_(0),
      nexttime_(0),
      pending_(0) {
    setflags(CONDUCTORFLAGS);
}

void TempoMap::setextent(int32_t start, int32_t end) {
    start_ = start;
    end_ = end;
}

void TempoMap::begin(SmfWriter* out) {
    out_ = out;
    seek(start_);
    stop_ = 0;
    runningstatus_ = -1;  // each track starts without running status
    tracktime_ = 0;
    outtime_ = 0;
    nexttime_ = 0;
    pending_ = 1;
    next();
    catchup();
}

void TempoMap::next() {
    if (stop_ || filepos_ >= end_) {
        pending_ = 0;
        return;
    }
    nexttime_ += readvarlen();
    if (stop_)
        pending_ = 0;
}

// readevent() calls tempo() and timesig() with nexttime_ still the event's time.
void TempoMap::catchup() {
    while (pending_ && nexttime_ <= tracktime_) {
        if (readevent(end_) <= 0 || stop_) {
            pending_ = 0;
            return;
        }
        next();
    }
}

// The delta before either event is at most the track's delta that is being passed, so it
// fits 32 bits.
int TempoMap::tempo(uint32_t msperbeat) {
    out_->deltatime((uint32_t)(nexttime_ - outtime_));
    outtime_ = nexttime_;
    out_->tempo(msperbeat);
    return 1;
}

int TempoMap::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    out_->deltatime((uint32_t)(nexttime_ - outtime_));
    outtime_ = nexttime_;
    out_->timesig(numerator, denom, clocks, thirtyseconds);
    return 1;
}

int TempoMap::error(const char*) {
    pending_ = 0;
    return 0;
}

int TempoMap::warning(const char*) { return 1; }

TempoSplitter::TempoSplitter(const char* name) : TrackSplitter(name), map_(nullptr), merging_(0) {}

TempoSplitter::~TempoSplitter() { delete map_; }

int TempoSplitter::header(int format, int ntracks, int division) {
    if (format != 1)
        return TrackSplitter::header(format, ntracks, division);
    map_ = new (std::nothrow) TempoMap(name_);
    if (map_ == nullptr) {
        fputs("out of memory\n", stderr);
        quit(1);
        return 0;
    }
    if (map_->getfile() == nullptr) {
        perror(name_);
        quit(1);
        return 0;
    }
    return 1;
}

int TempoSplitter::trackstart(int track, uint32_t length, int channel) {
    merging_ = 0;
    if (!TrackSplitter::trackstart(track, length, channel))
        return 0;
    if (map_ == nullptr)
        return 1;
    if (track == 1) {
        // The reader stands at the chunk's first event; a length past what positions hold
        // ends at the largest one, as the reader's own end does.
        int64_t end = (int64_t)filepos_ + length;
        map_->setextent(filepos_, end > INT32_MAX ? INT32_MAX : (int32_t)end);
    } else {
        map_->begin(curwriter);
        merging_ = 1;
    }
    return 1;
}

int TempoSplitter::deltatime(uint32_t ticks) {
    if (!merging_)
        return TrackSplitter::deltatime(ticks);
    map_->pass(ticks);
    return 1;
}
