// The merge target: mergeseq's input check and its merger over any bytes, the output read
// back through the split target's model.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "support/files.h"
#include "tool/mergeseq/mergeseq.h"

namespace {

// The merge tool's reader with its process exit turned into a recorded stop.
class FuzzMerger : public ToolMerger {
public:
    using ToolMerger::ToolMerger;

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

// The merge tool: its input check, then its merger, as mergeseq runs them. The input must
// stay as it was; a refused input leaves nothing behind, an accepted one always a complete
// file of format 0 with one track and the input's division, even after a read error.
void fuzzmerge(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    std::string outpath = dir + "/out.mid";

    HeaderModel header(inpath.c_str());
    bool mergeable = header.readheader() && header.format != 2 && header.ntracks >= 1;

    inputname = inpath.c_str();
    quiet = 1;
    FILE* in = fopen(inpath.c_str(), "rb");
    CHECK(in != nullptr, "cannot open the scratch input");
    int status = 1;
    {
        SmfBound<FuzzMerger> merger(inpath.c_str(), outpath.c_str(), in);
        try {
            status = merger.convert();
        } catch (const Stop& stop) {
            status = stop.status;
        }
    }
    fclose(in);
    CHECK(status == 0 || status == 1, "exit status");
    CHECK(mergeable || status == 1, "an input that cannot be merged was not refused");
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

    // The output holds every event of every track the input model read, each track up to
    // its first fault, in the merged order: by time, the lower track first at equal times.
    // A damaged input is merged so, and fails with the output complete.
    Model input(inpath.c_str(), false);
    input.merging = true;
    input.readmerged();
    CHECK(input.errors == 0 || status == 1, "a damaged input merged with status 0");
    struct Placed {
        Event event;
        size_t track;
    };
    std::vector<Placed> all;
    for (size_t t = 0; t < input.tracks.size(); t++) {
        for (const Event& e : input.tracks[t].events) {
            if (e.time > UINT32_MAX)
                return;  // the merger's clock stops there; the model's does not
            all.push_back({e, t});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.event.time != b.event.time ? a.event.time < b.event.time : a.track < b.track;
    });
    std::vector<Event> want;
    for (const Placed& p : all)
        want.push_back(p.event);
    want = clipped(want);
    const std::vector<Event>& got = output.tracks[0].events;
    bool same = got == want;
    if (output.ambiguous)
        same = got.size() <= want.size() && std::equal(got.begin(), got.end(), want.begin());
    CHECK(same, "the output holds other events\n want:\n" + listing(want, 0) + " got:\n" +
                    listing(got, 0));
}
