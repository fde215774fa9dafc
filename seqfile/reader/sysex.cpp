// The four stored system-exclusive messages, shared by the reader's recognition and the
// writer's reset operations, and the extent search for a sysex in a track.
#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

const uint8_t gmresetdata[7] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const uint8_t gsresetdata[12] = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const uint8_t gsexitdata[12] = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7};
const uint8_t xgresetdata[10] = {0xF0, 0x08, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The stored strings hold F7 only at their end, so a match is an exact match of everything
// after F0, length byte included; a packet, which has no closing F7, never matches.
int matchsysex(const uint8_t* stored, const uint8_t* data, int32_t len) {
    if (stored[0] == 0xF0)
        stored++;
    while (len > 0) {
        if (*stored != *data)
            return 0;
        len--;
        if (*stored == 0xF7)
            break;
        stored++;
        data++;
    }
    return len == 0;
}

int16_t peekcount(SmfReader& r, int64_t left, uint32_t& count) {
    int16_t want = left < VARLENSIZE ? (int16_t)(left < 0 ? 0 : left) : VARLENSIZE;
    // Near the end of the input fewer bytes are there than the track claims.
    int16_t n = want;
    const uint8_t* p = nullptr;
    while (n > 0 && (p = r.peek(n)) == nullptr)
        n--;
    uint32_t value = 0;
    for (int16_t i = 0; i < n; i++) {
        value = value << 7 | (p[i] & 0x7F);
        if (p[i] < 0x80) {
            count = value;
            return (int16_t)(i + 1);
        }
    }
    return n < want ? -1 : 0;
}

// The bytes from start on, looked at through peek() a window at a time, up to offset end;
// -1 for a byte the input does not hold. It moves the reader, which the caller puts back.
struct SysexBytes {
    SmfReader& r;
    int32_t start;
    int32_t end;
    int32_t base = 0;
    int16_t len = 0;
    const uint8_t* p = nullptr;

    int16_t at(int32_t off) {
        if (off >= base && off - base < len)
            return p[off - base];
        int64_t pos = (int64_t)start + off;  // wide: a position past the input is absent
        int64_t have = (int64_t)r.getsize() - pos;
        int64_t n = end - off;
        if (n > have)
            n = have;
        if (n > WINDOWSIZE)
            n = WINDOWSIZE;
        base = off;
        len = 0;
        if (n <= 0)
            return -1;
        r.seek((int32_t)pos);
        p = r.peek((int16_t)n);
        if (p == nullptr)  // the input shrank after it was measured
            return -1;
        len = (int16_t)n;
        return p[0];
    }
};

// A complete count of k bytes whose extent of ext bytes lies in the track decides the end,
// which a byte of the body can move in two ways only: an F7 right after the extent (a count
// one short) or one inside it after a well-formed body (no count at all, the first body
// byte taken for one). Else the count stands, and an extent that does not end with F7 is a
// packet. Without such a count, the end is the first F7 within the window and the track.
int32_t SmfReader::scansysex(int32_t remaining) {
    if (remaining <= 0)
        return 0;
    uint32_t count = 0;
    int16_t k = peekcount(*this, remaining, count);
    if (k > 0 && countextent(k, count) <= remaining) {
        int32_t ext = (int32_t)countextent(k, count);
        int32_t start = filepos_;
        SysexBytes b{*this, start, ext < remaining ? ext + 1 : ext};
        // The first byte after the count that is no body byte, or ext when there is none.
        int32_t j = k;
        int16_t c = 0;
        while (j < ext && (c = b.at(j)) >= 0 && c < 0x80)
            j++;
        int16_t last = j >= ext ? 0 : j == ext - 1 ? c : b.at(ext - 1);
        int32_t len = ext;
        if (last != 0xF7) {
            if (j < ext - 1 && c == 0xF7)
                len = j + 1;
            else if (ext < remaining && b.at(ext) == 0xF7)
                len = ext + 1;
        }
        seek(start);
        return len;
    }
    int16_t span = (int16_t)(remaining < WINDOWSIZE ? remaining : WINDOWSIZE);
    const uint8_t* p = peek(span);
    if (p == nullptr) {
        span = winlen_ < span ? winlen_ : span;
        p = peek(span);
        if (p == nullptr)
            return 0;
    }
    for (int i = 0; i < span; i++) {
        if (p[i] == 0xF7)
            return i + 1;
    }
    return 0;
}

}  // namespace seqfile
