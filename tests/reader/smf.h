// Small files for the reader tests: hand-written events wrapped in a header and track
// chunks, and the event part of a recorded log.
#ifndef SEQFILE_TESTS_READER_SMF_H
#define SEQFILE_TESTS_READER_SMF_H

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// "MTrk", the length of events, events.
inline std::vector<uint8_t> mtrk(const std::vector<uint8_t>& events) {
    uint32_t n = (uint32_t)events.size();
    std::vector<uint8_t> chunk = {
        'M', 'T', 'r', 'k', (uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
    chunk.insert(chunk.end(), events.begin(), events.end());
    return chunk;
}

// A header of the format, the number of tracks given and 96 ticks per quarter, then the
// tracks. The first track's events begin at position 22.
inline std::vector<uint8_t> smf(int format, std::initializer_list<std::vector<uint8_t>> tracks) {
    std::vector<uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, (uint8_t)format, 0, (uint8_t)tracks.size(), 0, 0x60};
    for (const std::vector<uint8_t>& t : tracks) {
        std::vector<uint8_t> chunk = mtrk(t);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

inline std::vector<uint8_t> onetrack(const std::vector<uint8_t>& events) {
    return smf(0, {events});
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The log without the lines of the file's frame (header, trackstart, trackend, endoffile),
// for tables whose cases differ only in their events.
inline std::string eventlines(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("header ", 0) == 0 || line.rfind("trackstart ", 0) == 0 ||
            line.rfind("trackend ", 0) == 0 || line == "endoffile")
            continue;
        out += line + "\n";
    }
    return out;
}

#endif
