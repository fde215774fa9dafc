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
    explicit FuzzSplitter(const char* name) : Splitter(name) {}

protected:
    void quit(int status) override { throw Stop{status}; }
};

// Splits the input as splitseq does, and then, as split() does after run(), finishes the
// file of a track that reading left open.
template <class Splitter>
void runsplit(const std::string& inpath) {
    SmfBound<FuzzSplitter<Splitter>> splitter(inpath.c_str());
    try {
        splitter.run();
    } catch (const Stop&) {
    }
    splitter.closeoutput();
    CHECK(!splitter.getoutputfailed(), "an output could not be written");
}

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
    want.insert(want.begin(), Event{0, "tempo 500000"});  // the tool's own, first
    want = clipped(want);
    bool same = got == want;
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
    if (withmap)
        runsplit<TempoSplitter>(inpath);
    else
        runsplit<TrackSplitter>(inpath);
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
        Track merged = input.tracks[i];
        merged.events = withconductor(input.tracks[0], merged);
        checkoutput(out, input, merged, (int)i + 1);
    }
    CHECK(listfolder(dir).size() == started + 1, "output files of tracks never started");
}
