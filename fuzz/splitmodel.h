// The split target's model of a file, and the scratch folder that the tool targets run in,
// shared by the split target (splitmodel.cpp) and the other tools' targets (mergeseqmodel.cpp,
// chanseqmodel.cpp, dumpseqmodel.cpp, infoseqmodel.cpp, editseqmodel.cpp), which take the
// scratch folder and what of the model they need from here.
#ifndef SEQFILE_FUZZ_SPLITMODEL_H
#define SEQFILE_FUZZ_SPLITMODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "seqfile/seqfile"
#include "support/recorder.h"

using namespace seqfile;

// The split target. A model reader goes over the input as the tool does (option bits
// clear, stopping at the first error, refusing formats other than 2) and keeps, per track,
// the events the output must hold in the form they take when read back: the tool's drops
// applied, a bendrange() as its three control changes (the reader's default expansion),
// a note-on of velocity 0 as a note-off, 14-bit values cut to 14 bits, text and other meta
// events alike by type and bytes, a tempo by its value. Events the writer refuses to write
// (data missing) are left out; their delta moves on to the next event, as every dropped
// event's does, which comparing absolute times takes care of. With -tempomap format 1 is
// taken too, and each track must hold the tempo and time signatures of every other track up
// to its own end as well, as the merge tools read the tracks (withmap() in splitmodel.cpp).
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
    std::vector<Event> events;
    uint64_t end = 0;  // the time of the last delta read, where its output ends
};

class Model : public SmfReader {
public:
    Model(const char* name, bool output, bool withmap = false)
        : SmfReader(name, nullptr, 0), output_(output), withmap_(withmap) {}

    std::vector<Track> tracks;
    // Set before readmerged() on an input: the rules of the tools that merge (mergeseq,
    // chanseq) instead of the split tool's.
    bool merging = false;
    // Set on an output where a packet stands before a delta time whose first byte is F7
    // (its top group 0x77, as in a delta of 15232 ticks): read back, that F7 is taken for
    // the end of a message whose count is one short. A tool writes that when it moves a
    // delta onto the event after a packet; what comes after it cannot be compared.
    bool ambiguous = false;
    int format = -1, ntracks = -1, division = 0;
    int errors = 0;
    std::string firsterror;

    int header(int format, int ntracks, int division) override {
        this->format = format;
        this->ntracks = ntracks;
        this->division = division;
        if (!output_ && !merging && format != 2 && !(withmap_ && format == 1))
            throw Stop{1};
        return 1;
    }
    int trackstart(int track, uint32_t, int) override {
        if ((size_t)track > tracks.size())
            tracks.resize((size_t)track);
        cur_ = &tracks[(size_t)track - 1];
        cur_->started = true;
        now_ = 0;
        // An output that reported a fault before this track holds nothing that can be
        // compared.
        frozen_ = output_ && errors > 0;
        return 1;
    }
    int trackend(int) override {
        cur_ = nullptr;
        return 1;
    }
    int deltatime(uint32_t ticks) override {
        now_ += ticks;
        if (cur_ != nullptr)
            cur_->end = now_;
        return 1;
    }
    // Only escapes come here (no raw flag is set); each is copied as it stands.
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        if (output_ && status == 0xF7)
            CHECK(framed(length, data), "an output escape whose count does not count its bytes");
        return add("rawevent " + std::to_string(status) + " " + datatext(length, data));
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
            if (!framed(length, data) && oneshort(length, data)) {
                ambiguous = true;
                frozen_ = true;
                return 1;
            }
            CHECK(framed(length, data), "an output sysex whose prefix does not count its bytes");
            return add("sysex " + datatext(length, data));
        }
        std::vector<uint8_t> body = reframed(length, data);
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
        return add("sysex " + datatext((int32_t)body.size(), body.data()));
    }
    int xgreset() override { return dropped("xgreset", {}); }
    int gmreset() override { return dropped("gmreset", {}); }
    int gsreset() override { return dropped("gsreset", {}); }
    int gsexit() override { return dropped("gsexit", {}); }
    int error(const char* message) override {
        if (errors++ == 0)
            firsterror = message;
        if (!output_ && !merging)
            throw Stop{1};
        // An input read for the merge goes on with its next track; what the event in which
        // the fault was met still delivers was not read.
        frozen_ = true;
        return 1;
    }

    // The merge tool's reading of an input, damaged or not: the tracks as the merger
    // locates them, each read alone from its chunk up to its first fault. A track without
    // its chunk header, and those after it, give nothing; neither do tracks after a chunk
    // that runs past the input. A track whose chunk runs past the input keeps the events
    // before the cut; an input of one track is read as the plain reader reads it. Returns
    // the number of tracks located.
    int readmerged() {
        if (!readheader())
            return 0;
        if (ntracks_ == 1) {
            curtrack_ = 1;
            if (skipchunks())
                readtrack(1);
            return 1;
        }
        const int64_t size = getsize();
        int located = 0;
        for (int t = 1; t <= ntracks_; t++) {
            curtrack_ = (uint16_t)t;
            stop_ = 0;  // a fault ends its own track only, as in the merger
            if (!skipchunks())
                break;
            const uint8_t* p = peek(8);
            bool chunk = p != nullptr && p[0] == 'M' && p[1] == 'T' && p[2] == 'r' && p[3] == 'k';
            int64_t start = (int64_t)filepos_ + 8;
            const uint16_t flags = flags_;
            flags_ = SKIPEVENTS;
            int announced = readtrack(t);
            flags_ = flags;
            int64_t end = start + tracklen_;
            if (end > INT32_MAX)
                end = INT32_MAX;
            if (!announced && (!chunk || size < 0 || end <= size))
                break;
            located++;
            if ((size_t)t > tracks.size())
                tracks.resize((size_t)t);
            cur_ = &tracks[(size_t)t - 1];
            frozen_ = false;
            now_ = 0;
            seek((int32_t)start);
            runningstatus_ = -1;
            // A chunk that runs past the input is located all the same; the merger delivers
            // the events that are there, so they are read.
            stop_ = 0;
            while (filepos_ < end) {
                uint32_t d = readvarlen();
                if (stop_)
                    break;
                now_ += d;
                if (readevent((int32_t)end) < 1 || stop_)
                    break;
            }
            cur_ = nullptr;
            seek((int32_t)end);
            if (size >= 0 && end > size)
                break;
        }
        return located;
    }
    int warning(const char*) override { return 1; }

private:
    bool output_;
    bool withmap_;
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
    // Dropped by the tool; met in an output it is an event that should not be there. The
    // tools that merge drop only channel prefixes and ports.
    int dropped(const char* name, std::initializer_list<long long> args) {
        std::string kind = name;
        bool kept = merging && kind != "channelprefix" && kind != "port";
        return output_ || kept ? add(text(name, args)) : 1;
    }
    int meta(int type, int32_t length, const uint8_t* data) {
        if (length != 0 && data == nullptr && !output_)
            return 1;  // not written: the writer has no bytes for it
        return add("meta " + std::to_string(type & 0xFF) + " " + std::to_string(length) + " " +
                   datatext(length, data));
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
    // What the writer puts after F0: a leading F0 of the data dropped unless it starts a
    // count of the bytes after it; then the data as they stand when their count is right,
    // a count exactly one short replaced, and any other count (or none) kept as data with
    // the count of all the bytes in front.
    static std::vector<uint8_t> reframed(int32_t length, const uint8_t* data) {
        if (length > 0 && data[0] == 0xF0 && !framed(length, data)) {
            data++;
            length--;
        }
        uint32_t count;
        int32_t used = prefix(length, data, count);
        if (used > 0 && count == (uint32_t)(length - used))
            return std::vector<uint8_t>(data, data + length);
        if (used == 0 || count + 1 != (uint32_t)(length - used))
            used = 0;
        uint32_t rest = (uint32_t)(length - used);
        std::vector<uint8_t> body;
        int n = 1 + (rest >= 1u << 7) + (rest >= 1u << 14) + (rest >= 1u << 21);
        for (int i = n - 1; i > 0; i--)
            body.push_back((uint8_t)(0x80 | (rest >> (7 * i) & 0x7F)));
        body.push_back((uint8_t)(rest & 0x7F));
        body.insert(body.end(), data + used, data + length);
        return body;
    }
    // A message ending in F7 whose count leaves that F7 out.
    static bool oneshort(int32_t length, const uint8_t* data) {
        uint32_t count;
        int32_t used = prefix(length, data, count);
        return used > 0 && data[length - 1] == 0xF7 && count + 1 == (uint32_t)(length - used);
    }
    static bool framed(int32_t length, const uint8_t* data) {
        uint32_t count;
        int32_t used = prefix(length, data, count);
        return used > 0 && count == (uint32_t)(length - used);
    }
};

// The scratch folder of the tool targets, made once and removed at exit.
const std::string& scratch();
// Empties the scratch folder and writes bytes to in.mid there; returns its path.
std::string scratchinput(const std::vector<uint8_t>& bytes);

// The events from index from on, one line each with its time, for a finding's report.
std::string listing(const std::vector<Event>& events, size_t from);
// The times the events get in an output: the writer cannot write a delta above 0x0FFFFFFF
// and clips a longer pause (dropped events can add up to one) to that.
std::vector<Event> clipped(std::vector<Event> events);

#endif
