// The editseq target: its options, chosen from a hash of the input so that every file of the
// corpus stays a file, then its editor over the bytes, with the process exit turned into a
// recorded stop. The input must stay as it was; an input the editor cannot take leaves no
// file, and an accepted one a complete file of the input's format and division that reads
// back to its end, whatever error follows the header, holding nothing that the options
// leave out, and with a cut every note ended.
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "support/files.h"
#include "support/recorder.h"
#include "tool/editseq/editseq.h"

namespace {

class FuzzEditor : public Editor {
public:
    using Editor::Editor;

protected:
    void quit(int status) override { throw Stop{status}; }
};

// The options of one run, each picked by a few bits of the hash; a value the tool refuses is
// a run that writes nothing.
struct Choice {
    std::vector<std::string> texts;  // kept alive for the arguments that point into them
    EditArgs args;
};

// One of values, by the hash, which is left with what the choice did not take.
const char* pick(uint64_t& h, std::initializer_list<const char*> values) {
    size_t n = values.size();
    const char* v = values.begin()[h % n];
    h /= n;
    return v;
}

void choose(Choice& c, uint64_t h) {
    c.texts.reserve(4);
    switch (h % 4) {
        case 1:
            c.texts.push_back(std::to_string(h / 4 % 700));
            c.texts.push_back(std::to_string(h / 4 % 700 + 1 + h / 2800 % 900));
            break;
        case 2:
            // Milliseconds, so that -from falls between two ticks as often as not.
            c.texts.push_back(std::to_string(h / 4 % 3) + "." +
                              std::to_string(1000 + h / 12 % 1000).substr(1) + "s");
            c.texts.push_back(std::to_string(h / 4 % 3 + 1) + "s");
            break;
        case 3:
            c.texts.push_back(std::to_string(1 + h / 4 % 3) + ":" + std::to_string(1 + h / 12 % 4));
            c.texts.push_back(std::to_string(4 + h / 48 % 3) + ":1.5");
            break;
        default:
            break;
    }
    h /= 4 * 3600;
    if (!c.texts.empty()) {
        c.args.from = h % 3 != 1 ? c.texts[0].c_str() : nullptr;
        c.args.to = h % 3 != 0 ? c.texts[1].c_str() : nullptr;
        h /= 3;
    }
    c.args.nochase = h % 2;
    h /= 2;
    c.args.tracks = pick(h, {nullptr, nullptr, "1", "2-3"});
    c.args.xtracks = pick(h, {nullptr, nullptr, nullptr, "1"});
    c.args.channels = pick(h, {nullptr, nullptr, "1-4"});
    c.args.xchannels = pick(h, {nullptr, nullptr, "2,10"});
    c.args.nodrums = h % 5 == 1;
    c.args.drums = h % 5 == 2;
    h /= 5;
    c.args.map = pick(h, {nullptr, nullptr, "2:1", "1:10,10:1"});
    c.args.transpose = pick(h, {nullptr, nullptr, "2", "-12", "100"});
    c.args.transposedrums = h % 3 == 1;
    h /= 3;
    c.args.velocity = pick(h, {nullptr, nullptr, "0.5", "+20", "-50"});
    c.args.speed = pick(h, {nullptr, nullptr, nullptr, "2", "0.5"});
    c.args.tempo = pick(h, {nullptr, nullptr, nullptr, "120", "4"});
    c.args.drop = pick(h, {nullptr, nullptr, nullptr, "note", "control,bend", "sysex,meta,text"});
}

// The output read back: per track its events' kinds, channels and times, its notes.
struct TrackShape {
    bool whole = false;
    int ends = 0;
    bool endlast = true;
    uint64_t end = 0;
    int open = 0;  // note-ons without their note-off at the end, the pitch counted per channel
    bool velocities = true;  // every note-on's velocity is 1..127
};

class Shape : public Recorder<SmfReader> {
public:
    explicit Shape(const char* name) : Recorder<SmfReader>(name) {}
    int format = -1, ntracks = -1, division = 0;
    std::vector<TrackShape> tracks;
    std::set<std::string> kinds;  // the names of the callbacks met
    std::set<int> channels;

    int header(int f, int n, int d) override {
        format = f;
        ntracks = n;
        division = d;
        return 1;
    }
    int trackstart(int, uint32_t, int) override {
        tracks.emplace_back();
        now_ = 0;
        sounding_.clear();
        return 1;
    }
    int trackend(int) override {
        if (!tracks.empty()) {
            tracks.back().whole = true;
            for (const auto& n : sounding_)
                tracks.back().open += n.second;
        }
        return 1;
    }
    int deltatime(uint32_t ticks) override {
        now_ += ticks;
        return 1;
    }
    int endoftrack() override {
        if (!tracks.empty()) {
            tracks.back().ends++;
            tracks.back().end = now_;
        }
        return 1;
    }
    // A pitch of 128 or more, a data byte the input held, is no note the editor ends.
    int noteon(int channel, int note, int velocity) override {
        if (!tracks.empty() && (velocity < 1 || velocity > 127))
            tracks.back().velocities = false;
        if (note < 128)
            sounding_[channel * 256 + note]++;
        return Recorder<SmfReader>::noteon(channel, note, velocity);
    }
    int noteoff(int channel, int note, int velocity) override {
        int& n = sounding_[channel * 256 + note];
        if (n > 0)
            n--;
        return Recorder<SmfReader>::noteoff(channel, note, velocity);
    }
    // All sound off and all notes off end the notes of their channel.
    int control(int channel, int controller, int value) override {
        if (controller == 120 || controller == 123) {
            for (int k = 0; k < 128; k++)
                sounding_[channel * 256 + k] = 0;
        }
        return Recorder<SmfReader>::control(channel, controller, value);
    }
    int error(const char*) override { return 0; }
    int warning(const char*) override { return 1; }

protected:
    void checkchannel(int channel) override { channels.insert(channel); }
    void line(const std::string& text, bool isevent) override {
        if (!isevent)
            return;
        kinds.insert(text.substr(0, text.find(' ')));
        if (!tracks.empty() && tracks.back().ends > 0)
            tracks.back().endlast = false;
    }

private:
    uint64_t now_ = 0;
    std::map<int, int> sounding_;
};

// The callbacks of each kind that -drop names, as the recorder names them.
const std::map<std::string, std::vector<std::string>> KINDNAMES = {
    {"note", {"noteon", "noteoff"}},
    {"control", {"control"}},
    {"bend", {"pitchbend"}},
    {"sysex", {"sysex", "rawevent", "gmreset", "gsreset", "gsexit", "xgreset"}},
    {"meta", {"metaevent", "seqnumber", "channelprefix", "port", "smpteoffset"}},
};

void checkoutput(const std::string& path, const Model& header, const EditOptions& o,
                 const EditArgs& args) {
    Model model(path.c_str(), true);
    model.run();
    if (model.ambiguous)
        return;
    Shape out(path.c_str());
    CHECK(out.getfile() != nullptr, "the output is missing");
    int read = out.run();
    CHECK(read, "the output cannot be read to its end: " + model.firsterror);
    CHECK(out.format == header.format, "the output has another format");
    CHECK(out.division == header.division, "the output has another division");
    CHECK(out.tracks.size() == (size_t)out.ntracks, "the header counts other tracks");
    // The channels a message may have in the output: the kept ones, moved.
    std::set<int> allowed;
    for (int c = 0; c < 16; c++) {
        if (o.channels >> c & 1)
            allowed.insert(o.map[c]);
    }
    for (int c : out.channels)
        CHECK(allowed.count(c) == 1, "a message on a channel left out: " + std::to_string(c));
    if (args.drop != nullptr) {
        std::string drop = std::string(",") + args.drop + ",";
        for (const auto& k : KINDNAMES) {
            if (drop.find("," + k.first + ",") == std::string::npos)
                continue;
            for (const std::string& name : k.second)
                CHECK(out.kinds.count(name) == 0, "a " + name + " that -drop leaves out");
        }
    }
    bool cut = o.from.kind != TimeSpec::NONE || o.to.kind != TimeSpec::NONE;
    for (size_t i = 0; i < out.tracks.size(); i++) {
        const TrackShape& t = out.tracks[i];
        std::string name = "output track " + std::to_string(i + 1);
        CHECK(t.whole && t.ends == 1 && t.endlast, name + " does not end with one end-of-track");
        if (cut)
            CHECK(t.open == 0, name + " ends with notes sounding");
        if (o.velocity != EditOptions::KEEPVELOCITY)
            CHECK(t.velocities, name + " has a velocity outside 1..127");
        if (o.to.kind == TimeSpec::TICKS && o.tempo == 0) {
            uint64_t from = o.from.kind == TimeSpec::TICKS ? o.from.ticks : 0;
            CHECK(t.end <= o.to.ticks - from, name + " ends after the range");
        }
    }
}

}  // namespace

void fuzzeditseq(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    std::string outpath = dir + "/out.mid";

    // FNV-1a: each byte of the input moves the options.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    Choice choice;
    choose(choice, h);
    std::string message;
    editargs = choice.args;
    editoptions = EditOptions();
    if (!checkedit(editargs, editoptions, message))
        return;

    Model header(inpath.c_str(), true);
    bool accepted = header.readheader() && header.ntracks >= 1;

    inputname = inpath.c_str();
    quiet = 1;
    int status = 1;
    {
        SmfBound<FuzzEditor> editor(inpath.c_str(), outpath.c_str());
        try {
            status = editor.convert();
        } catch (const Stop& stop) {
            status = stop.status;
        }
    }
    CHECK(status == 0 || status == 1, "exit status");
    CHECK(accepted || status == 1, "an input that editseq does not take was not refused");
    CHECK(readfile(inpath) == bytes, "the input was changed");
    bool written = listfolder(dir).size() == 2u;
    CHECK(accepted || !written, "an output for an input that was refused");
    if (!written) {
        CHECK(status == 1, "no output and status 0");
        return;
    }
    // A damaged input, read as the merger salvages it, fails; a track passed over is not
    // read, so with a choice of tracks its faults may go unseen.
    if (editargs.tracks == nullptr && editargs.xtracks == nullptr) {
        Model input(inpath.c_str(), false);
        input.merging = true;
        input.readmerged();
        CHECK(input.errors == 0 || status == 1, "a damaged input edited with status 0");
    }
    checkoutput(outpath, header, editoptions, editargs);
}
