// The two fingerprints of how a file plays, and the pairing of note-ons with note-offs that
// the second one needs. man/infoseq.1 defines both so that another program can compute
// them; this file is that definition in code.
#ifndef INFOSEQ_FINGERPRINT_H
#define INFOSEQ_FINGERPRINT_H

#include <cstddef>
#include <cstdint>

// Each fingerprint is a sum, modulo 2^64, of one hash per record. A sum does not depend on
// the order of its terms, so the records of one microsecond may come in any order and those
// of different times need no sorting: two files give the same sum when they hold the same
// records, each time included in its record. A record's hash is 64-bit FNV-1a over its
// bytes, then a mixer that spreads every bit of it over the whole word, so that the sum of
// many hashes stays as unlikely to collide as one hash.
constexpr uint64_t FNVBASIS = 0xCBF29CE484222325;
constexpr uint64_t FNVPRIME = 0x00000100000001B3;

inline uint64_t fnvbyte(uint64_t h, uint8_t byte) { return (h ^ byte) * FNVPRIME; }

inline uint64_t fnvbytes(uint64_t h, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; i++)
        h = fnvbyte(h, data[i]);
    return h;
}

// The bytes of value, count of them, the most significant first.
inline uint64_t fnvnumber(uint64_t h, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; i--)
        h = fnvbyte(h, (uint8_t)(value >> (8 * i)));
    return h;
}

inline uint64_t mixhash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCD;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53;
    k ^= k >> 33;
    return k;
}

// The play fingerprint: one record per message a player sends, its sequence number (two
// bytes), its time in microseconds (eight bytes) and its bytes as sent. The hash state after
// the first ten bytes is kept while the time stays, since most messages share their time
// with the one before.
class PlayPrint {
public:
    void reset() {
        sum_ = 0;
        valid_ = false;
    }
    // The time of the messages that follow.
    void settime(uint16_t sequence, uint64_t micros) {
        if (valid_ && micros == micros_ && sequence == sequence_)
            return;
        valid_ = true;
        sequence_ = sequence;
        micros_ = micros;
        prefix_ = fnvnumber(fnvnumber(FNVBASIS, sequence, 2), micros, 8);
    }
    void add(uint8_t status, uint8_t data1, uint8_t data2) {
        sum_ += mixhash(fnvbyte(fnvbyte(fnvbyte(prefix_, status), data1), data2));
    }
    void add(uint8_t status, uint8_t data1) {
        sum_ += mixhash(fnvbyte(fnvbyte(prefix_, status), data1));
    }
    void add(uint8_t status) { sum_ += mixhash(fnvbyte(prefix_, status)); }
    // A message of count bytes at data, after first when first is not negative (the F0 of
    // a system-exclusive message, which the reader delivers apart from its body).
    void add(int first, const uint8_t* data, size_t count) {
        uint64_t h = first >= 0 ? fnvbyte(prefix_, (uint8_t)first) : prefix_;
        sum_ += mixhash(fnvbytes(h, data, count));
    }
    uint64_t get() const { return sum_; }

private:
    uint64_t sum_ = 0;
    uint64_t prefix_ = 0;
    uint64_t micros_ = 0;
    uint16_t sequence_ = 0;
    bool valid_ = false;
};

// The notes that sound, per channel and key, each from its note-on to the note-off that ends
// it, and the notes fingerprint of those that ended: one record per note, its sequence
// number (two bytes), its onset and its duration in microseconds (eight bytes each), its
// channel, key, velocity and the program in force at its onset (one byte each).
//
// A key may hold up to DEPTH notes at once (a note-on before the note-off of the one
// before): a note-off ends the oldest. A note-on on a key that holds DEPTH notes ends the
// oldest of them first, at its own time. The notes of a key are a list in a pool with room
// for every key's DEPTH; a note that ends gives its place to the next to start, so a file
// touches only as much of the pool as it has notes sounding at once (16 bytes each): the
// table is 532 KiB, of which a song uses a few.
class NoteTable {
public:
    static constexpr int DEPTH = 8;
    static constexpr int KEYS = 16 * 256;  // the channel and the whole key byte as read

    // No note sounds, none has ended.
    void reset();
    void start(int channel, int key, int velocity, int program, uint64_t now);
    void stop(int channel, int key, uint64_t now);
    // Ends every note that sounds at now: the end of a sequence.
    void stopall(uint64_t now);
    // The notes of the sequence numbered sequence follow, 0 for formats 0 and 1.
    void setsequence(uint16_t sequence) { sequence_ = sequence; }

    int32_t getsounding() const { return sounding_; }
    uint64_t getprint() const { return sum_; }
    bool anyended() const { return ended_; }
    uint64_t getlastend() const { return lastend_; }

private:
    static constexpr int POOL = KEYS * DEPTH;
    static constexpr uint16_t NONE = 0xFFFF;
    struct Note {
        uint64_t onset;
        uint16_t what;  // velocity in the high byte, program in the low one
        uint16_t next;  // the key's next note, or the next free place; NONE at the end
    };
    static_assert(POOL <= NONE, "places numbered in 16 bits");

    uint8_t count_[KEYS];
    uint16_t first_[KEYS];  // the key's oldest note, when count_ says it has one
    uint16_t last_[KEYS];   // its newest
    Note pool_[POOL];
    uint16_t free_ = NONE;  // the places given back, newest first
    int32_t used_ = 0;      // the places ever given out: the part of the pool touched
    int32_t sounding_ = 0;
    uint16_t sequence_ = 0;
    uint64_t sum_ = 0;
    uint64_t lastend_ = 0;
    bool ended_ = false;

    // Ends the oldest note of key at now.
    void endoldest(int key, uint64_t now);
};

#endif
