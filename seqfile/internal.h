// Shared by the library's own sources; not installed.
#ifndef SEQFILE_INTERNAL_H
#define SEQFILE_INTERNAL_H

#include <cstdint>

#include "seqfile/seqfile"

// A caller's precondition. Active in every build; a value read from a file never reaches
// one of these: the reader clamps, warns or delivers it instead.
#define SEQFILE_REQUIRE(cond) ((cond) ? (void)0 : requirefailed(#cond, __FILE__, __LINE__))

[[noreturn]] void requirefailed(const char* cond, const char* file, int line);

// The variable-length quantity at p, which holds at least four bytes: at most four are
// taken, their number stored in used, so a fifth continuation byte is left for the next
// item. The reader's fast paths decode from the window with it.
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

// Input positions are 32-bit; a position plus a count is formed in 64 bits and kept at the
// largest position, which lies past the end of any input the byte source can measure, so
// an end never wraps to a place before its start.
inline int32_t addpos(int32_t pos, int64_t count) {
    int64_t sum = (int64_t)pos + count;
    return sum > INT32_MAX ? INT32_MAX : (int32_t)sum;
}

// Delta times from here on (2^24 ticks) are warned about, by the reader and the writer
// alike, and used all the same.
constexpr uint32_t LARGEPAUSE = 0x1000000;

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

// Whether the writer may leave status code out after last: only a repeated note status,
// and only before a data byte below 0x80, which cannot be read as the next status.
inline bool omitstatus(int last, uint8_t code, int firstdata) {
    return SmfWriter::userunningstatus && code == last && code <= 0x9F && (firstdata & 0xFF) < 0x80;
}

#endif
