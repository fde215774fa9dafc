// The four stored system-exclusive messages, shared by the reader's recognition and the
// writer's reset operations, and the extent search for a sysex in a track.
#include "seqfile/seqfile"

const uint8_t gmresetdata[7] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const uint8_t gsresetdata[12] = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const uint8_t gsexitdata[12] = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7};
const uint8_t xgresetdata[10] = {0xF0, 0x08, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The stored strings hold F7 only at their end and a received extent always ends with
// F7, so a match is an exact match of everything after F0, length byte included.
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

// The search never looks past the track: near the end of the input the span shrinks to
// what the window holds, and never beyond remaining.
int SmfReader::scansysex(int32_t remaining) {
    if (remaining <= 0)
        return 0;
    int16_t span = (int16_t)(remaining < WINDOWSIZE ? remaining : WINDOWSIZE);
    const uint8_t* p = peek(span);
    if (p == nullptr) {
        span = winlen_ < span ? winlen_ : span;
        p = peek(span);
        if (p == nullptr)
            return 0;
    }
    if (p[0] < 0x80) {
        int len = p[0];
        if (len + 1 <= span && p[len] == 0xF7)
            return len + 1;
    } else if (span >= 2 && p[1] < 0x80) {
        int len = (p[0] & 0x7F) * 128 + p[1];
        if (len + 2 <= span && p[len + 1] == 0xF7)
            return len + 2;
    }
    for (int i = 0; i < span; i++) {
        if (p[i] == 0xF7)
            return i + 1;
    }
    return 0;
}
