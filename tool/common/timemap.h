// TimeMap, the tempo map of a whole file: every tempo and time-signature event of every
// track, gathered in one pass over the tracks and given back in the order of their times, as
// often as a caller walks it, each walk in fixed memory.
#ifndef SEQTOOL_TIMEMAP_H
#define SEQTOOL_TIMEMAP_H

#include <cstdint>
#include <cstdio>

#include "tool/common/command.h"

// gather() reads a Standard MIDI File of any format, track after track, and keeps each event
// that the reader decodes as a tempo (tempo()) or a time signature (timesig()), with its time
// in ticks from the start of its track and the number of its track. A Walk gives them back in
// merged order: by time, at equal times by track, and within a track in the file's order,
// which is the order in which TrackMerger delivers them. For a format-1 file that is the
// song's tempo map, which governs every track; in format 2, whose tracks are sequences of
// their own, a track's own entries are its map.
//
// The reading passes over runs of channel messages inside its window without decoding them,
// and decodes the other events without a callback of the caller's; a track whose bytes hold
// neither FF 51 nor FF 58, the start of every tempo and time signature, is not decoded at
// all, only looked through for them. Faults and warnings of
// the input are not reported: the caller's own reading meets them. A track gives its entries
// up to its first fault; the tracks are found by their chunk lengths, as TrackMerger finds
// them, so a fault inside a track leaves the later tracks in the map, but no track after one
// whose chunk header is not where it belongs or whose chunk runs past the input's end is
// looked for. A tempo or a time signature that the input's end cuts short is not kept.
//
// Memory: up to memoryentries entries (MEMORYENTRIES by default, 16 bytes each) in memory,
// allocated as they come; beyond that, all of them in a temporary file in TMPDIR (or /tmp),
// which has no name from its creation on and goes with the map. The file is sorted in runs of
// memoryentries entries, merged FANIN at a time (fewer below 9 entries) into one, with the
// memory of those entries as the blocks. During gather() a reader's window and its buffer for the
// longest event above the window come on top, and are freed when it returns. A Walk holds WALKBLOCK
// entries of its own, for a map in the file.
class TimeMap {
public:
    // The kind of an entry: the type of its meta event.
    enum : uint8_t {
        TEMPO = 0x51,
        TIMESIG = 0x58,
    };

    struct Entry {
        uint64_t tick;   // from the start of its track, as SmfReader::getticks() gives it
        uint16_t track;  // 1 up to the header's count
        uint8_t kind;    // TEMPO or TIMESIG
        uint8_t length;  // the bytes of data: 3 for a tempo, 4 for a time signature
        // What follows FF, the kind and the length in a track: a tempo's three bytes, most
        // significant first; a time signature's numerator, the exponent of its denominator
        // (below 16), its clocks per metronome click and its 32nd notes per quarter.
        // writer.metaevent(kind, length, data) writes the event as the track holds it.
        uint8_t data[4];

        // A tempo's microseconds per quarter note.
        uint32_t tempo() const {
            return (uint32_t)data[0] << 16 | (uint32_t)data[1] << 8 | data[2];
        }
    };

    static constexpr int32_t MEMORYENTRIES = 16384;
    static constexpr int32_t WALKBLOCK = 256;
    static constexpr int FANIN = 8;

    // memoryentries, at least 4, bounds the entries kept in memory.
    explicit TimeMap(int32_t memoryentries = MEMORYENTRIES);
    ~TimeMap();
    TimeMap(const TimeMap&) = delete;
    TimeMap& operator=(const TimeMap&) = delete;

    // Gathers the map of the input named name, opened here unless f, a stream the caller
    // opened and keeps, is given (one of them at least); what the map held before goes, and
    // every Walk over it with it. f is read at positions of its own, so a reader of the caller's on
    // the same stream must position it for every read, as a ByteSource does on a caller's stream
    // (not on a stream it opened itself). Returns 1 once the map is complete, also for an input
    // with faults (see above) or none at all; 0 with an empty map after a message on
    // standard error, after the label: the system's text for name when it cannot be opened,
    // "out of memory", "temporary file in DIR: TEXT" when the temporary file could not be
    // made (see openspool()), or "temporary file: TEXT" when it could not be written or read.
    int gather(const char* name, FILE* f = nullptr);

    // The entries gathered.
    int64_t getcount() const { return count_; }
    // 1 when they are in the temporary file.
    int getspilled() const { return spill_ != nullptr; }

    // One walk over the entries in merged order, from the first. Any number may go on at
    // once, each with its own position, while the map lives and is not gathered again.
    class Walk {
    public:
        explicit Walk(const TimeMap& map);
        // Back to the first entry.
        void rewind();
        // The next entry, valid until the next call of next() or rewind(); null after the
        // last one, and once a read of the temporary file failed.
        const Entry* next() {
            if (map_.spill_ == nullptr)
                return next_ < map_.count_ ? &map_.memory_[next_++] : nullptr;
            return nextfromfile();
        }
        // 1 once a read of the temporary file failed, after "temporary file: TEXT" on
        // standard error, after the label; the walk has ended then.
        int getfailed() const { return failed_; }

    private:
        const TimeMap& map_;
        int64_t next_;        // the index of the entry next() gives
        int64_t blockstart_;  // the index of block_[0]
        int32_t blocklen_;
        uint8_t failed_;
        Entry block_[WALKBLOCK];
        const Entry* nextfromfile();
    };

private:
    class Reader;
    // A sorted stretch of the temporary file, offset and count in entries. Merging FANIN
    // runs of one level makes one of the next, so the runs stand in the file in the order of
    // the input, and a merge of neighbours keeps the input's order at equal times.
    struct Run {
        int64_t offset;
        int64_t count;
        int level;
    };
    // At most fanin_ - 1 runs of each level wait on the stack, and each level's runs hold
    // fanin_ times the entries of the level below: an input that 32-bit positions reach holds
    // fewer than 2^29 entries (4 bytes each at the least), so 63 runs at the most.
    static constexpr int MAXRUNS = 64;

    int32_t bound_;
    int fanin_;          // FANIN, or fewer when bound_ has no room for a block per run
    Entry* memory_;      // allocated entries, at most bound_; null after a spilled gather()
    int32_t allocated_;  // entries memory_ holds room for
    int32_t used_;       // entries in memory_ not yet in the file
    int64_t count_;
    uint8_t failed_;
    FILE* spill_;      // the temporary file, or null
    int64_t fileend_;  // entries written to it, whether in a run of the stack or not
    Run runs_[MAXRUNS];
    int nruns_;
    Run whole_;  // the one run a spilled map ends with

    void clear();
    void add(uint64_t tick, uint16_t track, uint8_t kind, const uint8_t* data, uint8_t length);
    int finish();
    int spill();
    int merge(int k);
    void sortmemory();
    // The temporary file's one door each way, after openspill().
    int openspill();
    int putentries(const Entry* entries, int32_t n);
    int getentries(int64_t at, Entry* entries, int32_t n) const;
};

#endif
