// Shared by the library's own sources; not installed.
#ifndef SEQFILE_INTERNAL_H
#define SEQFILE_INTERNAL_H

#include <cstdint>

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

#endif
