/*
 * Builds test inputs in layers: hex text is parsed into bytes, event bytes are wrapped in a track
 * chunk, and chunks are appended behind a file header. smf() and onetrack() start from event
 * bytes, smffile() and format2() from hex text, and all of them end in mthd() and mtrk(). The MIDI
 * content is not checked, so a test can build a malformed file on purpose; only text that is not
 * hex throws.
 */
#include "support/bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

std::vector<uint8_t> hexbytes(const char* text) {
    std::vector<uint8_t> bytes;
    const char* p = text;
    while (*p) {
        // Stops on the newline, which the white space branch then consumes, or on the terminator,
        // which ends the outer loop.
        if (p[0] == '/' && p[1] == '/') {
            while (*p && *p != '\n')
                p++;
        } else if (isxdigit((unsigned char)p[0]) && isxdigit((unsigned char)p[1])) {
            // The zero ends the string for strtoul. Pairs may touch, so "4D54" gives two bytes,
            // but a digit without a partner, as in "4 D", throws.
            char pair[3] = {p[0], p[1], 0};
            bytes.push_back((uint8_t)strtoul(pair, nullptr, 16));
            p += 2;
        } else if (isspace((unsigned char)*p)) {
            p++;
        } else {
            throw std::invalid_argument(std::string("bad hex text at: ") + p);
        }
    }
    return bytes;
}

std::vector<uint8_t> hex(const std::string& text) { return hexbytes(text.c_str()); }

std::string hexstring(const uint8_t* data, size_t len) {
    std::string s;
    // Room for a space, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < len; i++) {
        snprintf(digits, sizeof digits, i ? " %02X" : "%02X", data[i]);
        s += digits;
    }
    return s;
}

std::string hexstring(const std::vector<uint8_t>& bytes) {
    return hexstring(bytes.data(), bytes.size());
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> mthd(int format, int ntracks, int division) {
    std::vector<uint8_t> head = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    for (int value : {format, ntracks, division}) {
        // High byte first, low 16 bits only: a division of 480 becomes 01 E0.
        head.push_back((uint8_t)(value >> 8));
        head.push_back((uint8_t)value);
    }
    return head;
}

std::vector<uint8_t> mtrk(const std::vector<uint8_t>& events, uint32_t extra) {
    // Only the announced length grows, no bytes are added: 24 bytes of events with extra 6
    // announce 30, written 00 00 00 1E.
    uint32_t n = (uint32_t)events.size() + extra;
    const uint8_t head[8] = {
        'M', 'T', 'r', 'k', (uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
    // Sized once and filled: an insert behind an 8-byte vector draws a false -Warray-bounds
    // from GCC 12 at -O2 and above.
    std::vector<uint8_t> chunk(sizeof head + events.size());
    std::copy(head, head + sizeof head, chunk.begin());
    std::copy(events.begin(), events.end(), chunk.begin() + sizeof head);
    return chunk;
}

std::vector<uint8_t> smf(int format, std::initializer_list<std::vector<uint8_t>> tracks) {
    std::vector<uint8_t> file = mthd(format, (int)tracks.size());
    for (const std::vector<uint8_t>& t : tracks) {
        std::vector<uint8_t> chunk = mtrk(t);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

std::vector<uint8_t> onetrack(const std::vector<uint8_t>& events) { return smf(0, {events}); }

std::vector<uint8_t> smffile(int format, int ntracks, int division,
                             const std::vector<std::string>& bodies) {
    // ntracks goes into the header as given, so it may differ from the number of bodies.
    std::vector<uint8_t> file = mthd(format, ntracks, division);
    for (const std::string& body : bodies) {
        std::vector<uint8_t> chunk = mtrk(hexbytes(body.c_str()));
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

std::vector<uint8_t> smffile(int format, int division, const std::vector<std::string>& bodies) {
    return smffile(format, (int)bodies.size(), division, bodies);
}

std::vector<uint8_t> format2(int ntracks, int division, const std::vector<std::string>& bodies) {
    return smffile(2, ntracks, division, bodies);
}

std::vector<uint8_t> format2(int division, const std::vector<std::string>& bodies) {
    return smffile(2, division, bodies);
}
