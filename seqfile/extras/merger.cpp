#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

// A track's clock stops at the largest tick time rather than wrapping to an earlier one,
// so that the merged stream never goes back in time.
static uint32_t addticks(uint32_t ticks, uint32_t delta) {
    return delta > UINT32_MAX - ticks ? UINT32_MAX : ticks + delta;
}

// readheader() here reaches SmfReader's own header() and error(): a subclass is not yet
// built, so it first hears of the header when run() reads it again.
TrackMerger::TrackMerger(const char* name, FILE* f, uint8_t load)
    : SmfReader(name, f, load),
      nextpos_(nullptr),
      chunkend_(nullptr),
      nexttime_(nullptr),
      finished_(nullptr),
      savedstatus_(nullptr),
      blocks_(nullptr),
      blockpos_(nullptr),
      blocklen_(nullptr),
      heap_(nullptr),
      heaplen_(0),
      refillsize_(WINDOWSIZE) {
    if (!readheader())
        return;
    if (ntracks_ == 0 || ntracks_ >= 256) {
        ntracks_ = 0;
        return;
    }
    size_t n = (size_t)ntracks_;
    nextpos_ = (int32_t*)malloc(n * sizeof *nextpos_);
    chunkend_ = (int32_t*)malloc(n * sizeof *chunkend_);
    nexttime_ = (uint32_t*)malloc(n * sizeof *nexttime_);
    finished_ = (uint8_t*)malloc(n * sizeof *finished_);
    savedstatus_ = (int16_t*)malloc(n * sizeof *savedstatus_);
    heap_ = (uint64_t*)malloc(n * sizeof *heap_);
    if (!nextpos_ || !chunkend_ || !nexttime_ || !finished_ || !savedstatus_ || !heap_) {
        freetracks();
        return;
    }
    // One track is read by the plain reader, and an input held in memory is refilled from
    // there at the same cost: neither needs the blocks. Without them, refills are the
    // reader's own.
    if (n >= 2 && data_ == nullptr) {
        blocks_ = (uint8_t*)malloc(n * MERGEBLOCK);
        blockpos_ = (int32_t*)malloc(n * sizeof *blockpos_);
        blocklen_ = (int16_t*)malloc(n * sizeof *blocklen_);
        if (!blocks_ || !blockpos_ || !blocklen_)
            freeblocks();
    }
}

void TrackMerger::freeblocks() {
    free(blocks_);
    free(blockpos_);
    free(blocklen_);
    blocks_ = nullptr;
    blockpos_ = nullptr;
    blocklen_ = nullptr;
}

TrackMerger::~TrackMerger() { freetracks(); }

void TrackMerger::freetracks() {
    free(nextpos_);
    free(chunkend_);
    free(nexttime_);
    free(finished_);
    free(savedstatus_);
    free(heap_);
    heap_ = nullptr;
    heaplen_ = 0;
    freeblocks();
    nextpos_ = nullptr;
    chunkend_ = nullptr;
    nexttime_ = nullptr;
    finished_ = nullptr;
    savedstatus_ = nullptr;
    ntracks_ = 0;
}

int TrackMerger::trackstart(int, uint32_t, int) { return 1; }

int TrackMerger::trackend(int) { return 1; }

const uint8_t* TrackMerger::peek(int16_t count) {
    if (count > 0 && count <= winlen_)
        return window_ + winpos_;
    if (blocks_ == nullptr || curtrack_ < 1 || curtrack_ > ntracks_ || count <= 0 ||
        count > WINDOWSIZE)
        return SmfReader::peek(count);
    return refill(count);
}

// As the reader's refill, the unread bytes move to the front and what follows them is
// appended, up to refillsize_ bytes or the end of the input; but from the track's block,
// which is read again only for bytes it does not hold. A read of the input that comes up
// short ends the refill as it ends the reader's.
const uint8_t* TrackMerger::refill(int16_t count) {
    if (winlen_ > 0)
        memmove(window_, window_ + winpos_, (size_t)winlen_);
    winpos_ = 0;
    const int i = curtrack_ - 1;
    uint8_t* block = blocks_ + (size_t)i * MERGEBLOCK;
    const int16_t want = count > refillsize_ ? count : refillsize_;
    // The kept bytes lie inside the input, so pos cannot pass its size.
    int32_t pos = filepos_ + winlen_;
    while (winlen_ < want) {
        int32_t at = pos - blockpos_[i];
        if (at < 0 || at >= blocklen_[i]) {
            blockpos_[i] = pos;
            blocklen_[i] = readat(pos, block, MERGEBLOCK);
            at = 0;
            if (blocklen_[i] == 0)
                break;
        }
        int32_t n = blocklen_[i] - at;
        if (n > want - winlen_)
            n = want - winlen_;
        memcpy(window_ + winlen_, block + at, (size_t)n);
        winlen_ = (int16_t)(winlen_ + n);
        pos += n;
    }
    return winlen_ >= count ? window_ : nullptr;
}

// The merge order: the earlier time first, the lower track at equal times. Indices are
// below 256, so they fit under the time.
static uint64_t mergekey(uint32_t time, int track) { return (uint64_t)time << 8 | (uint64_t)track; }

// Moves the entry at index at down the heap until no child comes before it.
void TrackMerger::siftdown(int16_t at) {
    const uint64_t key = heap_[at];
    for (;;) {
        int child = 2 * at + 1;
        if (child >= heaplen_)
            break;
        if (child + 1 < heaplen_ && heap_[child + 1] < heap_[child])
            child++;
        if (heap_[child] >= key)
            break;
        heap_[at] = heap_[child];
        at = (int16_t)child;
    }
    heap_[at] = key;
}

int TrackMerger::run() {
    const uint16_t flags = flags_;
    if (ntracks_ == 1)
        return SmfReader::run();
    if (nextpos_ == nullptr)
        return 0;

    // From byte 0 again, now with the callbacks of the most derived class. The scan's
    // channel detection looks at what the window holds, so until the delivery a refill
    // brings a whole window, as the reader's does.
    const uint16_t count = ntracks_;
    refillsize_ = WINDOWSIZE;
    winlen_ = 0;
    winpos_ = 0;
    filepos_ = 0;
    eventpos_ = 0;
    if (!readheader())
        return 0;
    if (ntracks_ != count) {
        // The input changed under us: the arrays hold count entries, no more.
        ntracks_ = count;
        return 0;
    }
    for (int i = 0; i < count; i++) {
        nextpos_[i] = 0;
        chunkend_[i] = 0;
        nexttime_[i] = 0;
        finished_[i] = 0;
        savedstatus_[i] = -1;
        if (blocks_ != nullptr) {
            // An empty block still has its position compared, so it gets one.
            blockpos_[i] = 0;
            blocklen_[i] = 0;
        }
    }
    // Where each track lies and when its first event comes, without decoding any event.
    flags_ = SKIPEVENTS;
    for (int i = 0; i < count; i++) {
        if (!skipchunks()) {
            flags_ = flags;
            return 0;
        }
        int32_t tag = filepos_;
        nextpos_[i] = addpos(tag, 8);
        curtrack_ = (uint16_t)(i + 1);
        if (!readtrack(curtrack_)) {
            flags_ = flags;
            return 0;
        }
        chunkend_[i] = addpos(nextpos_[i], tracklen_);
        // A track cut short by the end of the input fails here, before any event is
        // delivered, as it fails the plain reader.
        if (getsize() >= 0 && chunkend_[i] > getsize()) {
            eventpos_ = tag;
            error("unexpected end of file");
            flags_ = flags;
            return 0;
        }
        if (tracklen_ == 0) {
            finished_[i] = 1;
            continue;
        }
        seek(nextpos_[i]);
        nexttime_[i] = readvarlen();
        if (nexttime_[i] >= LARGEPAUSE)
            warning("Unrealistic large pause found");
        nextpos_[i] = filepos_;
        seek(chunkend_[i]);
    }
    flags_ = flags;

    // The delivery looks at no more of the window than each item needs: a refill after a
    // switch of track brings a few events, not a whole window.
    refillsize_ = 64;
    heaplen_ = 0;
    for (int i = 0; i < count; i++) {
        if (!finished_[i])
            heap_[heaplen_++] = mergekey(nexttime_[i], i);
    }
    for (int16_t at = (int16_t)(heaplen_ / 2 - 1); at >= 0; at--)
        siftdown(at);

    ticks_ = 0;
    uint32_t now = 0;
    bool started = false;
    while (heaplen_ > 0) {
        // The track first in the merge order; a new time gets its one deltatime().
        const int i = (int)(heap_[0] & 0xFF);
        curtrack_ = (uint16_t)(i + 1);
        if (!started || nexttime_[i] != now) {
            started = true;
            now = nexttime_[i];
            deltatime(now - ticks_);
            advancemstime(now - ticks_, mstime_, msremainder_);
        }
        while (!finished_[i] && nexttime_[i] == now) {
            runningstatus_ = savedstatus_[i];
            seek(nextpos_[i]);
            ticks_ = now;
            // An input that ended inside the event has been reported; the merge stops
            // there, as the plain reader's track does, and is not a success.
            if (readevent(chunkend_[i]) < 1 || stop_)
                return 0;
            if (filepos_ >= chunkend_[i]) {
                finished_[i] = 1;
                continue;
            }
            savedstatus_[i] = runningstatus_;
            uint32_t delta = readvarlen();
            if (stop_)
                return 0;
            if (delta >= LARGEPAUSE)
                warning("Unrealistic large pause found");
            nexttime_[i] = addticks(nexttime_[i], delta);
            nextpos_[i] = filepos_;
        }
        // Its next event is later than now, or it has none: it moves down or leaves.
        if (finished_[i])
            heap_[0] = heap_[--heaplen_];
        else
            heap_[0] = mergekey(nexttime_[i], i);
        if (heaplen_ > 0)
            siftdown(0);
    }
    curtrack_ = 0;

    if (filepos_ >= size_) {
        progress_ = 100;
        progress(100);
    }
    endoffile();
    return 1;
}
