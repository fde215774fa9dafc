#include "fuzz/harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "seqfile/seqfile"
#include "tool/splitter.h"

// libFuzzer may close standard error to keep a chatty target quiet; findings are written
// to a copy taken before it can.
static const int reportfd = dup(2);
static std::string inputname_;

void setinputname(const char* name) { inputname_ = name != nullptr ? name : ""; }

[[noreturn]] static void finding(const std::string& what) {
    std::string text = "finding: " + what;
    if (!inputname_.empty())
        text += "\n  input: " + inputname_;
    text += "\n";
    int fd = reportfd >= 0 ? reportfd : 2;
    if (write(fd, text.data(), text.size()) < 0) {
        // Nothing left to report through; the abort is the finding.
    }
    abort();
}

#define CHECK(cond, what)                                \
    do {                                                 \
        if (!(cond))                                     \
            finding(std::string(what) + " (" #cond ")"); \
    } while (0)

static std::string hex(const uint8_t* data, int32_t length) {
    if (data == nullptr)
        return "null";
    std::string s;
    char pair[4];
    for (int32_t i = 0; i < length; i++) {
        snprintf(pair, sizeof pair, "%02X", data[i]);
        s += pair;
    }
    return s;
}

// A reader that checks what the library promises about each callback (data inside the
// window, channels 0..15, the clock, the order of tracks and events) and logs one line per
// callback, so that two runs over the same bytes can be compared whole.
template <class Base>
class Probe : public Base {
public:
    Probe(FILE* f, uint8_t load, bool merged) : Base(nullptr, f, load), merged_(merged) {}

    std::string log;
    int errors = 0;
    int endoffiles = 0;

    int header(int format, int ntracks, int division) override {
        line("header", {format, ntracks, division});
        return 1;
    }
    int trackstart(int track, uint32_t length, int channel) override {
        CHECK(!intrack_, "trackstart inside a track");
        CHECK(!delivering_, "trackstart during the merged delivery");
        CHECK(track == this->curtrack_, "trackstart names another track");
        CHECK(channel >= -2 && channel <= 15, "track channel out of range");
        intrack_ = true;
        ticks_ = 0;
        line("trackstart", {track, (long long)length, channel});
        return 1;
    }
    int trackend(int track) override {
        CHECK(intrack_, "trackend without trackstart");
        CHECK(track == this->curtrack_, "trackend names another track");
        intrack_ = false;
        line("trackend", {track});
        return 1;
    }
    int deltatime(uint32_t ticks) override {
        event();
        // A pause that fits no variable-length quantity cannot have come from one.
        if (!merged_)
            CHECK(ticks <= 0x0FFFFFFF, "delta time larger than four bytes hold");
        CHECK(this->ticks_ == ticks_, "tick clock moved before the delta time was reported");
        delivering_ = merged_;
        ticks_ += ticks;
        line("deltatime", {(long long)ticks});
        return 1;
    }
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        event();
        CHECK(status >= 0x80 && status <= 0xFF, "raw status out of range");
        CHECK(length >= 0, "negative raw length");
        touch(length, data);
        line("rawevent", {status, length}, data, length);
        return 1;
    }
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        event();
        CHECK(length >= 0, "negative meta length");
        touch(length, data);
        line("metaevent", {type, length}, data, length);
        return 1;
    }
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override {
        event();
        CHECK(length >= 0, "negative text length");
        CHECK((type >= 1 && type <= 7) == (name != nullptr), "text kind name");
        touch(length, data);
        line(std::string("textevent ") + (name != nullptr ? name : "null"), {type, length}, data,
             length);
        return 1;
    }
    int endoftrack() override { return simple("endoftrack", {}); }
    int channelprefix(int channel) override { return simple("channelprefix", {channel}); }
    int port(int port) override { return simple("port", {port}); }
    int seqnumber(int number) override { return simple("seqnumber", {number}); }
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override {
        return simple("smpteoffset", {hours, minutes, seconds, frames, fractions});
    }
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override {
        CHECK(denom >= 1 && denom <= 32768 && (denom & (denom - 1)) == 0,
              "denominator is not a power of two from 1 to 32768");
        return simple("timesig", {numerator, denom, clocks, thirtyseconds});
    }
    int tempo(uint32_t msperbeat) override {
        CHECK(this->tempo_ == msperbeat, "tempo_ not set before tempo()");
        return simple("tempo", {(long long)msperbeat});
    }
    int keysig(int sharps, int minor) override {
        CHECK(sharps >= -7 && sharps <= 7 && (minor == 0 || minor == 1), "key signature range");
        return simple("keysig", {sharps, minor});
    }
    int program(int channel, int program) override { return chan("program", channel, {program}); }
    // The per-controller callbacks and bendrange() keep their defaults, which end here.
    int control(int channel, int controller, int value) override {
        return chan("control", channel, {controller, value});
    }
    int noteon(int channel, int note, int velocity) override {
        CHECK(velocity != 0, "note-on of velocity 0 delivered as note-on");
        return chan("noteon", channel, {note, velocity});
    }
    int noteoff(int channel, int note, int velocity) override {
        return chan("noteoff", channel, {note, velocity});
    }
    int pitchbend(int channel, int value) override {
        CHECK(value >= 0 && value <= 255 + 128 * 255, "pitch bend out of range");
        return chan("pitchbend", channel, {value});
    }
    int keypressure(int channel, int note, int pressure) override {
        return chan("keypressure", channel, {note, pressure});
    }
    int chanpressure(int channel, int pressure) override {
        return chan("chanpressure", channel, {pressure});
    }
    int songposition(int position) override { return simple("songposition", {position}); }
    int songselect(int song) override { return simple("songselect", {song}); }
    int tunerequest() override { return simple("tunerequest", {}); }
    int timingclock() override { return simple("timingclock", {}); }
    int songstart() override { return simple("songstart", {}); }
    int songcontinue() override { return simple("songcontinue", {}); }
    int songstop() override { return simple("songstop", {}); }
    int activesensing() override { return simple("activesensing", {}); }
    int sysex(int32_t length, const uint8_t* data) override {
        event();
        CHECK(length > 0 && data != nullptr, "sysex without its bytes");
        touch(length, data);
        CHECK(data[length - 1] == 0xF7, "sysex extent does not end with F7");
        line("sysex", {length}, data, length);
        return 1;
    }
    int xgreset() override { return simple("xgreset", {}); }
    int gmreset() override { return simple("gmreset", {}); }
    int gsreset() override { return simple("gsreset", {}); }
    int gsexit() override { return simple("gsexit", {}); }
    int endoffile() override {
        CHECK(!intrack_, "endoffile inside a track");
        endoffiles++;
        line("endoffile", {});
        return 1;
    }
    int error(const char* message) override {
        CHECK(message != nullptr && *message != 0, "error without a text");
        errors++;
        log += std::string("error ") + message + " @" + std::to_string(this->geteventpos()) + "\n";
        return 1;
    }
    int warning(const char* message) override {
        CHECK(message != nullptr && *message != 0, "warning without a text");
        log += std::string("warning ") + message + "\n";
        return 1;
    }
    int progress(int percent) override {
        CHECK(percent >= 0 && percent <= 100, "progress out of 0..100");
        CHECK(percent != lastprogress_, "progress reported without a change");
        lastprogress_ = percent;
        line("progress", {percent});
        return 1;
    }

private:
    bool merged_;
    bool intrack_ = false;
    bool delivering_ = false;
    uint32_t ticks_ = 0;  // the sum of the delta times, as the reader's clock must hold it
    int lastprogress_ = -1;

    void window() {
        CHECK(
            this->winpos_ >= 0 && this->winlen_ >= 0 && this->winpos_ + this->winlen_ <= WINDOWSIZE,
            "window bounds broken");
    }
    // Every event callback: inside a track for the plain reader, after the scan for the
    // merger, never with SKIPEVENTS, and at the time the delta times add up to.
    void event() {
        window();
        if (merged_) {
            CHECK(this->curtrack_ >= 1 && this->curtrack_ <= this->ntracks_, "event from no track");
        } else {
            CHECK(intrack_, "event outside a track");
            CHECK(!(this->flags_ & SmfReader::SKIPEVENTS), "event callback under SKIPEVENTS");
        }
    }
    // A data pointer must lie inside the window for its whole length; the bytes are read
    // so that the sanitizers see any that lie outside the object.
    void touch(int32_t length, const uint8_t* data) {
        if (data == nullptr)
            return;
        CHECK(length > 0 && length <= WINDOWSIZE, "data with a length the window cannot hold");
        const uint8_t* begin = this->window_;
        CHECK(data >= begin && data + length <= begin + WINDOWSIZE, "data outside the window");
        unsigned sum = 0;
        for (int32_t i = 0; i < length; i++)
            sum += data[i];
        log += (char)('a' + sum % 26);
    }
    int simple(const char* name, std::initializer_list<long long> args) {
        event();
        line(name, args);
        return 1;
    }
    int chan(const char* name, int channel, std::initializer_list<long long> args) {
        event();
        CHECK(channel >= 0 && channel <= 15, "channel out of range");
        std::string text = std::string(name) + " " + std::to_string(channel);
        line(text.c_str(), args);
        return 1;
    }
    void line(const std::string& name, std::initializer_list<long long> args,
              const uint8_t* data = nullptr, int32_t length = 0) {
        log += name;
        for (long long a : args)
            log += " " + std::to_string(a);
        if (data != nullptr)
            log += " " + hex(data, length);
        if (name != "header" && name != "progress" && name != "endoffile") {
            // During an event, ticks_ of the reader holds the sum of the deltas so far.
            if (name != "deltatime" && name.compare(0, 5, "track") != 0)
                CHECK(this->ticks_ == ticks_, "tick clock is not the sum of the delta times");
        }
        log += "\n";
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

static const uint16_t flagsets[] = {
    0,
    SmfReader::NOCONTROLSPLIT | SmfReader::PLAINMETA | SmfReader::PLAINSYSEX,
    SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE | SmfReader::RAWCONTROL |
        SmfReader::RAWPROGRAM | SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND |
        SmfReader::RAWSYSTEM,
    SmfReader::RAWSYSTEM | SmfReader::PLAINSYSEX,
    SmfReader::SKIPEVENTS,
};

// Inputs up to this size are also loaded whole, which must change nothing.
static const size_t MAXLOAD = 0x7FFF;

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

void fuzzreader(const uint8_t* data, size_t size) {
    for (uint16_t flags : flagsets) {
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
    return merger.log + "result " + std::to_string(result) + "\n";
}

void fuzzmerger(const uint8_t* data, size_t size) {
    for (uint16_t flags : flagsets) {
        if (flags & SmfReader::SKIPEVENTS)
            continue;
        std::string streamed = mergerlog(data, size, flags, 0);
        if (size > 0 && size <= MAXLOAD) {
            std::string loaded = mergerlog(data, size, flags, 1);
            CHECK(streamed == loaded,
                  "loaded input merges differently:\n" + streamed + "--- loaded:\n" + loaded);
        }
    }
}

// The split target. A model reader goes over the input as the tool does (option bits
// clear, stopping at the first error, refusing formats other than 2) and keeps, per track,
// the events the output must hold in the form they take when read back: the tool's drops
// applied, a bendrange() as its three control changes (the reader's default expansion),
// a note-on of velocity 0 as a note-off, 14-bit values cut to 14 bits, text and other meta
// events alike by type and bytes, a tempo by its value. Events the writer refuses to write
// (data missing) are left out; their delta moves on to the next event, as every dropped
// event's does, which comparing absolute times takes care of.
struct Stop {
    int status;
};

struct Event {
    uint64_t time;
    std::string what;
    bool operator==(const Event& other) const { return time == other.time && what == other.what; }
};

struct Track {
    bool started = false;
    // A sysex that its new length prefix makes longer than the window cannot be read back;
    // the comparison ends before it.
    bool partial = false;
    std::vector<Event> events;
};

class Model : public SmfReader {
public:
    Model(const char* name, bool output) : SmfReader(name, nullptr, 0), output_(output) {}

    std::vector<Track> tracks;
    int format = -1, ntracks = -1, division = 0;
    int errors = 0;
    std::string firsterror;

    int header(int format, int ntracks, int division) override {
        this->format = format;
        this->ntracks = ntracks;
        this->division = division;
        if (!output_ && format != 2)
            throw Stop{1};
        return 1;
    }
    int trackstart(int track, uint32_t, int) override {
        if ((size_t)track > tracks.size())
            tracks.resize((size_t)track);
        cur_ = &tracks[(size_t)track - 1];
        cur_->started = true;
        now_ = 0;
        // An output that failed in the channel scan holds nothing that can be compared.
        frozen_ = output_ && errors > 0;
        return 1;
    }
    int trackend(int) override {
        cur_ = nullptr;
        return 1;
    }
    int deltatime(uint32_t ticks) override {
        now_ += ticks;
        return 1;
    }
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        return add("rawevent " + std::to_string(status) + " " + hex(data, length));
    }
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        return meta(type, length, data);
    }
    int textevent(int type, int32_t length, const char*, const uint8_t* data) override {
        return meta(type, length, data);
    }
    int endoftrack() override { return 1; }
    int channelprefix(int channel) override { return dropped("channelprefix", {channel}); }
    int port(int port) override { return dropped("port", {port}); }
    int seqnumber(int number) override { return dropped("seqnumber", {number}); }
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override {
        return dropped("smpteoffset", {hours, minutes, seconds, frames, fractions});
    }
    int keysig(int sharps, int minor) override { return dropped("keysig", {sharps, minor}); }
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override {
        return add(text("timesig", {numerator, denom, clocks, thirtyseconds}));
    }
    int tempo(uint32_t msperbeat) override { return add(text("tempo", {msperbeat})); }
    int program(int channel, int program) override {
        return add(text("program", {channel, program}));
    }
    int control(int channel, int controller, int value) override {
        return add(text("control", {channel, controller, value}));
    }
    int noteon(int channel, int note, int velocity) override {
        return add(text(velocity != 0 ? "noteon" : "noteoff", {channel, note, velocity}));
    }
    int noteoff(int channel, int note, int velocity) override {
        return add(text("noteoff", {channel, note, velocity}));
    }
    int pitchbend(int channel, int value) override {
        return add(text("pitchbend", {channel, value & 0x3FFF}));
    }
    int keypressure(int channel, int note, int pressure) override {
        return add(text("keypressure", {channel, note, pressure}));
    }
    int chanpressure(int channel, int pressure) override {
        return add(text("chanpressure", {channel, pressure}));
    }
    int songposition(int position) override {
        return add(text("songposition", {position & 0x3FFF}));
    }
    int songselect(int song) override { return add(text("songselect", {song})); }
    int tunerequest() override { return add("tunerequest"); }
    int timingclock() override { return add("timingclock"); }
    int songstart() override { return add("songstart"); }
    int songcontinue() override { return add("songcontinue"); }
    int songstop() override { return add("songstop"); }
    int activesensing() override { return add("activesensing"); }
    int sysex(int32_t length, const uint8_t* data) override {
        if (output_) {
            CHECK(framed(length, data), "an output sysex whose prefix does not count its bytes");
            return add("sysex " + hex(data, length));
        }
        std::vector<uint8_t> body = reframed(length, data);
        if (body.size() > WINDOWSIZE) {
            if (cur_ != nullptr)
                cur_->partial = true;
            frozen_ = true;
            return 1;
        }
        // Read back, a corrected sysex can be one of the stored messages.
        const struct {
            const uint8_t* stored;
            const char* name;
        } resets[] = {{gmresetdata, "gmreset"},
                      {gsresetdata, "gsreset"},
                      {gsexitdata, "gsexit"},
                      {xgresetdata, "xgreset"}};
        for (const auto& r : resets) {
            if (matchsysex(r.stored, body.data(), (int32_t)body.size()))
                return add(r.name);
        }
        return add("sysex " + hex(body.data(), (int32_t)body.size()));
    }
    int xgreset() override { return dropped("xgreset", {}); }
    int gmreset() override { return dropped("gmreset", {}); }
    int gsreset() override { return dropped("gsreset", {}); }
    int gsexit() override { return dropped("gsexit", {}); }
    int error(const char* message) override {
        if (errors++ == 0)
            firsterror = message;
        if (!output_)
            throw Stop{1};
        frozen_ = true;
        return 1;
    }
    int warning(const char*) override { return 1; }

private:
    bool output_;
    Track* cur_ = nullptr;
    uint64_t now_ = 0;
    bool frozen_ = false;

    static std::string text(const char* name, std::initializer_list<long long> args) {
        std::string s = name;
        for (long long a : args)
            s += " " + std::to_string(a);
        return s;
    }
    int add(const std::string& what) {
        if (cur_ == nullptr)
            finding("event outside a track: " + what);
        if (!frozen_)
            cur_->events.push_back(Event{now_, what});
        return 1;
    }
    // Dropped by the tool; met in an output it is an event that should not be there.
    int dropped(const char* name, std::initializer_list<long long> args) {
        return output_ ? add(text(name, args)) : 1;
    }
    int meta(int type, int32_t length, const uint8_t* data) {
        if (length != 0 && data == nullptr && !output_)
            return 1;  // not written: the writer has no bytes for it
        return add("meta " + std::to_string(type & 0xFF) + " " + std::to_string(length) + " " +
                   hex(data, length));
    }
    // The count at the start of a sysex's data: at most four bytes, ending at the first
    // below 0x80. Returns how many bytes it takes, 0 when it is not complete.
    static int32_t prefix(int32_t length, const uint8_t* data, uint32_t& count) {
        count = 0;
        for (int32_t used = 1; used <= length && used <= 4; used++) {
            count = count << 7 | (data[used - 1] & 0x7F);
            if (data[used - 1] < 0x80)
                return used;
        }
        return 0;
    }
    // What the writer puts after F0: a leading F0 of the data dropped, then a prefix that
    // counts the bytes after it, replacing one that does not (or, when the data starts with
    // no complete count, going in front of it all).
    static std::vector<uint8_t> reframed(int32_t length, const uint8_t* data) {
        if (length > 0 && data[0] == 0xF0) {
            data++;
            length--;
        }
        uint32_t count;
        int32_t used = prefix(length, data, count);
        if (used > 0 && count == (uint32_t)(length - used))
            return std::vector<uint8_t>(data, data + length);
        uint32_t rest = (uint32_t)(length - used);
        std::vector<uint8_t> body;
        if (rest >= 0x80)
            body.push_back((uint8_t)(0x80 | rest >> 7));
        body.push_back((uint8_t)(rest & 0x7F));
        body.insert(body.end(), data + used, data + length);
        return body;
    }
    static bool framed(int32_t length, const uint8_t* data) {
        uint32_t count;
        int32_t used = prefix(length, data, count);
        return used > 0 && count == (uint32_t)(length - used);
    }
};

// The tool's reader with its process exit turned into a recorded stop.
class FuzzSplitter : public TrackSplitter {
public:
    explicit FuzzSplitter(const char* name) : TrackSplitter(name) {}

protected:
    void quit(int status) override { throw Stop{status}; }
};

static std::string makescratch() {
    const char* bases[] = {"/dev/shm", getenv("TMPDIR"), "/tmp"};
    for (const char* base : bases) {
        if (base == nullptr)
            continue;
        std::string dir = std::string(base) + "/seqfile-fuzz-XXXXXX";
        if (mkdtemp(&dir[0]) != nullptr)
            return dir;
    }
    finding("no scratch folder");
}

static std::vector<std::string> listfolder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

static const std::string& scratch() {
    static const std::string dir = makescratch();
    static bool cleanup = atexit([] {
                              for (const std::string& name : listfolder(scratch()))
                                  unlink((scratch() + "/" + name).c_str());
                              rmdir(scratch().c_str());
                          }) == 0;
    (void)cleanup;
    return dir;
}

static std::vector<uint8_t> slurp(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return bytes;
}

static std::string listing(const std::vector<Event>& events, size_t from) {
    std::string s;
    for (size_t i = from; i < events.size(); i++)
        s += "  @" + std::to_string(events[i].time) + " " + events[i].what + "\n";
    return s;
}

// The times the events get in the output: the writer cannot write a delta above
// 0x0FFFFFFF and clips a longer pause (dropped events can add up to one) to that.
static std::vector<Event> clipped(std::vector<Event> events) {
    uint64_t lastin = 0, lastout = 0;
    for (Event& e : events) {
        uint64_t gap = e.time - lastin;
        lastin = e.time;
        lastout += gap < 0x0FFFFFFF ? gap : 0x0FFFFFFF;
        e.time = lastout;
    }
    return events;
}

static void checkoutput(const std::string& path, const Model& input, const Track& track,
                        int number) {
    Model output(path.c_str(), true);
    std::string name = "output of track " + std::to_string(number);
    CHECK(output.getfile() != nullptr, name + " missing");
    int result = output.run();
    if (!track.partial) {
        CHECK(result == 1 && output.errors == 0,
              name + " does not read back: " + output.firsterror);
    }
    CHECK(output.format == 0 && output.ntracks == 1, name + " is not one track of format 0");
    CHECK(output.division == input.division, name + " has another division");
    CHECK(output.tracks.size() == 1 && output.tracks[0].started, name + " holds no track");
    const std::vector<Event>& got = output.tracks[0].events;
    std::vector<Event> want = track.events;
    want.insert(want.begin(), Event{0, "tempo 500000"});  // the tool's own, first
    want = clipped(want);
    bool same;
    if (!track.partial) {
        same = got == want;
    } else {
        // Read back as far as the framing allows: what came before an error must be the
        // start of what is expected, and without an error all of it must come first.
        size_t n = got.size() < want.size() ? got.size() : want.size();
        same = std::equal(got.begin(), got.begin() + (long)n, want.begin()) &&
               (output.errors > 0 || got.size() >= want.size());
    }
    CHECK(same,
          name + " holds other events\n want:\n" + listing(want, 0) + " got:\n" + listing(got, 0));
}

void fuzzsplit(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    for (const std::string& name : listfolder(dir))
        unlink((dir + "/" + name).c_str());
    std::string inpath = dir + "/in.mid";
    std::vector<uint8_t> bytes(data, data + size);
    FILE* f = fopen(inpath.c_str(), "wb");
    CHECK(f != nullptr, "cannot write the scratch input");
    if (size > 0)
        CHECK(fwrite(data, 1, size, f) == size, "cannot write the scratch input");
    fclose(f);

    Model input(inpath.c_str(), false);
    try {
        input.run();
    } catch (const Stop&) {
    }

    std::string prefix = dir + "/o";
    outprefix = prefix.c_str();
    inputname = inpath.c_str();
    quiet = 1;
    outputfailed = 0;
    {
        FuzzSplitter splitter(inpath.c_str());
        try {
            splitter.run();
        } catch (const Stop&) {
        }
    }
    // What main does after run(): the file of a track that reading left open is finished.
    closeoutput();
    CHECK(!outputfailed, "an output could not be written");
    CHECK(slurp(inpath) == bytes, "the input was changed");

    size_t started = 0;
    for (size_t i = 0; i < input.tracks.size(); i++) {
        if (!input.tracks[i].started)
            continue;
        started++;
        std::string out = prefix + std::to_string(i + 1) + ".mid";
        checkoutput(out, input, input.tracks[i], (int)i + 1);
    }
    CHECK(listfolder(dir).size() == started + 1, "output files of tracks never started");
}
