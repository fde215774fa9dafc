// editseq's options: the texts its command line gives, their values, checked once before any
// file is looked at, and the kinds of events -drop names.
#ifndef EDITSEQ_OPTIONS_H
#define EDITSEQ_OPTIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A decimal number as written, exactly: num / den, den a power of ten from 1 to 10^9.
struct Decimal {
    uint64_t num = 0;
    uint64_t den = 1;
};

// A time given to -from or -to, as written; what it is in ticks depends on each input.
struct TimeSpec {
    enum Kind : uint8_t {
        NONE,     // not given
        TICKS,    // 1920
        BARS,     // 5:1, 5:2.5: bar and beat, each from 1
        SECONDS,  // 12.5s, 1:02.5s
    };
    Kind kind = NONE;
    const char* text = nullptr;  // the argument itself, for messages
    uint64_t ticks = 0;
    uint32_t bar = 0;
    Decimal beat;
    Decimal seconds;  // minutes included
};

// The kinds of events -drop leaves out, one bit each.
enum : uint32_t {
    DROPNOTE = 1u << 0,         // note-ons and note-offs
    DROPPRESSURE = 1u << 1,     // key and channel pressure
    DROPCONTROL = 1u << 2,      // control changes, the bend range's among them
    DROPPROGRAM = 1u << 3,      // program changes
    DROPBEND = 1u << 4,         // pitch bend
    DROPSYSEX = 1u << 5,        // sysex events, escapes and the reset messages
    DROPSYSTEM = 1u << 6,       // system common and real-time messages
    DROPTEXT = 1u << 7,         // text events of type 1 and of types 8 to 15
    DROPCOPYRIGHT = 1u << 8,    // type 2
    DROPTRACKNAME = 1u << 9,    // type 3
    DROPINSTRUMENT = 1u << 10,  // type 4
    DROPLYRIC = 1u << 11,       // type 5
    DROPMARKER = 1u << 12,      // type 6
    DROPCUEPOINT = 1u << 13,    // type 7
    DROPTEMPO = 1u << 14,
    DROPTIMESIG = 1u << 15,
    DROPKEYSIG = 1u << 16,
    DROPMETA = 1u << 17,  // every other meta event: sequence number, SMPTE offset, channel
                          // prefix, port and the types the reader does not decode
};

// The -drop bit of a text event of type 1..15.
uint32_t droptext(int type);

// Track numbers from 1, as -tracks and -xtracks list them: ranges in the order given.
class TrackList {
public:
    bool given() const { return !ranges_.empty(); }
    bool contains(uint32_t track) const;
    uint32_t highest() const;
    std::vector<std::pair<uint32_t, uint32_t>>& ranges() { return ranges_; }

private:
    std::vector<std::pair<uint32_t, uint32_t>> ranges_;
};

// Every option's value once checkedit() has accepted the command line.
struct EditOptions {
    TimeSpec from;
    TimeSpec to;
    TrackList tracks;            // -tracks: only these (and a format-1 file's first track)
    TrackList xtracks;           // -xtracks: not these
    uint16_t channels = 0xFFFF;  // bit c set: input channel c (0..15) is kept
    int8_t map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    int transpose = 0;
    bool transposedrums = false;
    enum : uint8_t { KEEPVELOCITY, SCALEVELOCITY, SHIFTVELOCITY } velocity = KEEPVELOCITY;
    Decimal scale;       // SCALEVELOCITY
    int shift = 0;       // SHIFTVELOCITY: -126..126
    Decimal speed;       // num 0: not given
    Decimal bpm;         // -tempo; num 0: not given
    uint32_t tempo = 0;  // -tempo's microseconds per quarter note, 1..0xFFFFFF; 0 none
    uint32_t drop = 0;
    bool nochase = false;
};

// The texts of the command line, as parseargs() stores them: null for an option not given.
struct EditArgs {
    const char* from = nullptr;
    const char* to = nullptr;
    const char* tracks = nullptr;
    const char* xtracks = nullptr;
    const char* channels = nullptr;
    const char* xchannels = nullptr;
    const char* map = nullptr;
    const char* transpose = nullptr;
    const char* velocity = nullptr;
    const char* speed = nullptr;
    const char* tempo = nullptr;
    const char* drop = nullptr;
    int nodrums = 0;
    int drums = 0;
    int transposedrums = 0;
    int nochase = 0;
};

// Turns args into options: true, or false with message set to the line to print, "option
// -from 1:x: not a time in ticks (1920), bars:beats (5:2.5) or seconds (12.5s, 1:02.5s)",
// without its newline. Two times of the same kind are compared here: -to must come after
// -from.
bool checkedit(const EditArgs& args, EditOptions& options, std::string& message);

// a < b for two times of one kind, TICKS, BARS or SECONDS.
bool timebefore(const TimeSpec& a, const TimeSpec& b);

#endif
