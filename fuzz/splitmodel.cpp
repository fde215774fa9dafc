#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "fuzz/harness.h"
#include "seqfile/seqfile"
#include "support/files.h"
#include "support/recorder.h"
#include "tool/mergeseq/merger.h"
#include "tool/splitseq/splitter.h"
#include "tool/splitseq/tempomap.h"

namespace {

// The split target. A model reader goes over the input as the tool does (option bits
// clear, stopping at the first error, refusing formats other than 2) and keeps, per track,
// the events the output must hold in the form they take when read back: the tool's drops
// applied, a bendrange() as its three control changes (the reader's default expansion),
// a note-on of velocity 0 as a note-off, 14-bit values cut to 14 bits, text and other meta
// events alike by type and bytes, a tempo by its value. Events the writer refuses to write
// (data missing) are left out; their delta moves on to the next event, as every dropped
// event's does, which comparing absolute times takes care of. With -tempomap format 1 is
// taken too, and each track after the first must hold the conductor's tempo and time
// signatures up to its own end as well (withconductor()).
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
    uint64_t end = 0;  // the time of the last delta read, where its output ends
};

class Model : public SmfReader {
public:
    Model(const char* name, bool output, bool withmap = false)
        : SmfReader(name, nullptr, 0), output_(output), withmap_(withmap) {}

    std::vector<Track> tracks;
    int format = -1, ntracks = -1, division = 0;
    int errors = 0;
    std::string firsterror;

    int header(int format, int ntracks, int division) override {
        this->format = format;
        this->ntracks = ntracks;
        this->division = division;
        if (!output_ && format != 2 && !(withmap_ && format == 1))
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
        if (cur_ != nullptr)
            cur_->end = now_;
        return 1;
    }
    int rawevent(int status, int32_t length, const uint8_t* data) override {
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
            CHECK(framed(length, data), "an output sysex whose prefix does not count its bytes");
            return add("sysex " + datatext(length, data));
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
        return add("sysex " + datatext((int32_t)body.size(), body.data()));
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
    // Dropped by the tool; met in an output it is an event that should not be there.
    int dropped(const char* name, std::initializer_list<long long> args) {
        return output_ ? add(text(name, args)) : 1;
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

// The tool's reader, with -tempomap or without, its process exit turned into a recorded stop.
template <class Splitter>
class FuzzSplitter : public Splitter {
public:
    explicit FuzzSplitter(const char* name) : Splitter(name) {}

protected:
    void quit(int status) override { throw Stop{status}; }
};

// What a track after the conductor holds with -tempomap: the conductor's tempo and time
// signatures up to the track's end merged in, before the track's own events of the same time.
std::vector<Event> withconductor(const Track& conductor, const Track& track) {
    std::vector<Event> merged;
    size_t i = 0;
    for (const Event& c : conductor.events) {
        if (c.time > track.end)
            break;
        if (c.what.compare(0, 6, "tempo ") != 0 && c.what.compare(0, 8, "timesig ") != 0)
            continue;
        for (; i < track.events.size() && track.events[i].time < c.time; i++)
            merged.push_back(track.events[i]);
        merged.push_back(c);
    }
    merged.insert(merged.end(), track.events.begin() + (long)i, track.events.end());
    return merged;
}

std::string makescratch() {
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

const std::string& scratch() {
    static const std::string dir = makescratch();
    static bool cleanup = atexit([] {
                              for (const std::string& name : listfolder(scratch()))
                                  unlink((scratch() + "/" + name).c_str());
                              rmdir(scratch().c_str());
                          }) == 0;
    (void)cleanup;
    return dir;
}

std::string listing(const std::vector<Event>& events, size_t from) {
    std::string s;
    for (size_t i = from; i < events.size(); i++)
        s += "  @" + std::to_string(events[i].time) + " " + events[i].what + "\n";
    return s;
}

// The times the events get in the output: the writer cannot write a delta above
// 0x0FFFFFFF and clips a longer pause (dropped events can add up to one) to that.
std::vector<Event> clipped(std::vector<Event> events) {
    uint64_t lastin = 0, lastout = 0;
    for (Event& e : events) {
        uint64_t gap = e.time - lastin;
        lastin = e.time;
        lastout += gap < 0x0FFFFFFF ? gap : 0x0FFFFFFF;
        e.time = lastout;
    }
    return events;
}

void checkoutput(const std::string& path, const Model& input, const Track& track, int number,
                 bool compare = true) {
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
    if (!compare) {
        same = true;
    } else if (!track.partial) {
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

// Empties the scratch folder and writes bytes to in.mid there; returns its path.
std::string scratchinput(const std::vector<uint8_t>& bytes) {
    const std::string& dir = scratch();
    for (const std::string& name : listfolder(dir))
        unlink((dir + "/" + name).c_str());
    std::string inpath = dir + "/in.mid";
    try {
        writefile(inpath, bytes);
    } catch (const std::exception& e) {
        finding(e.what());
    }
    return inpath;
}

// The merge tool's reader with its process exit turned into a recorded stop.
class FuzzMerger : public ToolMerger {
public:
    FuzzMerger(const char* name, FILE* f) : ToolMerger(name, f) {}

protected:
    void quit(int status) override { throw Stop{status}; }
};

// What the header of the input says, read by a reader that only records it.
class HeaderModel : public SmfReader {
public:
    explicit HeaderModel(const char* name) : SmfReader(name, nullptr, 0) {}
    int format = -1, ntracks = -1, division = 0;
    int header(int f, int n, int d) override {
        format = f;
        ntracks = n;
        division = d;
        return 1;
    }
    int error(const char*) override { return 0; }
    int warning(const char*) override { return 1; }
};

}  // namespace

void fuzzsplit(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);

    // A share of the inputs, by a bit of their bytes, goes through -tempomap.
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bool withmap = sum % 2 != 0;
    Model input(inpath.c_str(), false, withmap);
    try {
        input.run();
    } catch (const Stop&) {
    }

    std::string prefix = dir + "/o";
    outprefix = prefix.c_str();
    inputname = inpath.c_str();
    quiet = 1;
    outputfailed = 0;
    try {
        if (withmap) {
            FuzzSplitter<TempoSplitter> splitter(inpath.c_str());
            splitter.run();
        } else {
            FuzzSplitter<TrackSplitter> splitter(inpath.c_str());
            splitter.run();
        }
    } catch (const Stop&) {
    }
    // What main does after run(): the file of a track that reading left open is finished.
    closeoutput();
    CHECK(!outputfailed, "an output could not be written");
    CHECK(readfile(inpath) == bytes, "the input was changed");

    size_t started = 0;
    for (size_t i = 0; i < input.tracks.size(); i++) {
        if (!input.tracks[i].started)
            continue;
        started++;
        std::string out = prefix + std::to_string(i + 1) + ".mid";
        if (!withmap || input.format != 1 || i == 0) {
            checkoutput(out, input, input.tracks[i], (int)i + 1);
            continue;
        }
        // A conductor whose events the model stopped recording gives nothing to compare.
        Track merged = input.tracks[i];
        merged.events = withconductor(input.tracks[0], merged);
        checkoutput(out, input, merged, (int)i + 1, !input.tracks[0].partial);
    }
    CHECK(listfolder(dir).size() == started + 1, "output files of tracks never started");
}

// The merge tool: its header check, then its merger, as mergeseq runs them. The input must
// stay as it was; a refused input leaves nothing behind, an accepted one always a complete
// file of format 0 with one track and the input's division, even after a read error.
void fuzzmerge(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    std::string outpath = dir + "/out.mid";

    HeaderModel header(inpath.c_str());
    bool mergeable =
        header.readheader() && header.format != 2 && header.ntracks >= 1 && header.ntracks <= 255;

    inputname = inpath.c_str();
    outputname = outpath.c_str();
    quiet = 1;
    FILE* in = fopen(inpath.c_str(), "rb");
    CHECK(in != nullptr, "cannot open the scratch input");
    int status = checkheader(in);
    CHECK(status == (mergeable ? 0 : 1), "the header check disagrees with the header");
    if (status == 0) {
        FuzzMerger merger(inpath.c_str(), in);
        try {
            status = merger.merge();
        } catch (const Stop& stop) {
            status = stop.status;
        }
    }
    fclose(in);
    CHECK(status == 0 || status == 1, "exit status");
    CHECK(readfile(inpath) == bytes, "the input was changed");

    CHECK(listfolder(dir).size() == (mergeable ? 2u : 1u), "output made or missing");
    if (!mergeable)
        return;
    Model output(outpath.c_str(), true);
    CHECK(output.getfile() != nullptr, "the output is missing");
    output.run();
    CHECK(output.format == 0 && output.ntracks == 1, "the output is not one track of format 0");
    CHECK(output.division == header.division, "the output has another division");
    CHECK(output.tracks.size() == 1 && output.tracks[0].started, "the output holds no track");
}
