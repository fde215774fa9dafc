// The reader and merger targets: a checking probe over SmfReader and over TrackMerger.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "fuzz/harness.h"
#include "seqfile/seqfile"
#include "support/recorder.h"

namespace {

// A recorder that checks what the library promises about each callback (data inside the
// window, channels 0..15, the clock, the order of tracks and events). Its log, in the
// recorder's lines with the clock on every event and the position on every error, lets
// two runs over the same bytes be compared whole.
template <class Base>
class Probe : public Recorder<Base> {
public:
    Probe(FILE* f, uint8_t load, bool merged) : Recorder<Base>(nullptr, f, load), merged_(merged) {
        this->showprogress = true;
        this->showtime = true;
        this->showerrorpos = true;
    }

    int errors = 0;
    int endoffiles = 0;

    int trackstart(int track, uint32_t length, int channel) override {
        CHECK(!intrack_, "trackstart inside a track");
        CHECK(!delivering_, "trackstart during the merged delivery");
        CHECK(track == this->curtrack_, "trackstart names another track");
        CHECK(channel >= -2 && channel <= 15, "track channel out of range");
        intrack_ = true;
        deltasum_ = 0;
        return Recorder<Base>::trackstart(track, length, channel);
    }
    int trackend(int track) override {
        CHECK(intrack_, "trackend without trackstart");
        CHECK(track == this->curtrack_, "trackend names another track");
        intrack_ = false;
        return Recorder<Base>::trackend(track);
    }
    int deltatime(uint32_t ticks) override {
        // A pause that fits no variable-length quantity cannot have come from one; a merged
        // one is at most one track's delta.
        CHECK(ticks <= 0x0FFFFFFF, "delta time larger than four bytes hold");
        CHECK(this->ticks_ == deltasum_, "tick clock moved before the delta time was reported");
        delivering_ = merged_;
        int result = Recorder<Base>::deltatime(ticks);
        deltasum_ += ticks;
        return result;
    }
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        CHECK(status >= 0x80 && status <= 0xFF, "raw status out of range");
        CHECK(length >= 0, "negative raw length");
        inwindow(length, data);
        if (status == 0xF7)
            CHECK(data != nullptr && countsitself(length, data), "escape not framed by its count");
        return Recorder<Base>::rawevent(status, length, data);
    }
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        CHECK(length >= 0, "negative meta length");
        inwindow(length, data);
        return Recorder<Base>::metaevent(type, length, data);
    }
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override {
        CHECK(length >= 0, "negative text length");
        CHECK((type >= 1 && type <= 7) == (name != nullptr), "text kind name");
        inwindow(length, data);
        return Recorder<Base>::textevent(type, length, name, data);
    }
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override {
        CHECK(denom >= 1 && denom <= 32768 && (denom & (denom - 1)) == 0,
              "denominator is not a power of two from 1 to 32768");
        return Recorder<Base>::timesig(numerator, denom, clocks, thirtyseconds);
    }
    int tempo(uint32_t msperbeat) override {
        CHECK(this->tempo_ == msperbeat, "tempo_ not set before tempo()");
        return Recorder<Base>::tempo(msperbeat);
    }
    int keysig(int sharps, int minor) override {
        CHECK(sharps >= -7 && sharps <= 7 && (minor == 0 || minor == 1), "key signature range");
        return Recorder<Base>::keysig(sharps, minor);
    }
    int noteon(int channel, int note, int velocity) override {
        CHECK(velocity != 0, "note-on of velocity 0 delivered as note-on");
        return Recorder<Base>::noteon(channel, note, velocity);
    }
    int pitchbend(int channel, int value) override {
        CHECK(value >= 0 && value <= 255 + 128 * 255, "pitch bend out of range");
        return Recorder<Base>::pitchbend(channel, value);
    }
    int sysex(int32_t length, const uint8_t* data) override {
        CHECK(length > 0 && data != nullptr, "sysex without its bytes");
        inwindow(length, data);
        // A packet, without its closing F7, is framed by its count alone.
        CHECK(data[length - 1] == 0xF7 || countsitself(length, data),
              "sysex packet whose count does not count its bytes");
        return Recorder<Base>::sysex(length, data);
    }
    int endoffile() override {
        CHECK(!intrack_, "endoffile inside a track");
        endoffiles++;
        return Recorder<Base>::endoffile();
    }
    int error(const char* message) override {
        CHECK(message != nullptr && *message != 0, "error without a text");
        errors++;
        // The merger reports each track's fault once, and the track ends there.
        if (merged_ && this->curtrack_ >= 1) {
            CHECK(!faulted_[this->curtrack_], "a second report in a track");
            faulted_[this->curtrack_] = true;
        }
        return Recorder<Base>::error(message);
    }
    int warning(const char* message) override {
        CHECK(message != nullptr && *message != 0, "warning without a text");
        return Recorder<Base>::warning(message);
    }
    int progress(int percent) override {
        CHECK(percent >= 0 && percent <= 100, "progress out of 0..100");
        CHECK(percent != lastprogress_, "progress reported without a change");
        lastprogress_ = percent;
        return Recorder<Base>::progress(percent);
    }

protected:
    // Every event callback: inside a track for the plain reader, after the scan for the
    // merger, never with SKIPEVENTS, with the window whole and at the time the delta times
    // add up to.
    void line(const std::string& text, bool event) override {
        if (event) {
            CHECK(this->winpos_ >= 0 && this->winlen_ >= 0 &&
                      this->winpos_ + this->winlen_ <= this->winsize_,
                  "window bounds broken");
            if (merged_) {
                CHECK(this->curtrack_ >= 1 && this->curtrack_ <= this->ntracks_,
                      "event from no track");
                CHECK(!faulted_[this->curtrack_], "an event of a track after its fault");
            } else {
                CHECK(intrack_, "event outside a track");
                CHECK(!(this->flags_ & SmfReader::SKIPEVENTS), "event callback under SKIPEVENTS");
            }
            CHECK(this->ticks_ == deltasum_, "tick clock is not the sum of the delta times");
        }
        Recorder<Base>::line(text, event);
    }
    void checkchannel(int channel) override {
        CHECK(channel >= 0 && channel <= 15, "channel out of range");
    }

private:
    bool merged_;
    bool intrack_ = false;
    bool delivering_ = false;
    uint64_t deltasum_ = 0;  // the sum of the delta times, as the reader's clock must hold it
    int lastprogress_ = -1;
    bool faulted_[65536] = {};  // the merger's tracks that have had their report

    // A data pointer must lie inside the window for its whole length, or for a longer item
    // at the start of the reader's own buffer; the recorder reads every byte of it into the
    // log, so that the sanitizers see any that lie outside.
    void inwindow(int32_t length, const uint8_t* data) {
        if (data == nullptr)
            return;
        CHECK(length > 0, "data with no length");
        if (length > WINDOWSIZE) {
            CHECK(data == this->longdata_ && length <= this->longsize_,
                  "long data outside the reader's buffer");
            return;
        }
        const uint8_t* begin = this->winstore_;
        CHECK(data >= begin && data + length <= begin + this->winsize_, "data outside the window");
    }
    // Whether the data start with a complete count of the bytes after it.
    static bool countsitself(int32_t length, const uint8_t* data) {
        uint32_t count = 0;
        for (int32_t used = 1; used <= length && used <= 4; used++) {
            count = count << 7 | (data[used - 1] & 0x7F);
            if (data[used - 1] < 0x80)
                return count == (uint32_t)(length - used);
        }
        return false;
    }
};

// The input as a caller's stream over a copy of the bytes of exactly their size.
class MemStream {
public:
    MemStream(const uint8_t* data, size_t size) : copy_(data, data + size) {
        static uint8_t none[1];
        f_ = fmemopen(copy_.empty() ? none : copy_.data(), copy_.size(), "rb");
    }
    ~MemStream() {
        if (f_ != nullptr)
            fclose(f_);
    }
    FILE* get() const { return f_; }

private:
    std::vector<uint8_t> copy_;
    FILE* f_;
};

}  // namespace

static const uint16_t flagsets[] = {
    0,
    SmfReader::NOCONTROLSPLIT | SmfReader::PLAINMETA | SmfReader::PLAINSYSEX,
    SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE | SmfReader::RAWCONTROL |
        SmfReader::RAWPROGRAM | SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND |
        SmfReader::RAWSYSTEM,
    SmfReader::RAWSYSTEM | SmfReader::PLAINSYSEX,
    SmfReader::SKIPEVENTS,
};

// Inputs up to ByteSource::MAXLOAD bytes are also loaded whole, which must change nothing.
static const size_t MAXLOAD = (size_t)ByteSource::MAXLOAD;

static std::string readerlog(const uint8_t* data, size_t size, uint16_t flags, uint8_t load) {
    MemStream in(data, size);
    if (in.get() == nullptr)
        return "no stream";
    Probe<SmfReader> reader(in.get(), load, false);
    reader.setflags(flags);
    int result = reader.run();
    CHECK(result == 0 || result == 1, "run() result");
    CHECK(reader.getflags() == flags, "the reader changed its option word");
    // Every failure is reported and nothing reported is taken for success.
    CHECK((result == 1) == (reader.errors == 0),
          "run() result disagrees with the errors:\n" + reader.log);
    CHECK(reader.endoffiles == result, "endoffile() without success, or twice");
    return reader.log + "result " + std::to_string(result) + " @" +
           std::to_string(reader.geteventpos()) + "\n";
}

// The callbacks of Reader, each with its arguments, but none of the fields that a run of the
// bound decoder brings up to date only at its end; geteventpos() once run() returned.
template <class Reader>
static std::string calllog(const uint8_t* data, size_t size, uint16_t flags) {
    MemStream in(data, size);
    if (in.get() == nullptr)
        return "no stream";
    Reader reader(nullptr, in.get(), 0);
    reader.showprogress = true;
    reader.setflags(flags);
    int result = reader.run();
    return reader.log + "result " + std::to_string(result) + " @" +
           std::to_string(reader.geteventpos()) + "\n";
}

// The bound decoder delivers what the plain one does.
template <class Base>
static void checkbound(const uint8_t* data, size_t size, uint16_t flags) {
    std::string plain = calllog<Recorder<Base>>(data, size, flags);
    std::string bound = calllog<SmfBound<Recorder<Base>>>(data, size, flags);
    CHECK(plain == bound,
          "the bound decoder reads differently:\n" + plain + "--- bound:\n" + bound);
}

void fuzzreader(const uint8_t* data, size_t size) {
    for (uint16_t flags : flagsets) {
        checkbound<SmfReader>(data, size, flags);
        std::string streamed = readerlog(data, size, flags, 0);
        if (size > 0 && size <= MAXLOAD) {
            std::string loaded = readerlog(data, size, flags, 1);
            CHECK(streamed == loaded,
                  "loaded input reads differently:\n" + streamed + "--- loaded:\n" + loaded);
        }
    }
}

static std::string mergerlog(const uint8_t* data, size_t size, uint16_t flags, uint8_t load) {
    MemStream in(data, size);
    if (in.get() == nullptr)
        return "no stream";
    Probe<TrackMerger> merger(in.get(), load, true);
    merger.setflags(flags);
    int errorsbefore = merger.errors;
    int result = merger.run();
    CHECK(result == 0 || result == 1, "run() result");
    CHECK(merger.getflags() == flags, "the merger did not restore the option word");
    if (result == 1)
        CHECK(merger.errors == errorsbefore, "run() succeeded after an error:\n" + merger.log);
    CHECK(merger.endoffiles == result, "endoffile() without success, or twice");
    // Every track has its outcome, and a whole run has no other.
    for (int t = 1; merger.getoutcome(t) != nullptr; t++) {
        const TrackMerger::TrackOutcome* o = merger.getoutcome(t);
        CHECK(o->state <= TrackMerger::TRACKMISSING, "outcome out of range");
        if (result == 1)
            CHECK(o->state == TrackMerger::TRACKWHOLE, "a track not whole in a whole run");
    }
    return merger.log + "result " + std::to_string(result) + "\n";
}

void fuzzmerger(const uint8_t* data, size_t size) {
    for (uint16_t flags : flagsets) {
        if (flags & SmfReader::SKIPEVENTS)
            continue;
        checkbound<TrackMerger>(data, size, flags);
        std::string streamed = mergerlog(data, size, flags, 0);
        if (size > 0 && size <= MAXLOAD) {
            std::string loaded = mergerlog(data, size, flags, 1);
            CHECK(streamed == loaded,
                  "loaded input merges differently:\n" + streamed + "--- loaded:\n" + loaded);
        }
    }
}
