#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

// A track's clock stops at the largest tick time rather than wrapping to an earlier one,
// so that the merged stream never goes back in time.
static uint32_t addticks(uint32_t ticks, uint32_t delta) {
    return delta > UINT32_MAX - ticks ? UINT32_MAX : ticks + delta;
}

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
      refillsize_(WINDOWSIZE) {}

// The entries for ntracks_ tracks, 2..MAXTRACKS; 0 when memory ran out, with nothing held.
int TrackMerger::alloctracks() {
    size_t n = (size_t)ntracks_;
    nextpos_ = (int32_t*)malloc(n * sizeof *nextpos_);
    chunkend_ = (int32_t*)malloc(n * sizeof *chunkend_);
    nexttime_ = (uint32_t*)malloc(n * sizeof *nexttime_);
    finished_ = (uint8_t*)malloc(n * sizeof *finished_);
    savedstatus_ = (int16_t*)malloc(n * sizeof *savedstatus_);
    heap_ = (uint64_t*)malloc(n * sizeof *heap_);
    if (!nextpos_ || !chunkend_ || !nexttime_ || !finished_ || !savedstatus_ || !heap_) {
        freetracks();
        return 0;
    }
    // An input held in memory is refilled from there at the same cost: it needs no blocks.
    // Without them, refills are the reader's own.
    if (data_ == nullptr) {
        blocks_ = (uint8_t*)malloc(n * MERGEBLOCK);
        blockpos_ = (int32_t*)malloc(n * sizeof *blockpos_);
        blocklen_ = (int16_t*)malloc(n * sizeof *blocklen_);
        if (!blocks_ || !blockpos_ || !blocklen_)
            freeblocks();
    }
    return 1;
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
}

int TrackMerger::trackstart(int, uint32_t, int) { return 1; }

int TrackMerger::trackend(int) { return 1; }

// As the reader's fetch(), but from the track's block, which is read again only for bytes
// it does not hold; and no more than the window needs to hold refillsize_ bytes, or need.
// A read of the input that comes up short ends the refill as it ends the reader's.
int16_t TrackMerger::fetch(int32_t pos, uint8_t* buf, int16_t need, int16_t room) {
    if (blocks_ == nullptr || curtrack_ < 1 || curtrack_ > ntracks_)
        return SmfReader::fetch(pos, buf, need, room);
    const int i = curtrack_ - 1;
    uint8_t* block = blocks_ + (size_t)i * MERGEBLOCK;
    // winlen_ holds the bytes the refill kept.
    int16_t want = (int16_t)(refillsize_ - winlen_);
    if (want < need)
        want = need;
    if (want > room)
        want = room;
    int16_t got = 0;
    while (got < want) {
        int32_t at = pos - blockpos_[i];
        if (at < 0 || at >= blocklen_[i]) {
            blockpos_[i] = pos;
            blocklen_[i] = readat(pos, block, MERGEBLOCK);
            at = 0;
            if (blocklen_[i] == 0)
                break;
        }
        int32_t n = blocklen_[i] - at;
        if (n > want - got)
            n = want - got;
        memcpy(buf + got, block + at, (size_t)n);
        got = (int16_t)(got + n);
        pos += n;
    }
    return got;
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

// The share of all track bytes read, which for a track not finished are those before its
// next event; below 100 while any is left, reported when it changed.
void TrackMerger::reportprogress(int64_t total) {
    if (total <= 0)
        return;
    int64_t left = 0;
    for (int i = 0; i < ntracks_; i++) {
        if (!finished_[i])
            left += chunkend_[i] - nextpos_[i];
    }
    int64_t percent = (total - left) * 100 / total;
    if (percent > 99)
        percent = 99;
    if (percent < 0)
        percent = 0;
    if (percent != progress_) {
        progress_ = (int16_t)percent;
        progress(progress_);
    }
}

int TrackMerger::run() {
    const uint16_t flags = flags_;
    // From byte 0 again, with nothing of an earlier run: neither its blocks, which the
    // header's refill must not use, nor its window. The scan's channel detection looks at
    // what the window holds, so until the delivery a refill brings a whole window, as the
    // reader's does.
    freetracks();
    refillsize_ = WINDOWSIZE;
    dropwindow(0);
    eventpos_ = 0;
    progress_ = -1;
    if (!parseheader() || !header(format_, ntracks_, unitsperbeat_))
        return 0;
    if (ntracks_ == 0) {
        error("no tracks to merge");
        return 0;
    }
    if (ntracks_ > MAXTRACKS) {
        error("too many tracks to merge");
        return 0;
    }
    if (ntracks_ == 1)
        return readtracks();
    if (!alloctracks())
        return 0;

    const uint16_t count = ntracks_;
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
    int64_t total = 0;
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
        total += tracklen_;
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
    int untilprogress = 0;
    while (heaplen_ > 0) {
        // The track first in the merge order; a new time gets its one deltatime().
        const int i = (int)(heap_[0] & 0xFF);
        curtrack_ = (uint16_t)(i + 1);
        if (!started || nexttime_[i] != now) {
            started = true;
            now = nexttime_[i];
            if (untilprogress-- == 0) {
                untilprogress = PROGRESSSTRIDE - 1;
                reportprogress(total);
            }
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

    progress_ = 100;
    progress(100);
    endoffile();
    return 1;
}

}  // namespace seqfile
