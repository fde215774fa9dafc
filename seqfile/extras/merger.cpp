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
      maxtracks_(MAXTRACKS),
      refillsize_(WINDOWSIZE),
      damaged_(0) {}

void TrackMerger::setmaxtracks(int count) {
    SEQFILE_REQUIRE(count >= 1 && count <= 65535);
    maxtracks_ = (uint16_t)count;
}

// The entries for ntracks_ tracks, 2..maxtracks_; 0 when memory ran out, with nothing held.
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
    // Without them, refills are the reader's own. More tracks than MAXTRACKS would take a
    // block's memory each.
    if (data_ == nullptr && ntracks_ <= MAXTRACKS) {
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
// below 65536, so they fit under the time.
static uint64_t mergekey(uint32_t time, int track) {
    return (uint64_t)time << 16 | (uint64_t)track;
}

// Moves the entry at index at down the heap until no child comes before it.
void TrackMerger::siftdown(int32_t at) {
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
        at = child;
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
    damaged_ = 0;
    if (!parseheader() || !header(format_, ntracks_, unitsperbeat_))
        return 0;
    if (ntracks_ == 0) {
        error("no tracks to merge");
        return 0;
    }
    if (ntracks_ > maxtracks_) {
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
    // A track without its chunk header (no MTrk, or the input ending inside the header)
    // has been reported by readtrack(); neither it nor any after it has a place to be read
    // from, so the merge goes on with those before it. Once a chunk runs past the input,
    // the tracks after it cannot be there: its own fault, met in the delivery, stands for
    // them.
    flags_ = SKIPEVENTS;
    int64_t total = 0;
    int located = 0;
    const int32_t size = getsize();
    for (int i = 0; i < count; i++) {
        curtrack_ = (uint16_t)(i + 1);
        if (!skipchunks())
            break;
        const uint8_t* tag = peek(8);
        bool chunk =
            tag != nullptr && tag[0] == 'M' && tag[1] == 'T' && tag[2] == 'r' && tag[3] == 'k';
        nextpos_[i] = addpos(filepos_, 8);
        if (!readtrack(curtrack_)) {
            // The channel scan met the end of the input inside the track, and reported it:
            // the events before that end are still the track's. Any other failure leaves
            // no place to read from.
            damaged_ = 1;
            if (!chunk || size < 0 || addpos(nextpos_[i], tracklen_) <= size)
                break;
        }
        located++;
        chunkend_[i] = addpos(nextpos_[i], tracklen_);
        total += tracklen_;
        if (tracklen_ == 0) {
            finished_[i] = 1;
            continue;
        }
        seek(nextpos_[i]);
        nexttime_[i] = readvarlen();
        if (stop_) {
            // Not even the first delta is there: the track has no event to give.
            stop_ = 0;
            damaged_ = 1;
            finished_[i] = 1;
        } else if (nexttime_[i] >= LARGEPAUSE) {
            warning("Unrealistic large pause found");
        }
        nextpos_[i] = filepos_;
        seek(chunkend_[i]);
        if (size >= 0 && chunkend_[i] > size)
            break;
    }
    // A track that could not be announced leaves the end of the input marked; the tracks
    // before it read on from their own places.
    stop_ = 0;
    if (located < count)
        damaged_ = 1;
    for (int i = located; i < count; i++)
        finished_[i] = 1;
    flags_ = flags;

    // The delivery looks at no more of the window than each item needs: a refill after a
    // switch of track brings a few events, not a whole window.
    refillsize_ = 64;
    heaplen_ = 0;
    for (int i = 0; i < count; i++) {
        if (!finished_[i])
            heap_[heaplen_++] = mergekey(nexttime_[i], i);
    }
    for (int32_t at = heaplen_ / 2 - 1; at >= 0; at--)
        siftdown(at);

    ticks_ = 0;
    uint32_t now = 0;
    bool started = false;
    int untilprogress = 0;
    while (heaplen_ > 0) {
        // The track first in the merge order; a new time gets its one deltatime().
        const int i = (int)(heap_[0] & 0xFFFF);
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
            // An event that could not be decoded, or inside which the input ended, has been
            // reported: the track ends with the events before it, and the others go on.
            if (readevent(chunkend_[i]) < 1 || stop_) {
                endtrack(i);
                continue;
            }
            if (filepos_ >= chunkend_[i]) {
                // A meta event's skip can pass the end of the input unread; a chunk that
                // runs past it is no more whole than one whose bytes ran out.
                if (size >= 0 && chunkend_[i] > size) {
                    error("unexpected end of file");
                    endtrack(i);
                } else {
                    finished_[i] = 1;
                }
                continue;
            }
            savedstatus_[i] = runningstatus_;
            uint32_t delta = readvarlen();
            if (stop_) {
                endtrack(i);
                continue;
            }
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
    if (damaged_)
        return 0;

    progress_ = 100;
    progress(100);
    endoffile();
    return 1;
}

// Track index i met a fault that has been reported: it has no event left, and the reader
// reads on for the other tracks.
void TrackMerger::endtrack(int i) {
    stop_ = 0;
    damaged_ = 1;
    finished_[i] = 1;
}

}  // namespace seqfile
