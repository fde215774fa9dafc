#include "tool/splitseq/tempomap.h"

#include <cstdio>
#include <new>

// A delta of four bytes and a channel message of three: the most that one step of a run of
// channel messages looks at.
static const int16_t RUNSTEP = 7;

// Channel messages that readevent() gets (those the runs below leave, at the window's end)
// go undecoded to the default rawevent(), and sysex events to the default sysex(), which do
// nothing: of the conductor only its meta events are decoded.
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
    // stop_ is never set here: an input that ends inside the conductor ended the program
    // when the conductor itself was split.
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

// The variable-length quantity at p, of at most four bytes, as the reader decodes it; used
// receives how many it took.
static uint32_t varlenat(const uint8_t* p, int16_t& used) {
    uint32_t value = 0;
    int16_t n = 0;
    do
        value = value << 7 | (p[n] & 0x7Fu);
    while (p[n++] >= 0x80 && n < 4);
    used = n;
    return value;
}

// A conductor may hold as many channel messages as any track. A run of them, each with the
// delta after it, is gone over where peek() shows it in the window, as readevent() would
// take each (its status byte, or the running status), but without a callback, and taken
// with one read(): reading the conductor again for every track then costs little more than
// going over its bytes. As they write nothing, the run may pass the track's time. It stops
// before anything else, before an event that reaches the end of the chunk, and where fewer
// than a delta and a message are left in the window. The rest goes to readevent() one event
// at a time, which calls tempo() and timesig() with nexttime_ still the event's time.
void TempoMap::catchup() {
    while (pending_ && nexttime_ <= tracktime_) {
        int32_t run = 0;
        int status = runningstatus_;
        uint64_t time = nexttime_;
        int16_t avail = winlen_;
        const uint8_t* p = avail >= RUNSTEP ? peek(avail) : nullptr;
        int64_t left = (int64_t)end_ - filepos_;
        int32_t last = p != nullptr ? avail - RUNSTEP : -1;  // where the last step may start
        int32_t chunkleft = left > INT32_MAX ? INT32_MAX : (int32_t)left;
        while (run <= last) {
            int c = p[run];
            int s = c < 0x80 ? status : c;
            if (s < 0x80 || s >= 0xF0)
                break;
            int32_t n = (c >> 7) + ((s & 0xE0) == 0xC0 ? 1 : 2);
            if (run + n >= chunkleft)
                break;
            status = s;
            // Most deltas take one byte.
            if (p[run + n] < 0x80) {
                time += p[run + n];
                run += n + 1;
            } else {
                int16_t used;
                time += varlenat(p + run + n, used);
                run += n + used;
            }
        }
        if (run > 0) {
            read(run);
            runningstatus_ = (int16_t)status;
            nexttime_ = time;
            continue;
        }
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
        map_->begin(getdest());
        merging_ = 1;
    }
    return 1;
}

int TempoSplitter::deltatime(uint32_t ticks) {
    if (!merging_)
        return TrackSplitter::deltatime(ticks);
    map_->trackdelta(ticks);
    return 1;
}
