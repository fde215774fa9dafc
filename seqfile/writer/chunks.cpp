// The writer's frame: the file's life from creation to close, the header and track chunks
// with their back-patched lengths, delta times, running status and the number encoders.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

int SmfWriter::userunningstatus = 1;

SmfWriter::SmfWriter(const char* name, FILE* f)
    : f_(f != nullptr      ? f
         : name != nullptr ? fopen(name, "wb")
                           : nullptr),
      curpos_(0),
      bufpos_(0),
      buflen_(0),
      filesize_(0),
      // A caller's stream may stand anywhere: the first flush positions it.
      streampos_(f != nullptr ? -1 : 0),
      trackpos_(-1),
      trackcount_(0),
      headercount_(-1),
      laststatus_(-1),
      eotwritten_(0),
      pendingdelta_(NOTRACK),
      lasttime_(0),
      division_(0),
      failed_(0),
      verbatim_(0),
      streambuf_(nullptr),
      ownsfile_(f == nullptr) {
    // Not reported: the owner learns it from getf(). close() then says the file is not
    // complete.
    if (name != nullptr && f_ == nullptr)
        failed_ = OPENFAILED;
    // A caller's stream keeps the buffer the caller gave it.
    if (ownsfile_)
        streambuf_ = enlargebuffer(f_);
}

// Virtual calls made from here reach only this class's error() and warning(); an owner
// that overrides them, or wants the outcome, calls close() first.
SmfWriter::~SmfWriter() { close(); }

int SmfWriter::close() {
    if (f_ == nullptr)
        return failed_ == 0;
    // The header's count becomes the number of tracks started, whatever header() said.
    // A header that was never written leaves nothing to patch, and a verbatim one keeps
    // its own count.
    if (!verbatim_ && trackcount_ > 0 && filesize_ >= 12 &&
        (trackcount_ & 0xFFFF) != headercount_) {
        seek(10);
        putword(trackcount_);
    }
    if (trackpos_ > 0)
        trackend();
    flush();
    // The C library buffers too: a full disk often shows only now.
    if (fflush(f_) != 0 || ferror(f_))
        writefailed(CLOSEFAILED);
    if (ownsfile_ && fclose(f_) != 0)
        writefailed(CLOSEFAILED);
    f_ = nullptr;
    free(streambuf_);
    streambuf_ = nullptr;
    return failed_ == 0;
}

void SmfWriter::header(int format, int ntracks, int division) {
    seek(0);
    putlong(0x4D546864);  // "MThd"
    putlong(6);
    putword(format);
    putword(ntracks);
    division_ = division;
    putword(division);
    headercount_ = ntracks & 0xFFFF;
}

void SmfWriter::trackstart() {
    SEQFILE_REQUIRE(f_ != nullptr);
    // Without a header the track would start at byte 0, where nothing ever patches it.
    SEQFILE_REQUIRE(filesize_ >= HEADERSIZE);
    if (trackpos_ > 0)
        trackend();
    eotwritten_ = 0;
    // The first status of every track is written in full.
    laststatus_ = -1;
    pendingdelta_ = 0;
    lasttime_ = 0;
    trackpos_ = filesize_;
    seek(filesize_);
    putlong(0x4D54726B);  // "MTrk"
    putlong(0);           // the length, patched by trackend()
    trackcount_++;
}

// Leaves the write position just after the patched length, with no track open, so that an
// event written now would stop the program rather than overwrite the track's first bytes.
// Without an open track there is nothing to end.
void SmfWriter::trackend() {
    seek(filesize_);
    if (trackpos_ > 0) {
        if (!eotwritten_ && !verbatim_)
            endoftrack();
        seek(trackpos_ + 4);
        putlong((uint32_t)(filesize_ - trackpos_ - 8));
        trackpos_ = 0;
        pendingdelta_ = NOTRACK;
        lasttime_ = 0;
    }
}

void SmfWriter::endoftrack() {
    SEQFILE_REQUIRE(f_ != nullptr);
    if (eotwritten_)
        return;
    eotwritten_ = 1;
    metaevent(0x2F, 0, nullptr);
}

// Out of line, so that deltatime() saves no registers for its rare warning.
[[gnu::noinline]] void SmfWriter::largedelta(uint32_t ticks) {
    warning("generating unrealistic large pause");
    pendingdelta_ += ticks;
}

// The precondition first, in the open track or not, then the cases in the order of
// settime()'s rules: outside a track the mark stays (the next track starts at 0 anyway), and
// a step of 2^24 ticks or more past the time of the next event is warned about. Out of line,
// so that settime() saves no registers for it. An open track implies an open file, so the
// check for one is made here.
[[gnu::noinline]] void SmfWriter::fartime(uint64_t ticks) {
    // The report names settime(), the operation the caller called.
    if (ticks < lasttime_)
        requirefailed("settime", "ticks >= lasttime_");
    SEQFILE_REQUIREIN("settime", f_ != nullptr);
    uint64_t step = ticks - lasttime_;
    if (trackpos_ <= 0)
        return;
    if (step > pendingdelta_ && step - pendingdelta_ >= LARGEPAUSE)
        warning("generating unrealistic large pause");
    pendingdelta_ = step;
}

uint64_t SmfWriter::gettime() const { return trackpos_ > 0 ? lasttime_ + pendingdelta_ : 0; }

// The sum of many deltas can pass what four bytes hold; it is clipped, never wrapped. Every
// event's bytes start here, or in the one-step store of a channel message or a short meta
// event, which comes here without an open track: this is the one check that an event stands
// inside a track. The event keeps the time it was given, clipped or not, so the events after
// it keep theirs relative to it.
void SmfWriter::putdelta() {
    SEQFILE_REQUIRE(f_ != nullptr);
    SEQFILE_REQUIRE(trackpos_ > 0);
    lasttime_ += pendingdelta_;
    if (pendingdelta_ > MAXVARLEN) {
        warning("delta time too large, clipped");
        putvarlen(MAXVARLEN);
    } else {
        putvarlen((uint32_t)pendingdelta_);
    }
    pendingdelta_ = 0;
}

// Outside a track the mark stays, so that a dropped delta never opens the one-step store.
void SmfWriter::dropdelta() { pendingdelta_ = trackpos_ > 0 ? 0 : NOTRACK; }

// A data byte of 0x80 or more right after a left-out status would be read as the next
// status, so the status is left out only before a proper data byte.
void SmfWriter::putstatus(uint8_t code, int firstdata) {
    SEQFILE_REQUIRE(code >= 0x80);
    if (!omitstatus(laststatus_, code, firstdata))
        putbyte(code);
    laststatus_ = code;
}

void SmfWriter::putword(int value) {
    uint8_t b[2] = {(uint8_t)(value >> 8), (uint8_t)value};
    putbytes(2, b);
}

void SmfWriter::put24(uint32_t value) {
    uint8_t b[3] = {(uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
    putbytes(3, b);
}

void SmfWriter::putlong(uint32_t value) {
    uint8_t b[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
                    (uint8_t)value};
    putbytes(4, b);
}

// Callers keep values within four bytes (putdelta() clips and warns, the event lengths
// are checked); anything larger is clipped here rather than written malformed.
void SmfWriter::putvarlen(uint32_t value) {
    if (value > MAXVARLEN)
        value = MAXVARLEN;
    uint8_t b[4];
    putbytes(encodevarlen(value, b), b);
}

}  // namespace seqfile
