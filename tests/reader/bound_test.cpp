// The reader's fast paths against its plain one. The bound decoder (SmfBound): the same
// callbacks with the same arguments, the same fields wherever a callback may read them, and
// the same bytes through a forwarder, while the runs of channel messages meet the window's
// end, the percentage's stretches, the track's end and every event that ends a run. The pass
// over channel messages (passchannels()): the other events with the same fields, wherever
// the messages it passes over stand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// The names of the callbacks a run makes; every other callback is outside any run.
const char* const RUNCALLBACKS[] = {
    "deltatime",      "noteon",    "noteoff",    "keypressure",   "control",       "program",
    "chanpressure",   "pitchbend", "bankselect", "modulation",    "breath",        "foot",
    "portamentotime", "dataentry", "volume",     "pan",           "expression",    "banklsb",
    "sustain",        "reverb",    "chorus",     "dataincrement", "datadecrement", "rpnlsb",
    "rpnmsb",         "rawevent"};

bool isruncallback(const std::string& text) {
    for (const char* name : RUNCALLBACKS) {
        if (text.compare(0, strlen(name), name) == 0 &&
            (text.size() == strlen(name) || text[strlen(name)] == ' '))
            return true;
    }
    return false;
}

// Logs every callback, and outside the callbacks of a run the fields the run brings up to
// date: the event's position, the clock, the window's place, the delta's bytes and the
// running status. Inside a run it reads only what the contract allows: the time and the
// track. Base is SmfReader or TrackMerger.
template <class Base = SmfReader>
class FieldRecorder : public Recorder<Base> {
public:
    using Recorder<Base>::Recorder;

protected:
    void line(const std::string& text, bool) override {
        if (isruncallback(text))
            this->log += text + " @" + std::to_string(this->ticks_) + " t" +
                         std::to_string(this->curtrack_) + "\n";
        else
            this->log += fieldline(text);
    }
    std::string fieldline(const std::string& text) const {
        return text + " @" + std::to_string(this->ticks_) + " " + std::to_string(this->eventpos_) +
               " " + std::to_string(this->filepos_) + " " + std::to_string(this->mstime_) + "." +
               std::to_string(this->msremainder_) + " v" + std::to_string(this->varlenbytes_) +
               " s" + std::to_string(this->runningstatus_) + " t" +
               std::to_string(this->curtrack_) + "\n";
    }
};

// The plain path's log of everything but the channel messages, their deltas, the
// bend-range sequence and the warnings, which the pass over channel messages leaves out.
class OtherRecorder : public FieldRecorder<> {
public:
    using FieldRecorder::FieldRecorder;

protected:
    void line(const std::string& text, bool) override {
        if (!isruncallback(text) && text.compare(0, 9, "bendrange") != 0 &&
            text.compare(0, 7, "warning") != 0)
            log += fieldline(text);
    }
};

// The same, each delta's deltatime() passing over the channel messages after it.
class PassingRecorder : public OtherRecorder {
public:
    using OtherRecorder::OtherRecorder;
    int32_t passed = 0;  // bytes, all tracks together

    int trackstart(int track, uint32_t length, int channel) override {
        end_ = (int32_t)(filepos_ + length);
        return OtherRecorder::trackstart(track, length, channel);
    }
    int deltatime(uint32_t) override {
        passed += passchannels(end_);
        return 1;
    }

private:
    int32_t end_ = 0;
};

// A reader that asks for RUNPOSITIONS: at every callback, those of a run too, the delta's
// bytes, the event's position and the read position, which a run then keeps exact.
class PositionRecorder : public FieldRecorder<> {
public:
    using FieldRecorder::FieldRecorder;
    static constexpr bool RUNPOSITIONS = true;

protected:
    void line(const std::string& text, bool event) override {
        FieldRecorder::line(text, event);
        log += "  v" + std::to_string(varlenbytes_) + " " + std::to_string(eventpos_) + " to " +
               std::to_string(filepos_) + "\n";
    }
};

// A delta as it stands in a track; with pad, in one byte more than it needs.
void putdelta(std::vector<uint8_t>& out, uint32_t ticks, bool pad = false) {
    if (pad)
        out.push_back(0x80);
    uint8_t b[4];
    int n = 1 + (ticks >= 1u << 7) + (ticks >= 1u << 14) + (ticks >= 1u << 21);
    for (int i = n - 1, v = (int)ticks; i >= 0; i--, v >>= 7)
        b[i] = (uint8_t)((v & 0x7F) | (i < n - 1 ? 0x80 : 0));
    out.insert(out.end(), b, b + n);
}

// A track of count events of every kind a run takes or ends at, in a fixed mix: running
// status, deltas of one to four bytes, a pause of 2^24, values of 0x80 and more, the
// bend-range sequence, tempo and text events and a sysex between the runs.
std::vector<uint8_t> mixedtrack(int pad, int count, int seed) {
    std::vector<uint8_t> t = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7), (uint8_t)(pad & 0x7F)};
    t.insert(t.end(), (size_t)pad, 'a');
    const uint32_t deltas[] = {0,      1, 0,        0x7F,     0x80, 0,        2, 0x3FFF,
                               0x4000, 1, 0x1FFFFF, 0x200000, 0,    0xFFFFFF, 3};
    uint32_t state = (uint32_t)seed;
    int last = -1;
    for (int k = 0; k < count; k++) {
        state = state * 1103515245u + 12345u;
        uint32_t r = state >> 16;
        uint32_t delta = k % 211 == 100 ? 0x1000000 : deltas[r % 15];
        putdelta(t, delta, k % 23 == 4 && delta < 0x200000);
        int ch = (int)(r >> 4) % 3;
        int kind = (int)(r >> 6) % 16;
        if (k % 53 == 20)
            kind = 16;  // the bend-range sequence
        else if (k % 41 == 7)
            kind = 17;  // a tempo
        else if (k % 67 == 30)
            kind = 18;  // a text
        else if (k % 101 == 50)
            kind = 19;  // a sysex
        std::vector<uint8_t> m;
        if (kind < 6)
            m = {(uint8_t)(0x90 | ch), (uint8_t)(0x30 + k % 40), (uint8_t)(k % 3 == 0 ? 0 : 0x40)};
        else if (kind < 8)
            m = {(uint8_t)(0x80 | ch), (uint8_t)(0x30 + k % 40), 0x40};
        else if (kind == 8)
            m = {(uint8_t)(0xA0 | ch), 0x3C, (uint8_t)(k % 128)};
        else if (kind == 9)
            m = {(uint8_t)(0xB0 | ch), (uint8_t)(k % 128), (uint8_t)(k % 29 == 0 ? 0x85 : 0x21)};
        else if (kind == 10)
            m = {(uint8_t)(0xB0 | ch), 7, 0x64};
        else if (kind == 11)
            m = {(uint8_t)(0xC0 | ch), (uint8_t)(k % 31 == 0 ? 0x90 : k % 128)};
        else if (kind == 12)
            m = {(uint8_t)(0xD0 | ch), 0x20};
        else if (kind < 16)
            m = {(uint8_t)(0xE0 | ch), (uint8_t)(k % 128), 0x40};
        else if (kind == 16)
            m = {(uint8_t)(0xB0 | ch), 0x65, 0x00, 0x00, (uint8_t)(0xB0 | ch), 0x64, 0x00, 0x00,
                 (uint8_t)(0xB0 | ch), 0x06, 0x0C};
        else if (kind == 17)
            m = {0xFF, 0x51, 0x03, 0x07, (uint8_t)(0xA1 + k % 5), 0x20};
        else if (kind == 18)
            m = {0xFF, 0x01, 0x02, 'x', 'y'};
        else
            m = {0xF0, 0x03, 0x43, 0x12, 0xF7};
        // Running status where the status repeats; after a meta event or a sysex each
        // message has its status byte.
        int status = m[0];
        if (status < 0xF0 && status == last && kind != 16)
            m.erase(m.begin());
        last = kind >= 17 ? -1 : kind == 16 ? (0xB0 | ch) : status;
        t.insert(t.end(), m.begin(), m.end());
    }
    return concat({t, hexbytes("00 FF 2F 00")});
}

template <class Reader>
std::string readlog(const std::string& path, uint8_t load, uint16_t flags, bool progress = true) {
    Reader reader(path.c_str(), nullptr, load);
    reader.showprogress = progress;
    reader.setflags(flags);
    int result = reader.run();
    return reader.log + "run " + std::to_string(result) + "\n";
}

// check(path, load) for every split of the first track's events against the window's end,
// from the file and loaded, the input whole and cut short at several places inside the
// events: two tracks of mixedtrack() in a file of the format, seeds first and first + 1.
template <class Check>
void sweepmixed(int format, int first, Check check) {
    for (int pad = 0; pad <= 12; pad++) {
        SCOPED_TRACE(pad);
        std::vector<uint8_t> file = concat({mthd(format, 2), mtrk(mixedtrack(pad, 1400, first)),
                                            mtrk(mixedtrack(3, 300, first + 1))});
        for (size_t cut : {file.size(), file.size() - 2, file.size() / 2 + 1, (size_t)1500}) {
            SCOPED_TRACE(cut);
            std::string path = scratchpath("input.mid");
            writefile(path, std::vector<uint8_t>(file.begin(), file.begin() + (long)cut));
            for (uint8_t load = 0; load <= 1; load++)
                check(path, load);
        }
    }
}

// With the flags that change the dispatch.
TEST(BoundDecoder, SameCallbacksAndFieldsAsThePlainPath) {
    sweepmixed(2, 1, [](const std::string& path, uint8_t load) {
        const uint16_t flagsets[] = {0, SmfReader::NOCONTROLSPLIT,
                                     SmfReader::RAWNOTES | SmfReader::RAWCONTROL};
        for (uint16_t flags : flagsets) {
            SCOPED_TRACE(flags);
            std::string plain = readlog<FieldRecorder<>>(path, load, flags);
            std::string bound = readlog<SmfBound<FieldRecorder<>>>(path, load, flags);
            ASSERT_EQ(bound, plain);
        }
    });
}

// A mixed track whose chunk ends with end instead of its end of track.
std::vector<uint8_t> openended(int pad, int count, int seed, const char* end) {
    std::vector<uint8_t> t = mixedtrack(pad, count, seed);
    t.resize(t.size() - 4);
    return concat({t, hexbytes(end)});
}

// The merger's runs (the events of one track at one time, and the delta after them) against
// its plain delivery: four tracks whose events meet at equal times and alternate, the
// first moved a byte at a time against the edges of its block and, loaded, of the window
// that the merger refills a few events at a time; the second's chunk ends right after a
// channel message, the third's after a delta, so that the next chunk's bytes follow; then
// the input cut inside the events, so that tracks end at their faults.
TEST(BoundDecoder, MergesAsThePlainPath) {
    const uint16_t flagsets[] = {0, SmfReader::NOCONTROLSPLIT,
                                 SmfReader::RAWNOTES | SmfReader::RAWCONTROL};
    for (int pad = 0; pad <= 12; pad++) {
        SCOPED_TRACE(pad);
        std::vector<uint8_t> file = concat(
            {mthd(1, 4), mtrk(mixedtrack(pad, 1400, 1)), mtrk(openended(3, 900, 2, "01 91 3C 40")),
             mtrk(openended(5, 500, 3, "00 91 3C 40 05")), mtrk(mixedtrack(7, 300, 5))});
        for (size_t cut : {file.size(), file.size() - 2, file.size() / 2 + 1, (size_t)1500}) {
            SCOPED_TRACE(cut);
            std::string path = scratchpath("input.mid");
            writefile(path, std::vector<uint8_t>(file.begin(), file.begin() + (long)cut));
            for (uint8_t load = 0; load <= 1; load++) {
                for (uint16_t flags : flagsets) {
                    SCOPED_TRACE(flags);
                    std::string plain = readlog<FieldRecorder<TrackMerger>>(path, load, flags);
                    std::string bound =
                        readlog<SmfBound<FieldRecorder<TrackMerger>>>(path, load, flags);
                    ASSERT_GT(plain.size(), 10000u);
                    ASSERT_EQ(bound, plain);
                }
            }
        }
    }
}

// With RUNPOSITIONS, the positions at every callback of a run are the plain path's, under
// every raw flag, as a reader that writes each byte of a file as text needs them.
TEST(BoundDecoder, RunPositionsAsThePlainPath) {
    const uint16_t flagsets[] = {0, SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE |
                                        SmfReader::RAWCONTROL | SmfReader::RAWPROGRAM |
                                        SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND |
                                        SmfReader::RAWSYSTEM | SmfReader::PLAINSYSEX};
    for (int pad = 0; pad <= 12; pad++) {
        SCOPED_TRACE(pad);
        std::vector<uint8_t> file =
            concat({mthd(2, 2), mtrk(mixedtrack(pad, 1400, 5)), mtrk(mixedtrack(3, 300, 6))});
        std::string path = scratchpath("input.mid");
        writefile(path, file);
        for (uint16_t flags : flagsets) {
            SCOPED_TRACE(flags);
            std::string plain = readlog<PositionRecorder>(path, 0, flags);
            std::string bound = readlog<SmfBound<PositionRecorder>>(path, 0, flags);
            ASSERT_EQ(bound, plain);
        }
    }
}

// The copier, bound and plain, writes the same bytes: the runs' callbacks reach the
// writer inlined, with the same deltas.
template <class Copier>
std::vector<uint8_t> copied(const std::string& in, const std::string& out, uint8_t load) {
    {
        SmfWriter writer(out.c_str());
        Copier copier(in.c_str(), nullptr, load);
        copier.setdest(&writer);
        copier.run();
    }
    return readfile(out);
}

TEST(BoundDecoder, CopiesTheSameBytes) {
    for (int pad = 0; pad <= 8; pad++) {
        SCOPED_TRACE(pad);
        std::vector<uint8_t> file =
            concat({mthd(1, 2), mtrk(mixedtrack(pad, 1400, 3)), mtrk(mixedtrack(5, 300, 4))});
        std::string path = scratchpath("input.mid");
        writefile(path, file);
        for (uint8_t load = 0; load <= 1; load++) {
            std::vector<uint8_t> plain = copied<SmfCopier>(path, scratchpath("plain.mid"), load);
            std::vector<uint8_t> bound =
                copied<SmfBound<SmfCopier>>(path, scratchpath("bound.mid"), load);
            ASSERT_GT(plain.size(), 4000u);
            ASSERT_EQ(hexstring(bound), hexstring(plain));
        }
    }
}

// Each event that is not a channel message comes at its time, with the fields of the plain
// path. (Progress may skip the percentages of what is passed over at once.)
TEST(ChannelPass, OtherEventsWithTheFieldsOfThePlainPath) {
    sweepmixed(1, 5, [](const std::string& path, uint8_t load) {
        std::string plain = readlog<OtherRecorder>(path, load, 0, false);
        std::string passing = readlog<PassingRecorder>(path, load, 0, false);
        ASSERT_EQ(passing, plain);
    });
}

struct PassCase {
    const char* name;
    std::vector<std::string> tracks;
    const char* log;  // PassingRecorder's lines up to the event's file position
    int32_t passed;   // bytes, all tracks together
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class ChannelPassCases : public testing::TestWithParam<PassCase> {};

// What is passed over, and the time and the two positions of what comes next, in a file
// whose first track starts at byte 22.
TEST_P(ChannelPassCases, PassesChannelMessagesOnly) {
    const PassCase& c = GetParam();
    std::string path = scratchpath("input.mid");
    writefile(path, smffile(1, 96, c.tracks));
    PassingRecorder reader(path.c_str());
    reader.run();
    std::string log, all = eventlines(reader.log);
    for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = all.substr(at, end - at);
        size_t cut = line.find(' ', line.find(' ', line.find(" @") + 2) + 1);
        log += line.substr(0, line.find(' ', cut + 1)) + "\n";
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(reader.passed, c.passed);
}

const PassCase passcases[] = {
    // Under running status, one-byte and longer deltas, statuses of one data byte and two.
    {"runningstatus",
     {"00 90 3C 64  10 3E 64  81 00 3C 00  00 C0 05  83 FF 7F 90 3E 00  05 FF 01 00  00 FF 2F 00"},
     "textevent 1 0 text null @65684 43 46\nendoftrack @65684 47 50\nendoffile @65684 50 50\n",
     20},
    // A meta event, then a data byte with no running status to continue: nothing to pass.
    {"nothing",
     {"00 FF 01 00  00 3C 64  00 FF 2F 00"},
     "textevent 1 0 text null @0 23 26\nerror illegal midi command 3C @0 27 28\n",
     0},
    // A delta ends at its fourth byte: the fifth, 0x80 or more, is the status after it.
    {"fourbytedelta",
     {"00 90 3C 64  FF FF FF FF 80 3C 40  00 FF 01 00  00 FF 2F 00"},
     "textevent 1 0 text null @268435455 34 37\nendoftrack @268435455 38 41\n"
     "endoffile @268435455 41 41\n",
     11},
    // The messages at the end of a chunk, with the next one in the window, are the reader's
    // to decode: an event follows what is passed over inside the chunk.
    {"chunkend",
     {"00 90 3C 64  00 3C 00  00 3E 64  00 3E 00", "00 FF 2F 00"},
     "endoftrack @0 44 47\nendoffile @0 47 47\n",
     7},
};

INSTANTIATE_TEST_SUITE_P(Reader, ChannelPassCases, testing::ValuesIn(passcases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
