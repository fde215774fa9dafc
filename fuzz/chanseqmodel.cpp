// The chanseq target: its input check and its sorter over any bytes, as chanseq runs them,
// with the process exit turned into a recorded stop. The input must stay as it was and every
// temporary file must be closed (and so gone) when the run ends; a refused input leaves no
// file, an accepted one always a complete format-1 file whose tracks after the first hold
// one channel each, even after a read error, which fails.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "support/files.h"
#include "support/recorder.h"
#include "tool/chanseq/chanseq.h"

namespace {

class FuzzSorter : public ChannelSorter {
public:
    using ChannelSorter::ChannelSorter;

protected:
    void quit(int status) override { throw Stop{status}; }
};

// The output read back track by track: per track the channels of its channel messages,
// whether it began with a "Channel N" name at time 0, its end-of-track events and its end.
struct TrackShape {
    std::set<int> channels;
    int named = -1;  // the N of its first event's "Channel N" name, -1 none
    int ends = 0;
    bool endlast = true;  // nothing came after its end-of-track event
    uint64_t end = 0;
    bool whole = false;  // read to its trackend()
};

class Shape : public Recorder<SmfReader> {
public:
    explicit Shape(const char* name) : Recorder<SmfReader>(name) {}
    int format = -1, ntracks = -1, division = 0;
    std::vector<TrackShape> tracks;

    int header(int f, int n, int d) override {
        format = f;
        ntracks = n;
        division = d;
        return 1;
    }
    int trackstart(int, uint32_t, int) override {
        tracks.emplace_back();
        now_ = 0;
        first_ = true;
        return 1;
    }
    int trackend(int) override {
        if (!tracks.empty())
            tracks.back().whole = true;
        return 1;
    }
    int deltatime(uint32_t ticks) override {
        now_ += ticks;
        return 1;
    }
    int textevent(int type, int32_t length, const char*, const uint8_t* data) override {
        if (first_ && now_ == 0 && type == 3 && data != nullptr && !tracks.empty()) {
            std::string text((const char*)data, (size_t)length);
            for (int n = 1; n <= 16; n++)
                if (text == "Channel " + std::to_string(n))
                    tracks.back().named = n;
        }
        event();
        return 1;
    }
    int endoftrack() override {
        if (!tracks.empty()) {
            tracks.back().ends++;
            tracks.back().end = now_;
        }
        first_ = false;
        return 1;
    }
    int error(const char*) override { return 0; }
    int warning(const char*) override { return 1; }

protected:
    void checkchannel(int channel) override {
        if (!tracks.empty())
            tracks.back().channels.insert(channel);
    }
    // Every event callback that the recorder keeps passes here.
    void line(const std::string&, bool isevent) override {
        if (isevent)
            event();
    }

private:
    void event() {
        if (!tracks.empty() && tracks.back().ends > 0)
            tracks.back().endlast = false;
        first_ = false;
    }
    uint64_t now_ = 0;
    bool first_ = true;
};

// The descriptors the process has open; a temporary file left open would show here.
size_t openfiles() { return listfolder("/proc/self/fd").size(); }

void checkoutput(const std::string& path, int division) {
    Shape out(path.c_str());
    CHECK(out.getfile() != nullptr, "the output is missing");
    int read = out.run();
    // The split target's model reads it back too, for its checks of every sysex's and
    // escape's count, and to see whether a packet stands before a delta whose first byte is
    // F7: read back, that F7 ends the packet, and the times after it are not the ones
    // written.
    Model model(path.c_str(), true);
    model.run();
    // Complete whether the input was damaged or not: every track's length and end are
    // there, so it reads back to its end.
    CHECK(read || model.ambiguous, "the output cannot be read to its end: " + model.firsterror);
    CHECK(out.format == 1, "the output is not of format 1");
    CHECK(out.division == division, "the output has another division");
    CHECK(!out.tracks.empty() && out.tracks[0].whole, "the output has no conductor track");
    if (read)
        CHECK(out.tracks.size() == (size_t)out.ntracks, "the header counts other tracks");
    CHECK(out.tracks[0].channels.empty(), "a channel message on the conductor track");
    int lastchannel = -1;
    uint64_t end = out.tracks[0].end, latest = 0;
    for (const TrackShape& t : out.tracks)
        latest = t.end > latest ? t.end : latest;
    for (size_t i = 0; i < out.tracks.size(); i++) {
        const TrackShape& t = out.tracks[i];
        std::string name = "output track " + std::to_string(i + 1);
        // The tracks before one that cannot be read back to its end are checked.
        if (!t.whole)
            break;
        CHECK(t.ends == 1 && t.endlast, name + " does not end with one end-of-track");
        // The writer clips a pause above 0x0FFFFFFF, so only a shorter song ends alike.
        if (latest <= 0x0FFFFFFF && !model.ambiguous)
            CHECK(t.end == end, name + " ends at another time");
        if (i == 0)
            continue;
        CHECK(t.channels.size() == 1, name + " does not hold one channel");
        int channel = *t.channels.begin();
        CHECK(channel > lastchannel, name + " is out of channel order");
        CHECK(t.named == channel + 1, name + " is not named after its channel");
        lastchannel = channel;
    }
}

}  // namespace

void fuzzchanseq(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    std::string outpath = dir + "/out.mid";

    Model header(inpath.c_str(), true);
    bool accepted = header.readheader() && header.format != 2 && header.ntracks >= 1;

    size_t before = openfiles();
    inputname = inpath.c_str();
    quiet = 1;
    int status = 1;
    {
        SmfBound<FuzzSorter> sorter(inpath.c_str(), outpath.c_str());
        try {
            status = sorter.convert();
        } catch (const Stop& stop) {
            status = stop.status;
        }
    }
    CHECK(openfiles() == before, "a file is still open");
    CHECK(status == 0 || status == 1, "exit status");
    CHECK(accepted || status == 1, "an input that chanseq does not take was not refused");
    CHECK(readfile(inpath) == bytes, "the input was changed");
    CHECK(listfolder(dir).size() == (accepted ? 2u : 1u), "output made or missing");
    if (!accepted)
        return;
    // A damaged input, read as the merger salvages it, each track up to its first fault,
    // fails with the output complete all the same.
    Model input(inpath.c_str(), false);
    input.merging = true;
    input.readmerged();
    CHECK(input.errors == 0 || status == 1, "a damaged input sorted with status 0");
    checkoutput(outpath, header.division);
}
