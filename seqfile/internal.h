// Shared by the library's own sources; not installed.
#ifndef SEQFILE_INTERNAL_H
#define SEQFILE_INTERNAL_H

#include <cstdint>

#include "seqfile/seqfile"

namespace seqfile {

// SEQFILE_REQUIRE, a caller's precondition, stands in the public header. A value read from
// a file never reaches one: the reader clamps, warns or delivers it instead.
// The same in a helper that checks on behalf of the public operation op, so that the
// report names the operation the caller called.
#define SEQFILE_REQUIREIN(op, cond) ((cond) ? (void)0 : ::seqfile::requirefailed(op, #cond))

// The most bytes of a variable-length quantity, of a channel message (its status and two
// data bytes), and of a delta time with the channel message after it. The reader looks
// this far ahead at once, and the writer stores a message in one step when it has room
// for this much.
constexpr int16_t VARLENSIZE = 4;
constexpr int16_t MESSAGESIZE = 3;
constexpr int16_t DELTAMESSAGESIZE = VARLENSIZE + MESSAGESIZE;

// The variable-length quantity at p, which holds at least VARLENSIZE bytes: at most that
// many are taken, their number stored in used, so a fifth continuation byte is left for
// the next item. The reader's fast paths decode from the window with it.
inline uint32_t decodevarlen(const uint8_t* p, int16_t& used) {
    uint32_t value = p[0];
    int16_t n = 1;
    if (value >= 0x80) {
        value &= 0x7F;
        while (p[n - 1] >= 0x80 && n < 4) {
            value = value << 7 | (p[n] & 0x7F);
            n++;
        }
    }
    used = n;
    return value;
}

// The count of a sysex or an escape at the read position, inside the left bytes of its
// track: its length in bytes (1 to VARLENSIZE) with the value in count; 0 when the track
// ends before it is complete or its VARLENSIZE bytes do not complete it; -1 when the input
// ends inside it. Consumes nothing.
int16_t peekcount(SmfReader& r, int64_t left, uint32_t& count);

// The bytes of a sysex or an escape after its status, as its count of k bytes declares
// them: the count and what it counts, formed wide so that no count wraps it.
inline int64_t countextent(int16_t k, uint32_t count) { return (int64_t)k + (int64_t)count; }

// ms * divisor + remainder grows by delta * tempo, remainder kept below divisor and ms taken
// modulo 2^32. Both products fit in 64 bits, so one division does what stepping tick by tick
// would, at the same cost for any delta. The millisecond clock's one step: inline here, so
// that the track loop gets it inline; time.cpp holds the rest of the clock.
inline void advance(uint32_t delta, uint32_t tempo, uint32_t divisor, uint32_t& ms,
                    uint32_t& remainder) {
    if (delta == 0 || divisor == 0)
        return;
    uint64_t total = (uint64_t)delta * tempo + remainder;
    // The common sizes fit 32 bits, where the division is several times cheaper.
    if (total <= UINT32_MAX) {
        uint32_t small = (uint32_t)total;
        ms += small / divisor;
        remainder = small % divisor;
        return;
    }
    ms = (uint32_t)(ms + total / divisor);
    remainder = (uint32_t)(total % divisor);
}

// The data bytes after a channel status: one for a program change and channel pressure,
// two for the others.
inline int databytes(int status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

// Whether an event whose first byte is at p continues the running status last, so that it
// has no status byte of its own: p is a data byte and there is a status to continue. p is
// null when no byte is left, last -1 when there is no running status.
inline bool continuesstatus(const uint8_t* p, int last) {
    return p != nullptr && p[0] < 0x80 && last >= 0;
}

// Takes count bytes of the window, which peek() has shown to hold them.
inline void SmfReader::consume(int32_t count) {
    winlen_ = (int16_t)(winlen_ - count);
    winpos_ = (int16_t)(winpos_ + count);
    filepos_ += count;
}

// Input positions are 32-bit; a position plus a count is formed in 64 bits and kept at the
// largest position, which lies past the end of any input the byte source can measure, so
// an end never wraps to a place before its start.
inline int32_t addpos(int32_t pos, int64_t count) {
    int64_t sum = (int64_t)pos + count;
    return sum > INT32_MAX ? INT32_MAX : (int32_t)sum;
}

// The writer's pending delta outside a track: more than four bytes of delta can say, so the
// one-step store of a channel message, which takes only a delta it can write, leaves such a
// call to putdelta(), which checks for the track. One high bit, which deltatime() leaves
// standing: clearing it would take 2^31 deltas of the largest size.
constexpr uint64_t NOTRACK = (uint64_t)1 << 63;

// The header chunk: "MThd", its length and its six bytes. A file that holds fewer has no
// header() written yet.
constexpr int32_t HEADERSIZE = 14;

// The largest value a variable-length quantity of four bytes holds.
constexpr uint32_t MAXVARLEN = 0x0FFFFFFF;

// value, at most MAXVARLEN, as a variable-length quantity at out, most significant group
// first; returns its length, 1 to 4.
inline int encodevarlen(uint32_t value, uint8_t* out) {
    int n = 1 + (value >= 1u << 7) + (value >= 1u << 14) + (value >= 1u << 21);
    out[n - 1] = (uint8_t)(value & 0x7F);
    for (int i = n - 2; i >= 0; i--) {
        value >>= 7;
        out[i] = (uint8_t)(0x80 | (value & 0x7F));
    }
    return n;
}

// Room for count bytes, at most WINDOWSIZE, at the write position: null when the buffer
// has less room left or the file would pass the largest 32-bit position. Nothing changes
// until commit() takes what was stored there.
inline uint8_t* SmfWriter::reserve(int count) {
    if (bufpos_ > WINDOWSIZE - count || curpos_ > INT32_MAX - count)
        return nullptr;
    return buf_ + bufpos_;
}

// Takes count bytes stored at what reserve() returned into the buffer and the file.
inline void SmfWriter::commit(int count) {
    bufpos_ += count;
    if (bufpos_ > buflen_)
        buflen_ = bufpos_;
    extend(count);
}

// Moves the write position past count bytes just written there, and the file's size with
// it when they end past it; the buffer is commit()'s part.
inline void SmfWriter::extend(int32_t count) {
    curpos_ += count;
    if (curpos_ > filesize_)
        filesize_ = curpos_;
}

// Whether the writer may leave status code out after last: only a repeated note status,
// and only before a data byte below 0x80, which cannot be read as the next status.
inline bool omitstatus(int last, uint8_t code, int firstdata) {
    return SmfWriter::userunningstatus && code == last && code <= 0x9F && (firstdata & 0xFF) < 0x80;
}

}  // namespace seqfile

#endif
