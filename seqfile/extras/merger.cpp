#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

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
      tree_(nullptr),
      outcomes_(nullptr),
      blocksize_(MERGEBLOCK),
      maxtracks_(MAXTRACKS),
      refillsize_(WINDOWSIZE),
      damaged_(0) {
    cutevents_ = 0;
}

int32_t TrackMerger::blocksize(int ntracks) {
    if (ntracks <= MERGEMEMORY / MERGEBLOCK)
        return MERGEBLOCK;
    // Whole units of the delivery's refill, so that no refill needs two reads of a block.
    int32_t size = MERGEMEMORY / ntracks / MINBLOCK * MINBLOCK;
    return size > MINBLOCK ? size : MINBLOCK;
}

void TrackMerger::setmaxtracks(int count) {
    SEQFILE_REQUIRE(count >= 1 && count <= 65535);
    maxtracks_ = (uint16_t)count;
}

// The entries for ntracks_ tracks, 1..maxtracks_: the outcomes, and with two tracks or more
// the merge's; 0 when memory ran out, with nothing held.
int TrackMerger::alloctracks() {
    size_t n = (size_t)ntracks_;
    outcomes_ = (TrackOutcome*)calloc(n, sizeof *outcomes_);
    if (outcomes_ == nullptr)
        return 0;
    if (n == 1)
        return 1;
    nextpos_ = (int32_t*)malloc(n * sizeof *nextpos_);
    chunkend_ = (int32_t*)malloc(n * sizeof *chunkend_);
    nexttime_ = (uint64_t*)malloc(n * sizeof *nexttime_);
    finished_ = (uint8_t*)malloc(n * sizeof *finished_);
    savedstatus_ = (int16_t*)malloc(n * sizeof *savedstatus_);
    tree_ = (uint64_t*)malloc(n * sizeof *tree_);
    if (!nextpos_ || !chunkend_ || !nexttime_ || !finished_ || !savedstatus_ || !tree_) {
        freetracks();
        return 0;
    }
    // An input held in memory is refilled from there at the same cost: it needs no blocks.
    // Without them, refills are the reader's own.
    if (data_ == nullptr) {
        blocksize_ = blocksize(ntracks_);
        blocks_ = (uint8_t*)malloc(n * (size_t)blocksize_);
        blockpos_ = (int32_t*)malloc(n * sizeof *blockpos_);
        blocklen_ = (int16_t*)malloc(n * sizeof *blocklen_);
        if (!blocks_ || !blockpos_ || !blocklen_)
            freeblocks();
    }
    return 1;
}

void TrackMerger::freeblocks() {
    // The window must not stay in a block that goes.
    if (winstore_ != window_)
        lendwindow(nullptr, 0, 0, 0, filepos_);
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
    free(tree_);
    free(outcomes_);
    tree_ = nullptr;
    outcomes_ = nullptr;
    freeblocks();
    nextpos_ = nullptr;
    chunkend_ = nullptr;
    nexttime_ = nullptr;
    finished_ = nullptr;
    savedstatus_ = nullptr;
}

int TrackMerger::trackstart(int, uint32_t, int) { return 1; }

int TrackMerger::trackend(int) { return 1; }

// With the track's block lent as the window, the refill reads the input into the block
// itself, and the block's entries take what it holds from then on: the bytes kept at its
// start and those read after them. They stay true while the window moves inside the block,
// so a switch of track lends the next block without saving anything of the last. Otherwise
// as the reader's fetch(), but from the track's block, which is read again only for bytes it
// does not hold; and no more than the window needs to hold refillsize_ bytes, or need. A
// read of the input that comes up short ends the refill as it ends the reader's.
int16_t TrackMerger::fetch(int32_t pos, uint8_t* buf, int16_t need, int16_t room) {
    if (winstore_ != window_) {
        int16_t got = readscattered(pos, buf, room);
        // A store a subclass lent is none of the blocks.
        const size_t at = (size_t)((uintptr_t)winstore_ - (uintptr_t)blocks_);
        if (blocks_ != nullptr && at < (size_t)ntracks_ * (size_t)blocksize_) {
            const size_t i = at / (size_t)blocksize_;
            const int16_t kept = (int16_t)(buf - winstore_);
            blockpos_[i] = pos - kept;
            blocklen_[i] = (int16_t)(kept + got);
        }
        return got;
    }
    if (blocks_ == nullptr || curtrack_ < 1 || curtrack_ > ntracks_)
        return SmfReader::fetch(pos, buf, need, room);
    const int i = curtrack_ - 1;
    uint8_t* block = this->block(i);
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
            blocklen_[i] = readscattered(pos, block, (int16_t)blocksize_);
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

uint64_t TrackMerger::buildtree(uint32_t v, uint64_t base) {
    const uint32_t n = ntracks_;
    if (v >= n)
        return trackkey((int)(v - n), base);
    const uint64_t left = buildtree(2 * v, base);
    const uint64_t right = buildtree(2 * v + 1, base);
    tree_[v] = left < right ? right : left;
    return left < right ? left : right;
}

// The merge's time is the winner's, and no key is earlier.
void TrackMerger::rebase(uint64_t ticks) {
    for (uint32_t v = 0; v < ntracks_; v++) {
        if (tree_[v] != NOKEY)
            tree_[v] -= ticks << 16;
    }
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
    lendwindow(nullptr, 0, 0, 0, 0);
    eventpos_ = 0;
    progress_ = -1;
    damaged_ = 0;
    if (!parseheader() || !header(format_, ntracks_, unitsperbeat_))
        return 0;
    if (ntracks_ == 0) {
        fault("no tracks to merge");
        return 0;
    }
    if (ntracks_ > maxtracks_) {
        fault("too many tracks to merge");
        return 0;
    }
    if (!alloctracks())
        return 0;
    if (ntracks_ == 1)
        return readone();

    int64_t total = 0;
    flags_ = SKIPEVENTS;
    int located = locate(total);
    flags_ = flags;
    // A track that could not be located leaves the end of the input marked; the tracks
    // before it read on from their own places.
    stop_ = 0;
    if (located < ntracks_)
        damaged_ = 1;
    deliver(total);
    curtrack_ = 0;
    if (damaged_)
        return 0;

    progress_ = 100;
    progress(100);
    endoffile();
    return 1;
}

// One track, read by the plain reader; its outcome is told by where that stopped. The
// unknown chunks before it are skipped here, so that the reading finds the track's own
// chunk header, or learns that none is there.
int TrackMerger::readone() {
    const uint32_t faults = faults_;
    curtrack_ = 1;
    if (!skipchunks()) {
        setoutcome(0, TRACKMISSING, faults);
        return 0;
    }
    const uint8_t* tag = peek(8);
    bool chunk = tag != nullptr && tag[0] == 'M' && tag[1] == 'T' && tag[2] == 'r' && tag[3] == 'k';
    if (readtracks())
        return 1;
    setoutcome(0, chunk && faults_ != faults ? TRACKFAULTED : TRACKMISSING, faults);
    return 0;
}

// Where each track lies and when its first event comes, without decoding any event; the
// number of tracks located, whose chunk bytes add to total. A track without its chunk
// header (no MTrk, or the input ending inside the header) has been reported by
// readtrack(); neither it nor any after it has a place to be read from, so the merge goes
// on with those before it. Once a chunk runs past the input, the tracks after it cannot be
// there: its own fault, met in the delivery, stands for them.
int TrackMerger::locate(int64_t& total) {
    const uint16_t count = ntracks_;
    for (int i = 0; i < count; i++) {
        nextpos_[i] = 0;
        chunkend_[i] = 0;
        nexttime_[i] = 0;
        finished_[i] = 1;
        savedstatus_[i] = -1;
        outcomes_[i].state = TRACKMISSING;
        if (blocks_ != nullptr) {
            // An empty block still has its position compared, so it gets one.
            blockpos_[i] = 0;
            blocklen_[i] = 0;
        }
    }
    const int32_t size = getsize();
    for (int i = 0; i < count; i++) {
        curtrack_ = (uint16_t)(i + 1);
        const uint32_t faults = faults_;
        if (!skipchunks()) {
            setoutcome(i, TRACKMISSING, faults);
            return i;
        }
        nextpos_[i] = addpos(filepos_, 8);
        if (!readtrack(curtrack_)) {
            setoutcome(i, TRACKMISSING, faults);
            return i;
        }
        outcomes_[i].state = TRACKWHOLE;
        chunkend_[i] = addpos(nextpos_[i], tracklen_);
        total += tracklen_;
        if (tracklen_ > 0) {
            seek(nextpos_[i]);
            nexttime_[i] = readvarlen();
            if (stop_) {
                // Not even the first delta is there: the track has no event to give.
                stop_ = 0;
                damaged_ = 1;
                setoutcome(i, TRACKFAULTED, faults);
            } else {
                if (nexttime_[i] >= LARGEPAUSE)
                    warning("Unrealistic large pause found");
                finished_[i] = 0;
            }
            nextpos_[i] = filepos_;
            seek(chunkend_[i]);
        }
        if (size >= 0 && chunkend_[i] > size)
            return i + 1;
    }
    return count;
}

// The plain path of the delivery, through the virtual table; SmfBound has the same loop
// bound to its final type.
void TrackMerger::deliver(int64_t total) { deliverwith<TrackMerger, false>(*this, total); }

// Track index i met a fault, reported unless a stage stopped without a report: it has no
// event left, and the reader reads on for the other tracks.
void TrackMerger::endtrack(int i, uint32_t faults) {
    stop_ = 0;
    damaged_ = 1;
    finished_[i] = 1;
    setoutcome(i, TRACKFAULTED, faults);
}

// Track index i ends in state; the fault reported since faults_ stood at faults, if any,
// is its fault, at the reader's place and time.
void TrackMerger::setoutcome(int i, uint8_t state, uint32_t faults) {
    TrackOutcome& o = outcomes_[i];
    o.state = state;
    bool reported = faults_ != faults;
    snprintf(o.text, sizeof o.text, "%s", reported ? getfault() : "");
    o.pos = reported || state == TRACKFAULTED ? eventpos_ : 0;
    o.tick = reported || state == TRACKFAULTED ? ticks_ : 0;
}

}  // namespace seqfile
