#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "support/files.h"
#include "tool/splitseq/splitseq.h"
#include "tool/splitseq/tempomap.h"

std::string listing(const std::vector<Event>& events, size_t from) {
    std::string s;
    for (size_t i = from; i < events.size(); i++)
        s += "  @" + std::to_string(events[i].time) + " " + events[i].what + "\n";
    return s;
}

// Limits each gap between events to 0x0FFFFFFF, the most a four-byte variable-length quantity
// holds, and moves later events up by what was cut. Times 0, 0x10000000, 0x10000005 become 0,
// 0x0FFFFFFF, 0x10000004. The times must not descend, or the unsigned gap wraps.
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

namespace {

// The tool's reader, with -tempomap or without, its process exit turned into a recorded stop.
template <class Splitter>
class FuzzSplitter : public Splitter {
public:
    template <class... Args>
    explicit FuzzSplitter(const char* name, Args... args) : Splitter(name, args...) {}

protected:
    void quit(int status) override { throw Stop{status}; }
};

// Splits the input as splitseq does, and then, as split() does after run(), finishes the
// file of a track that reading left open.
template <class Splitter, class... Args>
void runsplit(const std::string& inpath, Args... args) {
    SmfBound<FuzzSplitter<Splitter>> splitter(inpath.c_str(), args...);
    try {
        splitter.run();
    } catch (const Stop&) {
    }
    splitter.closeoutput();
    CHECK(!splitter.getoutputfailed(), "an output could not be written");
}

bool mapevent(const Event& e) {
    return e.what.compare(0, 6, "tempo ") == 0 || e.what.compare(0, 8, "timesig ") == 0;
}

// What track number holds with -tempomap: the tempo and time signatures of every other track
// of map (each track read up to its fault, as the merge model reads them) up to its own end,
// in merged order (time, then track), before its own events of the same time; but those of a
// later track at a time where the track has its own follow the last of these.
std::vector<Event> withmap(const std::vector<Track>& map, size_t number, const Track& track) {
    struct Copied {
        Event event;
        size_t track;
    };
    std::vector<Copied> copied;
    for (size_t t = 1; t <= map.size(); t++) {
        if (t == number)
            continue;
        for (const Event& e : map[t - 1].events) {
            if (mapevent(e))
                copied.push_back({e, t});
        }
    }
    std::stable_sort(copied.begin(), copied.end(), [](const Copied& a, const Copied& b) {
        return a.event.time != b.event.time ? a.event.time < b.event.time : a.track < b.track;
    });
    std::vector<Event> merged;
    size_t next = 0;
    // How many own tempo and time signatures at time stand at or after own event i.
    auto ownleft = [&track](size_t i, uint64_t time) {
        size_t n = 0;
        for (; i < track.events.size() && track.events[i].time == time; i++)
            n += mapevent(track.events[i]);
        return n;
    };
    auto copyupto = [&](uint64_t time, size_t left) {
        for (; next < copied.size() && copied[next].event.time <= time; next++) {
            const Copied& c = copied[next];
            if (c.event.time == time && c.track > number && left > 0)
                break;
            merged.push_back(c.event);
        }
    };
    for (size_t i = 0; i < track.events.size(); i++) {
        const Event& e = track.events[i];
        copyupto(e.time, ownleft(i, e.time));
        merged.push_back(e);
        if (mapevent(e) && ownleft(i + 1, e.time) == 0)
            copyupto(e.time, 0);
    }
    copyupto(track.end, 0);
    return merged;
}

void checkoutput(const std::string& path, const Model& input, const Track& track, int number) {
    Model output(path.c_str(), true);
    std::string name = "output of track " + std::to_string(number);
    CHECK(output.getfile() != nullptr, name + " missing");
    int result = output.run();
    if (!output.ambiguous)
        CHECK(result == 1 && output.errors == 0,
              name + " does not read back: " + output.firsterror);
    CHECK(output.format == 0 && output.ntracks == 1, name + " is not one track of format 0");
    CHECK(output.division == input.division, name + " has another division");
    CHECK(output.tracks.size() == 1 && output.tracks[0].started, name + " holds no track");
    const std::vector<Event>& got = output.tracks[0].events;
    std::vector<Event> want = track.events;
    // At time 0 it changes no gap, so it can go in before the clipping.
    want.insert(want.begin(), Event{0, "tempo 500000"});  // the tool's own, first
    want = clipped(want);
    bool same = got == want;
    // The size is compared first, since std::equal would otherwise read past the end of want.
    if (output.ambiguous)  // up to the ambiguity, the events expected
        same = got.size() <= want.size() && std::equal(got.begin(), got.end(), want.begin());
    CHECK(same,
          name + " holds other events\n want:\n" + listing(want, 0) + " got:\n" + listing(got, 0));
}

}  // namespace

static std::string makescratch() {
    const char* bases[] = {"/dev/shm", getenv("TMPDIR"), "/tmp"};
    for (const char* base : bases) {
        if (base == nullptr)
            continue;
        // mkdtemp() replaces the X's in place, so dir then holds the real name.
        std::string dir = std::string(base) + "/seqfile-fuzz-XXXXXX";
        if (mkdtemp(&dir[0]) != nullptr)
            return dir;
    }
    finding("no scratch folder");
}

const std::string& scratch() {
    static const std::string dir = makescratch();
    // Registered once, and after dir is constructed, so the handler runs before dir is destroyed.
    // abort() skips exit handlers, so a finding leaves the folder and its input behind.
    static bool cleanup = atexit([] {
                              for (const std::string& name : listfolder(scratch()))
                                  unlink((scratch() + "/" + name).c_str());
                              rmdir(scratch().c_str());
                          }) == 0;
    (void)cleanup;
    return dir;
}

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

void fuzzsplit(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);

    // A share of the inputs, by a bit of their bytes, goes through -tempomap, and a share of
    // those with a map of four entries in memory, the rest in a temporary file.
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bool tempomap = sum % 2 != 0;
    int32_t bound = sum % 4 == 3 ? 4 : TimeMap::MEMORYENTRIES;
    Model input(inpath.c_str(), false, tempomap);
    try {
        input.run();
    } catch (const Stop&) {
    }
    // The map: every track up to its own fault.
    Model map(inpath.c_str(), false);
    map.merging = true;
    if (tempomap && input.format == 1)
        map.readmerged();

    std::string prefix = dir + "/o";
    outprefix = prefix.c_str();
    inputname = inpath.c_str();
    quiet = 1;
    if (tempomap)
        runsplit<TempoSplitter>(inpath, bound);
    else
        runsplit<TrackSplitter>(inpath);
    CHECK(readfile(inpath) == bytes, "the input was changed");

    size_t started = 0;
    for (size_t i = 0; i < input.tracks.size(); i++) {
        if (!input.tracks[i].started)
            continue;
        started++;
        std::string out = prefix + std::to_string(i + 1) + ".mid";
        if (!tempomap || input.format != 1) {
            checkoutput(out, input, input.tracks[i], (int)i + 1);
            continue;
        }
        Track merged = input.tracks[i];
        merged.events = withmap(map.tracks, i + 1, merged);
        checkoutput(out, input, merged, (int)i + 1);
    }
    CHECK(listfolder(dir).size() == started + 1, "output files of tracks never started");
}
