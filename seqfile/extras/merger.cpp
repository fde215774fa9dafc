#include <cstdint>
#include <cstdlib>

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
      savedstatus_(nullptr) {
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
    if (!nextpos_ || !chunkend_ || !nexttime_ || !finished_ || !savedstatus_)
        freetracks();
}

TrackMerger::~TrackMerger() { freetracks(); }

void TrackMerger::freetracks() {
    free(nextpos_);
    free(chunkend_);
    free(nexttime_);
    free(finished_);
    free(savedstatus_);
    nextpos_ = nullptr;
    chunkend_ = nullptr;
    nexttime_ = nullptr;
    finished_ = nullptr;
    savedstatus_ = nullptr;
    ntracks_ = 0;
}

int TrackMerger::trackstart(int, uint32_t, int) { return 1; }

int TrackMerger::trackend(int) { return 1; }

int TrackMerger::run() {
    const uint16_t flags = flags_;
    if (ntracks_ == 1)
        return SmfReader::run();
    if (nextpos_ == nullptr)
        return 0;

    // From byte 0 again, now with the callbacks of the most derived class.
    const uint16_t count = ntracks_;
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
    }

    // Where each track lies and when its first event comes, without decoding any event.
    flags_ = SKIPEVENTS;
    for (int i = 0; i < count; i++) {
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

    ticks_ = 0;
    uint32_t now = 0;
    for (;;) {
        // The smallest pending time; the lowest track wins a tie. No track is behind
        // ticks_, so the search ends early on a track that is due now.
        curtrack_ = 0;
        for (int i = 0; i < count; i++) {
            if (finished_[i])
                continue;
            if (curtrack_ == 0 || nexttime_[i] < now) {
                curtrack_ = (uint16_t)(i + 1);
                now = nexttime_[i];
                if (now == ticks_)
                    break;
            }
        }
        if (curtrack_ == 0)
            break;

        deltatime(now - ticks_);
        advancemstime(now - ticks_, mstime_, msremainder_);

        for (int i = 0; i < count; i++) {
            while (!finished_[i] && nexttime_[i] == now) {
                curtrack_ = (uint16_t)(i + 1);
                runningstatus_ = savedstatus_[i];
                seek(nextpos_[i]);
                ticks_ = now;
                // An input that ended inside the event has been reported; the merge
                // stops there, as the plain reader's track does, and is not a success.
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
        }
    }

    if (filepos_ >= size_) {
        progress_ = 100;
        progress(100);
    }
    endoffile();
    return 1;
}
