/*
 * Encodes Standard MIDI File tracks in memory and writes each finished chunk to the caller's FILE.
 * generatemidi() runs one TrackMaker over the tracks in order, and since they all draw from the
 * same Random, a changed draw in one track alters everything after it. Within make(), each event
 * except the bend-range setting goes through begin(), which writes the delta, counts the event
 * and, given a GenStream, records it. Bytes and recorded events are thus built side by side and
 * must be changed together. generatetempi() uses none of this: its values come from plain
 * arithmetic on the track and tempo index.
 */
#include "bench/generate.h"

#include <cstring>
#include <string>

#include "support/bytes.h"

namespace {

// splitmix64: small, fast and the same everywhere, unlike the standard distributions.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        // The state steps by an odd constant modulo 2^64, so it visits every 64-bit value before
        // repeating, and a seed of 0 works like any other. The lines below only scramble the copy
        // in z.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0..n-1
    uint32_t below(uint32_t n) { return (uint32_t)(next() % n); }
    // Both ends are included. The full 32-bit range would make hi - lo + 1 wrap to 0, and below()
    // would then divide by zero.
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }

private:
    uint64_t state_;
};

// As variable-length numbers these take three bytes up to 2097151 and four above, against one or
// two for the ordinary deltas.
const uint32_t LARGEMIN = 1u << 20;
const uint32_t LARGEMAX = 16777215;

// Encodes one track and, when asked, keeps its events. Channel messages use running status
// as sequencers write them; after a meta or sysex event the status is written again.
class TrackMaker {
public:
    TrackMaker(Random& random, const GenOptions& options, GenStream* stream)
        : random_(random), options_(options), stream_(stream) {}

    int64_t make(int track, int64_t target, std::vector<uint8_t>& out);

private:
    // Zero stays zero, so the notes of a chord still start together when deltas are large. For a
    // nonzero delta the ticks asked for are discarded and a new number is drawn.
    uint32_t delta(uint32_t ticks) {
        if (ticks == 0 || !options_.largedeltas)
            return ticks;
        return random_.between(LARGEMIN, LARGEMAX);
    }
    void putvarlen(uint32_t value);
    GenEvent& begin(uint32_t ticks, GenKind kind);
    void channelmessage(uint32_t ticks, GenKind kind, uint8_t status, int count, uint8_t a,
                        uint8_t b);
    void noteon(uint32_t ticks, uint8_t note, uint8_t velocity) {
        channelmessage(ticks, GENNOTEON, (uint8_t)(0x90 | channel_), 2, note, velocity);
    }
    // Written as a note-on of velocity 0, which the reader reports as a note-off.
    void noteoff(uint32_t ticks, uint8_t note) {
        channelmessage(ticks, GENNOTEOFF, (uint8_t)(0x90 | channel_), 2, note, 0);
    }
    void control(uint32_t ticks, uint8_t controller, uint8_t value) {
        channelmessage(ticks, GENCONTROL, (uint8_t)(0xB0 | channel_), 2, controller, value);
    }
    void pitchbend(uint32_t ticks, uint32_t value);
    void meta(uint32_t ticks, GenKind kind, uint8_t type, const uint8_t* data, uint32_t len);
    void text(uint32_t ticks, uint8_t type, const std::string& text) {
        meta(ticks, GENTEXT, type, (const uint8_t*)text.data(), (uint32_t)text.size());
    }
    void tempo(uint32_t ticks, uint32_t msperbeat);
    // Whether the track gets tempo and time-signature events.
    bool conducts() const { return !options_.conductor || track_ == 1; }
    void sysex(uint32_t ticks, GenKind kind, const uint8_t* body, uint32_t len);
    void notegroup();

    // Held by reference, like options_, so both must outlive the maker; the random sequence runs
    // on from one track to the next.
    Random& random_;
    const GenOptions& options_;
    GenStream* stream_;
    // Set by make() to the caller's buffer; the helpers need it before they write anything.
    std::vector<uint8_t>* out_ = nullptr;
    int channel_ = 0;
    int track_ = 0;
    // The status byte in force for running status, or -1 for none, which equals no real status and
    // so forces the next channel message to write its own.
    int status_ = -1;
    int64_t events_ = 0;
};

// Splits the value into 7-bit groups, lowest first, then writes them in reverse with the top bit
// set on all but the last. 480 is 3 * 128 + 96, so it becomes 83 60. Zero still gives one byte,
// and bits above the 28th are dropped.
void TrackMaker::putvarlen(uint32_t value) {
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = (uint8_t)(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n > 0) {
        n--;
        out_->push_back((uint8_t)(bytes[n] | (n > 0 ? 0x80 : 0)));
    }
}

// The reference points into the events vector and is good only until the next event is appended.
// Without a stream it refers to a shared dummy, so callers can fill in fields without testing for
// null.
GenEvent& TrackMaker::begin(uint32_t ticks, GenKind kind) {
    putvarlen(ticks);
    events_++;
    static GenEvent scratch;
    if (stream_ == nullptr) {
        scratch = GenEvent();
        return scratch;
    }
    stream_->events.push_back(GenEvent());
    GenEvent& e = stream_->events.back();
    e.delta = ticks;
    e.kind = kind;
    e.channel = (uint8_t)channel_;
    return e;
}

void TrackMaker::channelmessage(uint32_t ticks, GenKind kind, uint8_t status, int count, uint8_t a,
                                uint8_t b) {
    GenEvent& e = begin(ticks, kind);
    e.a = a;
    e.b = b;
    // Note-offs are sent with the note-on status, so a run of notes on one channel writes the
    // status once and then two bytes per message.
    if (status != status_)
        out_->push_back(status);
    status_ = status;
    out_->push_back(a);
    if (count == 2)
        out_->push_back(b);
}

// The 14-bit value goes out low seven bits first: the centre, 8192, is 00 40. channelmessage()
// records just the two halves, so the whole value is added to the event it has just appended.
void TrackMaker::pitchbend(uint32_t ticks, uint32_t value) {
    uint8_t lsb = (uint8_t)(value & 0x7F), msb = (uint8_t)(value >> 7 & 0x7F);
    channelmessage(ticks, GENPITCHBEND, (uint8_t)(0xE0 | channel_), 2, lsb, msb);
    if (stream_ != nullptr)
        stream_->events.back().value = value & 0x3FFF;
}

void TrackMaker::meta(uint32_t ticks, GenKind kind, uint8_t type, const uint8_t* data,
                      uint32_t len) {
    GenEvent& e = begin(ticks, kind);
    e.a = type;
    e.value = len;
    if (stream_ != nullptr) {
        // The offset is taken before the data is appended. It is an index rather than a pointer
        // because the pool may move as it grows.
        e.offset = (uint32_t)stream_->pool.size();
        stream_->pool.insert(stream_->pool.end(), data, data + len);
    }
    out_->push_back(0xFF);
    out_->push_back(type);
    putvarlen(len);
    out_->insert(out_->end(), data, data + len);
    status_ = -1;
}

void TrackMaker::tempo(uint32_t ticks, uint32_t msperbeat) {
    // The replacement text has three bytes, as many as the tempo data, and the caller has already
    // drawn the tempo. Sizes and later draws therefore stay the same with or without a conductor
    // track.
    if (!conducts()) {
        text(ticks, 1, "bpm");
        return;
    }
    // The tempo is stored high byte first: 500000 is 07 A1 20.
    const uint8_t data[3] = {(uint8_t)(msperbeat >> 16), (uint8_t)(msperbeat >> 8),
                             (uint8_t)msperbeat};
    meta(ticks, GENTEMPO, 0x51, data, 3);
    // Replaces the data length that meta() stored, since a tempo event carries the tempo itself
    // here.
    if (stream_ != nullptr)
        stream_->events.back().value = msperbeat;
}

// body is what lies between the length prefix and the F7.
void TrackMaker::sysex(uint32_t ticks, GenKind kind, const uint8_t* body, uint32_t len) {
    begin(ticks, kind);
    // Taken after begin() has written the delta, so it marks the F0.
    size_t start = out_->size();
    out_->push_back(0xF0);
    putvarlen(len + 1);
    out_->insert(out_->end(), body, body + len);
    out_->push_back(0xF7);
    if (stream_ != nullptr) {
        GenEvent& e = stream_->events.back();
        e.offset = (uint32_t)stream_->pool.size();
        // The pool gets everything after the F0, length prefix and F7 included. A four-byte body
        // is written as F0 05, the body, F7, and value becomes 6.
        e.value = (uint32_t)(out_->size() - start - 1);
        stream_->pool.insert(stream_->pool.end(), out_->begin() + (long)start + 1, out_->end());
    }
    status_ = -1;
}

// A chord or a single note (drum hits on channel 9), then its release.
void TrackMaker::notegroup() {
    static const uint32_t gaps[] = {0, 30, 60, 60, 120, 120, 120, 240, 240, 480, 960};
    static const uint32_t lengths[] = {30, 60, 110, 120, 220, 240, 460, 480, 900};
    bool drums = channel_ == 9;
    // One group in four gets an uneven gap of 1 to 127 ticks; the others take one from the table,
    // where repeated entries weigh the choice.
    uint32_t gap = random_.below(4) == 0 ? random_.between(1, 127)
                                         : gaps[random_.below(sizeof gaps / sizeof *gaps)];
    uint32_t length =
        drums ? random_.between(10, 60) : lengths[random_.below(sizeof lengths / sizeof *lengths)];
    int count = drums ? (int)random_.between(1, 2) : (int)random_.between(1, 3);
    uint8_t notes[3];
    uint8_t root = drums ? (uint8_t)random_.between(35, 51) : (uint8_t)random_.between(36, 84);
    for (int i = 0; i < count; i++) {
        // Pitched notes lie 3 to 5 semitones above the root for the second and 6 to 10 for the
        // third, so a chord never repeats a note and its highest possible note is 84 + 10 = 94.
        // Drum hits are drawn separately and may coincide.
        notes[i] = (uint8_t)(drums ? random_.between(35, 51) : root + i * random_.between(3, 5));
        // Only the first note carries the gap; the others follow at delta 0 and sound with it. The
        // releases below do the same with the length.
        noteon(delta(i == 0 ? gap : 0), notes[i], (uint8_t)random_.between(40, 120));
    }
    for (int i = 0; i < count; i++)
        noteoff(delta(i == 0 ? length : 0), notes[i]);
}

// Fills out with the body of one track, without its chunk header, and returns its event count.
// Per-track state is reset first, so one maker and one buffer serve all tracks. Channels repeat
// every 16 tracks: track 10 gets channel 9, the drums, and track 17 channel 0 again.
int64_t TrackMaker::make(int track, int64_t target, std::vector<uint8_t>& out) {
    out_ = &out;
    out.clear();
    status_ = -1;
    events_ = 0;
    channel_ = (track - 1) % 16;
    track_ = track;

    text(0, 3, "Track " + std::to_string(track) + (channel_ == 9 ? " drums" : " part"));
    if (track == 1) {
        static const uint8_t gm[] = {0x7E, 0x7F, 0x09, 0x01};
        sysex(0, GENDROP, gm, sizeof gm);
    }
    static const uint8_t four[] = {4, 2, 24, 8};
    if (!conducts())
        text(0, 1, "4/4.");
    else
        meta(0, GENTIMESIG, 0x58, four, 4);
    // meta() left the type 0x58 in a, but a time signature is recorded as numerator and
    // denominator exponent: 4 and 2 stand for 4/4, as 1 << 2 is 4.
    if (conducts() && stream_ != nullptr) {
        stream_->events.back().a = 4;
        stream_->events.back().b = 2;
    }
    // The subtraction wraps in unsigned arithmetic and the cast keeps the low byte, giving -4 to 4
    // in two's complement: a draw of 0 becomes FC.
    const uint8_t key[] = {(uint8_t)(random_.between(0, 8) - 4), (uint8_t)random_.below(2)};
    meta(0, GENDROP, 0x59, key, 2);
    if (track % 8 == 1)
        tempo(0, random_.between(400000, 700000));
    channelmessage(0, GENPROGRAM, (uint8_t)(0xC0 | channel_), 1, (uint8_t)random_.below(128), 0);
    control(0, 7, (uint8_t)random_.between(80, 110));
    control(0, 10, (uint8_t)random_.below(128));
    control(0, 91, (uint8_t)random_.between(20, 60));
    if (track % 4 == 2) {
        // The bend-range setting, which the reader merges into one call; every status is
        // written, as the merge needs.
        out.insert(out.end(), {0x00, (uint8_t)(0xB0 | channel_), 0x65, 0x00});
        out.insert(out.end(), {0x00, (uint8_t)(0xB0 | channel_), 0x64, 0x00});
        out.insert(out.end(), {0x00, (uint8_t)(0xB0 | channel_), 0x06, 0x0C});
        // These messages bypass begin(), so they are counted here and recorded below by hand, with
        // the zero delta that GenEvent() supplies.
        events_ += 3;
        if (stream_ != nullptr) {
            for (uint8_t c : {0x65, 0x64, 0x06}) {
                stream_->events.push_back(GenEvent());
                GenEvent& e = stream_->events.back();
                e.kind = GENCONTROL;
                e.channel = (uint8_t)channel_;
                e.a = c;
                e.b = c == 0x06 ? 0x0C : 0;
            }
        }
        // The last status written above is still in force, so a controller that comes next may
        // leave its status out.
        status_ = 0xB0 | channel_;
    }

    static const char* words[] = {"la", "do", "mi", "fa", "so", "verse", "chorus", "bridge"};
    // The 4 keeps room for the shortest end of track, a one-byte delta and FF 2F 00. The size is
    // checked only between groups, so the last one may run past the target, and a very small
    // target still yields the opening events.
    while ((int64_t)out.size() + 4 < target) {
        // The thresholds are shares in a thousand: 760 for notes, 80 controllers, 90 bends, 15
        // programs, 20 pressure, 20 text, 5 tempo and 10 sysex.
        uint32_t r = random_.below(1000);
        if (r < 760) {
            notegroup();
        } else if (r < 840) {
            static const uint8_t controllers[] = {1, 11, 11, 64, 7, 10, 74, 71};
            uint8_t c = controllers[random_.below(sizeof controllers)];
            int steps = c == 64 ? 1 : (int)random_.between(1, 6);
            for (int i = 0; i < steps; i++)
                control(delta(random_.between(0, 40)), c,
                        (uint8_t)(c == 64 ? (i % 2 ? 0 : 127) : random_.below(128)));
        } else if (r < 930) {
            int steps = (int)random_.between(4, 12);
            uint32_t value = 8192;
            for (int i = 0; i < steps; i++) {
                // A random walk of at most 600 up or down per step. At most 11 walked values are
                // written before the return to centre, so they stay within 1592 and 14792, inside
                // the 14-bit range without clamping.
                value = (uint32_t)((int32_t)value + (int32_t)random_.between(0, 1200) - 600);
                pitchbend(delta(random_.between(5, 20)), i + 1 == steps ? 8192 : value);
            }
        } else if (r < 945) {
            channelmessage(delta(random_.between(0, 240)), GENPROGRAM, (uint8_t)(0xC0 | channel_),
                           1, (uint8_t)random_.below(128), 0);
        } else if (r < 965) {
            channelmessage(delta(random_.between(0, 60)), GENCHANPRESSURE,
                           (uint8_t)(0xD0 | channel_), 1, (uint8_t)random_.below(128), 0);
        } else if (r < 985) {
            static const uint8_t types[] = {1, 5, 5, 5, 6};
            std::string t = words[random_.below(8)];
            for (uint32_t n = random_.below(3); n > 0; n--)
                t += std::string(" ") + words[random_.below(8)];
            text(delta(random_.between(0, 120)), types[random_.below(5)], t);
        } else if (r < 990) {
            tempo(delta(random_.between(0, 480)), random_.between(300000, 900000));
        } else {
            // Non-commercial id 7D: never one of the reset messages the reader recognises.
            uint8_t body[11] = {0x7D};
            // The length counts the leading 7D, and its maximum must not exceed the size of body.
            uint32_t len = random_.between(4, 11);
            for (uint32_t i = 1; i < len; i++)
                body[i] = (uint8_t)random_.below(128);
            sysex(delta(random_.between(0, 240)), GENSYSEX, body, len);
        }
    }
    static const uint8_t none[1] = {0};
    meta(delta(random_.between(0, 480)), GENDROP, 0x2F, none, 0);
    return events_;
}

}  // namespace

int64_t generatemidi(const GenOptions& options, FILE* out, GenStream* stream) {
    Random random(options.seed * 0x2545F4914F6CDD1Dull + (options.largedeltas ? 7 : 0));
    TrackMaker maker(random, options, stream);
    int tracks = options.tracks;
    const std::vector<uint8_t> head = mthd(2, tracks, options.division);
    fwrite(head.data(), 1, head.size(), out);
    // Takes off the 14-byte file header and 8 bytes of chunk header per track. For 16 MB and 256
    // tracks this gives 65535 - 8 = 65527 bytes each.
    int64_t pertrack = (options.size - 14) / tracks - 8;
    std::vector<uint8_t> bytes;
    int64_t events = 0;
    if (stream != nullptr) {
        stream->events.clear();
        stream->pool.clear();
        stream->trackfirst.clear();
    }
    for (int track = 1; track <= tracks; track++) {
        if (stream != nullptr)
            stream->trackfirst.push_back((uint32_t)stream->events.size());
        events += maker.make(track, pertrack, bytes);
        const std::vector<uint8_t> chunk = mtrk(bytes);
        fwrite(chunk.data(), 1, chunk.size(), out);
    }
    // The closing entry lets a reader of the stream take track t as trackfirst[t] up to
    // trackfirst[t + 1], the last track included.
    if (stream != nullptr)
        stream->trackfirst.push_back((uint32_t)stream->events.size());
    return events;
}

int64_t generatetempi(int64_t tempi, int tracks, int division, FILE* out) {
    const std::vector<uint8_t> head = mthd(1, tracks, division);
    fwrite(head.data(), 1, head.size(), out);
    int64_t events = 0;
    for (int track = 1; track <= tracks; track++) {
        // The comparison adds 1 for the first tempi % tracks tracks: 10 tempi over 4 tracks are
        // shared as 3, 3, 2, 2. A track left with none still gets its end of track.
        int64_t count = tempi / tracks + (track <= tempi % tracks);
        uint8_t channel = (uint8_t)((track - 1) % 16);
        std::vector<uint8_t> bytes;
        for (int64_t i = 0; i < count; i++) {
            // Stays within 300000 and 899999. 7919 shares no factor with 600000, so a track
            // repeats no tempo within 600000 events.
            uint32_t msperbeat = 300000 + (uint32_t)((i * 7919 + track) % 600000);
            // Deltas of 1 to 3 ticks, so that the tracks' times meet and pass each other.
            bytes.push_back((uint8_t)(1 + (i + track) % 3));
            bytes.insert(bytes.end(), {0xFF, 0x51, 0x03, (uint8_t)(msperbeat >> 16),
                                       (uint8_t)(msperbeat >> 8), (uint8_t)msperbeat});
            // The note-off leaves out its status and relies on the note-on just before it; nothing
            // may come between them.
            bytes.insert(bytes.end(),
                         {0x00, (uint8_t)(0x90 | channel), 0x3C, 0x64, 0x00, 0x3C, 0x00});
        }
        bytes.insert(bytes.end(), {0x00, 0xFF, 0x2F, 0x00});
        events += count * 3 + 1;
        const std::vector<uint8_t> chunk = mtrk(bytes);
        fwrite(chunk.data(), 1, chunk.size(), out);
    }
    return events;
}
