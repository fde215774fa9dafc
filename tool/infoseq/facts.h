// What infoseq reports of one file, gathered in one pass over it and held in memory fixed
// by the limits below, whatever the input's length.
#ifndef INFOSEQ_FACTS_H
#define INFOSEQ_FACTS_H

#include <cstdint>
#include <string>
#include <vector>

// The most entries kept of any list (names, warnings, faults, the tracks of a format-2
// file), and the most bytes kept of one name. A list that had more counts them.
constexpr int MAXLISTED = 256;
constexpr int MAXNAME = 256;

// A tempo, a time signature or a key signature, each as one number: the one in force at the
// start of the song and the changes after it. The events at time 0 of a sequence set its
// start; every later one that sets another value is a change.
struct Setting {
    static constexpr int64_t NONE = -1;

    bool started = false;  // the first sequence's start is known
    int64_t first = NONE;  // in force at the start of the first sequence
    int64_t current = NONE;
    int64_t low = NONE;  // the least and the greatest value in force at any time
    int64_t high = NONE;
    uint64_t changes = 0;
    bool pending = false;  // the current sequence is still at time 0

    // A sequence starts with value in force (NONE for no signature).
    void startsequence(int64_t value);
    // An event that sets value; attime0 when it stands at time 0 of its sequence.
    void set(int64_t value, bool attime0);
    // The sequence has left time 0, or ended there: its start is known.
    void settle();

private:
    void include(int64_t value);
};

struct ChannelFacts {
    uint64_t notes = 0;
    uint64_t programs[4] = {};  // one bit per program byte in force at a note's onset
    uint8_t lowkey = 0, highkey = 0, lowvelocity = 0, highvelocity = 0;
};

struct Warning {
    std::string text;
    uint64_t count;
};

// The first fault of a track, or one that kept the file from being read at all (track 0).
struct Fault {
    std::string text;
    int32_t track = 0;   // 1 up, or 0: the header, or no file to read
    int64_t pos = -1;    // the byte where it was met, -1 when there is none
    uint64_t ticks = 0;  // the time up to which its track was read
    bool read = false;   // its track had its start, so ticks says how far it was read
};

struct TrackTime {
    uint32_t track;
    uint64_t ticks;
    uint64_t micros;
};

struct Facts {
    enum Status { OK, DAMAGED, UNREADABLE };

    std::string name;
    int64_t size = -1;  // -1 when it could not be measured
    Status status = OK;

    bool header = false;  // the header was read: the fields below it hold facts
    int format = 0;
    int declared = 0;    // the track count of the header
    uint32_t found = 0;  // the tracks that had their start
    uint32_t whole = 0;  // those read to their end
    int division = 0;    // as the header holds it, negative for SMPTE time
    bool timed = false;  // the division measures time: the seconds below hold it

    uint64_t ticks = 0;  // the length of the song, of its longest sequence in format 2
    uint64_t micros = 0;
    std::vector<TrackTime> tracktimes;  // format 2: each track's length
    uint32_t moretracktimes = 0;

    Setting tempo, timesig, keysig;  // timesig: numerator << 16 | denominator; keysig:
                                     // (sharps + 7) << 1 | minor
    ChannelFacts channels[16];
    uint64_t notes = 0;
    int32_t polyphony = 0;
    bool anynote = false;
    uint64_t firstnote = 0;  // microseconds
    bool anyend = false;
    uint64_t lastend = 0;

    std::vector<std::string> tracknames, instruments;
    uint64_t tracknamecount = 0, instrumentcount = 0;
    uint64_t lyrics = 0, texts = 0, markers = 0, cues = 0;
    uint64_t sysex = 0;
    uint8_t resets = 0;  // RESETGM, RESETGS, RESETXG
    std::vector<Warning> warnings;
    uint64_t morewarnings = 0;  // warnings of texts beyond MAXLISTED kinds

    std::vector<Fault> faults;  // in track order once the file is read
    uint32_t morefaults = 0;

    uint64_t play = 0, noteprint = 0;

    static constexpr uint8_t RESETGM = 1, RESETGS = 2, RESETXG = 4;

    // Empties every field for the next file, keeping the lists' memory.
    void reset();
    void addwarning(const char* text);
    // On facts just reset: the file could not be read at all, text its one fault, the whole
    // file's.
    void unreadable(const char* text);
    // The fault kept for track, or for the whole file with track 0; null when there is none.
    Fault* findfault(int32_t track);
    // A new fault for track: null when MAXLISTED are kept already, which counts it.
    Fault* addfault(int32_t track);
    // The first MAXNAME bytes of a name, when fewer than MAXLISTED are kept; count counts
    // every one.
    void addname(std::vector<std::string>& list, uint64_t& count, const uint8_t* data,
                 int32_t length);
};

#endif
