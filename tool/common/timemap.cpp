#include "tool/common/timemap.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tool/common/output.h"

namespace {

// The channel messages that passchannels() leaves, at the window's end, go undecoded to the
// default rawevent(), and sysex events to the default sysex(), which do nothing: only the meta
// events are decoded.
const uint16_t MAPFLAGS = SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE | SmfReader::RAWCONTROL |
                          SmfReader::RAWPROGRAM | SmfReader::RAWCHANPRESSURE |
                          SmfReader::RAWPITCHBEND | SmfReader::PLAINSYSEX;

// The head of a track chunk: MTrk and the length.
const int16_t CHUNKHEAD = 8;

// A delta of up to four bytes that starts at a chunk's last byte puts the event after it
// three bytes past the chunk, and its type one more.
const int64_t MAPSLACK = 5;

// Whether the n bytes at p, after the byte before, hold FF 51 or FF 58.
bool holdsmapbytes(uint8_t before, const uint8_t* p, int32_t n) {
    if (before == 0xFF && (p[0] == 0x51 || p[0] == 0x58))
        return true;
    const uint8_t* const last = p + n - 1;
    for (const uint8_t* q = p; q < last; q++) {
        q = (const uint8_t*)memchr(q, 0xFF, (size_t)(last - q));
        if (q == nullptr)
            return false;
        if (q[1] == 0x51 || q[1] == 0x58)
            return true;
    }
    return false;
}

bool earlier(const TimeMap::Entry& a, const TimeMap::Entry& b) { return a.tick < b.tick; }

}  // namespace

// The reading of gather(): the reader's own track loop, unbound, which passes over the runs of
// channel messages from deltatime(), and the two kinds of entry from their callbacks.
class TimeMap::Reader : public SmfReader {
public:
    Reader(TimeMap& map, const char* name, FILE* f) : SmfReader(name, f, 0), map_(map) {
        setflags(MAPFLAGS);
        cutevents_ = 0;
    }

    // Every track from the first, as far as they can be found.
    void readall() {
        if (!readheader())
            return;
        for (int track = 1; track <= ntracks_ && !map_.failed_; track++) {
            curtrack_ = (uint16_t)track;
            started_ = 0;
            if (!skipchunks())
                return;
            if (passover() || readtrack(track))
                continue;
            // Without its chunk header the track is not there, and a chunk that runs past
            // the input leaves no room for another; otherwise the next one follows its end.
            if (!started_ || getsize() < 0 || end_ > getsize())
                return;
            seek(end_);
        }
    }

    // A track whose bytes hold neither FF 51 nor FF 58, with which every tempo and every time
    // signature starts, holds neither: 1 when the chunk at the read position is such a track,
    // whole in the input, and the reader stands at its end; else 0, with the reader where it
    // stood. The bytes looked at are those the track loop can take an event from: the
    // chunk's, and up to MAPSLACK after it, where a delta started before its end can put an
    // event's status and type.
    int passover() {
        const int32_t start = filepos_;
        const uint8_t* head = peek(CHUNKHEAD);
        if (head == nullptr || memcmp(head, "MTrk", 4) != 0)
            return 0;
        uint32_t length =
            (uint32_t)head[4] << 24 | (uint32_t)head[5] << 16 | (uint32_t)head[6] << 8 | head[7];
        int64_t end = (int64_t)start + CHUNKHEAD + length;
        if (getsize() < 0 || end > getsize())
            return 0;
        consume(CHUNKHEAD);
        int64_t left = std::min(end + MAPSLACK, (int64_t)getsize()) - filepos_;
        uint8_t before = 0;
        while (left > 0) {
            int32_t n = (int32_t)std::min(left, (int64_t)WINDOWSIZE);
            const uint8_t* p = read(n);
            if (p == nullptr || holdsmapbytes(before, p, n)) {
                seek(start);
                return 0;
            }
            before = p[n - 1];
            left -= n;
        }
        seek((int32_t)end);
        return 1;
    }

    int trackstart(int, uint32_t length, int) override {
        // The reader stands at the chunk's first event; a length past what positions hold
        // ends at the largest one, as the reader's own end does.
        int64_t end = (int64_t)filepos_ + length;
        end_ = end > INT32_MAX ? INT32_MAX : (int32_t)end;
        started_ = 1;
        return 1;
    }

    // The reader stands at the event of this delta: the channel messages from there on, in
    // the window, are passed over at once.
    int deltatime(uint32_t) override {
        passchannels(end_);
        return 1;
    }

    int tempo(uint32_t msperbeat) override {
        uint8_t data[3] = {(uint8_t)(msperbeat >> 16), (uint8_t)(msperbeat >> 8),
                           (uint8_t)msperbeat};
        map_.add(ticks_, curtrack_, TEMPO, data, 3);
        return 1;
    }

    // denom is a power of two below 2^16, as the reader decodes it.
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override {
        uint8_t exponent = 0;
        while (exponent < 15 && (1 << exponent) < denom)
            exponent++;
        uint8_t data[4] = {(uint8_t)numerator, exponent, (uint8_t)clocks, (uint8_t)thirtyseconds};
        map_.add(ticks_, curtrack_, TIMESIG, data, 4);
        return 1;
    }

    // The caller's own reading reports them.
    int error(const char*) override { return 0; }
    int warning(const char*) override { return 1; }

private:
    TimeMap& map_;
    int32_t end_ = 0;      // of the current track's chunk
    uint8_t started_ = 0;  // the current track has had its trackstart()
};

TimeMap::TimeMap(int32_t memoryentries)
    : bound_(memoryentries),
      fanin_(std::min(FANIN, memoryentries - 1)),
      memory_(nullptr),
      allocated_(0),
      used_(0),
      count_(0),
      failed_(0),
      spill_(nullptr),
      fileend_(0),
      runs_(),
      nruns_(0),
      whole_() {
    SEQFILE_REQUIRE(memoryentries >= 4);
}

TimeMap::~TimeMap() { clear(); }

void TimeMap::clear() {
    free(memory_);
    memory_ = nullptr;
    allocated_ = 0;
    used_ = 0;
    count_ = 0;
    failed_ = 0;
    if (spill_ != nullptr)
        fclose(spill_);
    spill_ = nullptr;
    fileend_ = 0;
    nruns_ = 0;
    whole_ = Run();
}

int TimeMap::gather(const char* name, FILE* f) {
    SEQFILE_REQUIRE(name != nullptr || f != nullptr);
    clear();
    Reader reader(*this, name, f);
    if (reader.getfile() == nullptr) {
        showsystemerror(name, errno);
        return 0;
    }
    reader.readall();
    if (failed_ || !finish()) {
        clear();
        return 0;
    }
    return 1;
}

void TimeMap::add(uint64_t tick, uint16_t track, uint8_t kind, const uint8_t* data,
                  uint8_t length) {
    if (failed_)
        return;
    if (used_ == allocated_) {
        if (allocated_ == bound_) {
            if (!spill()) {
                failed_ = 1;
                return;
            }
        } else {
            // Grown by doubling, so that a song's few entries take little.
            int32_t room = allocated_ < bound_ / 2 ? std::max(allocated_ * 2, (int32_t)64) : bound_;
            room = std::min(room, bound_);
            Entry* grown = (Entry*)realloc(memory_, (size_t)room * sizeof(Entry));
            if (grown == nullptr) {
                showlabel(stderr);
                fputs("out of memory\n", stderr);
                failed_ = 1;
                return;
            }
            memory_ = grown;
            allocated_ = room;
        }
    }
    Entry& e = memory_[used_++];
    e.tick = tick;
    e.track = track;
    e.kind = kind;
    e.length = length;
    memset(e.data, 0, sizeof e.data);
    memcpy(e.data, data, length);
    count_++;
}

// Within a track the entries come in time order and the tracks one after the other, so a
// sort that keeps equal times in the order they came gives the merged order.
void TimeMap::sortmemory() { std::stable_sort(memory_, memory_ + used_, earlier); }

int TimeMap::finish() {
    if (spill_ == nullptr) {
        sortmemory();
        return 1;
    }
    if (used_ > 0 && !spill())
        return 0;
    while (nruns_ > 1) {
        if (!merge(std::min(nruns_, fanin_)))
            return 0;
    }
    whole_ = runs_[0];
    // The walks read the file; the memory is not needed any more.
    free(memory_);
    memory_ = nullptr;
    allocated_ = 0;
    return 1;
}

// The entries in memory, sorted, become the newest run; then every fanin_ runs of one level
// on top of the stack become one of the next level.
int TimeMap::spill() {
    if (spill_ == nullptr && !openspill())
        return 0;
    sortmemory();
    Run run = {fileend_, used_, 0};
    if (!putentries(memory_, used_))
        return 0;
    used_ = 0;
    // Never full (see MAXRUNS), but a full stack would be merged all the same.
    if (nruns_ == MAXRUNS && !merge(fanin_))
        return 0;
    runs_[nruns_++] = run;
    while (nruns_ >= fanin_ && runs_[nruns_ - fanin_].level == runs_[nruns_ - 1].level) {
        if (!merge(fanin_))
            return 0;
    }
    return 1;
}

// The k runs on top of the stack, neighbours in the file's order, merged into one at the
// file's end: k blocks of memory_ for them and one for the output. At equal times the lower
// run comes first, which keeps the input's order.
int TimeMap::merge(int k) {
    struct Cursor {
        int64_t next;  // the next entry of the run not yet in the block
        int64_t end;
        Entry* block;
        int32_t pos;
        int32_t len;
    };
    Cursor cursors[FANIN];
    const int32_t block = bound_ / (k + 1);
    Run* in = &runs_[nruns_ - k];
    Run out = {fileend_, 0, 0};
    for (int i = 0; i < k; i++) {
        cursors[i] = {in[i].offset, in[i].offset + in[i].count, memory_ + i * block, 0, 0};
        out.count += in[i].count;
        out.level = std::max(out.level, in[i].level + 1);
    }
    Entry* outblock = memory_ + k * block;
    int32_t outlen = 0;
    for (;;) {
        int best = -1;
        for (int i = 0; i < k; i++) {
            Cursor& c = cursors[i];
            if (c.pos == c.len && c.next < c.end) {
                int32_t n = (int32_t)std::min((int64_t)block, c.end - c.next);
                if (!getentries(c.next, c.block, n))
                    return 0;
                c.next += n;
                c.pos = 0;
                c.len = n;
            }
            if (c.pos < c.len &&
                (best < 0 || c.block[c.pos].tick < cursors[best].block[cursors[best].pos].tick))
                best = i;
        }
        if (best < 0)
            break;
        outblock[outlen++] = cursors[best].block[cursors[best].pos++];
        if (outlen == block) {
            if (!putentries(outblock, outlen))
                return 0;
            outlen = 0;
        }
    }
    if (outlen > 0 && !putentries(outblock, outlen))
        return 0;
    nruns_ -= k;
    runs_[nruns_++] = out;
    return 1;
}

// The only place that makes the temporary file: the tools' spool, read and written at
// positions of the map's own through its descriptor, never through the stream's buffer.
int TimeMap::openspill() {
    spill_ = openspool();
    return spill_ != nullptr;
}

// Appends n entries at the file's end; 0 after the message when that failed.
int TimeMap::putentries(const Entry* entries, int32_t n) {
    const char* bytes = (const char*)entries;
    size_t size = (size_t)n * sizeof(Entry);
    off_t at = (off_t)(fileend_ * (int64_t)sizeof(Entry));
    for (size_t done = 0; done < size;) {
        ssize_t put = pwrite(fileno(spill_), bytes + done, size - done, at + (off_t)done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            showspoolerror(put < 0 ? errno : ENOSPC);
            return 0;
        }
        done += (size_t)put;
    }
    fileend_ += n;
    return 1;
}

// Reads the n entries from index at; 0 after the message when that failed.
int TimeMap::getentries(int64_t at, Entry* entries, int32_t n) const {
    char* bytes = (char*)entries;
    size_t size = (size_t)n * sizeof(Entry);
    off_t from = (off_t)(at * (int64_t)sizeof(Entry));
    for (size_t done = 0; done < size;) {
        ssize_t got = pread(fileno(spill_), bytes + done, size - done, from + (off_t)done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            showspoolerror(got < 0 ? errno : EIO);
            return 0;
        }
        done += (size_t)got;
    }
    return 1;
}

TimeMap::Walk::Walk(const TimeMap& map)
    : map_(map), next_(0), blockstart_(0), blocklen_(0), failed_(0), block_() {}

// A block that holds the first entries is kept, so a walk of a short map again reads
// nothing.
void TimeMap::Walk::rewind() {
    next_ = 0;
    if (blockstart_ != 0)
        blocklen_ = 0;
    blockstart_ = 0;
}

const TimeMap::Entry* TimeMap::Walk::nextfromfile() {
    if (failed_ || next_ >= map_.whole_.count)
        return nullptr;
    if (next_ - blockstart_ >= blocklen_) {
        int32_t n = (int32_t)std::min((int64_t)WALKBLOCK, map_.whole_.count - next_);
        if (!map_.getentries(map_.whole_.offset + next_, block_, n)) {
            failed_ = 1;
            return nullptr;
        }
        blockstart_ = next_;
        blocklen_ = n;
    }
    return &block_[next_++ - blockstart_];
}
