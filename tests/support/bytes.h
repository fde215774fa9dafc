// Test inputs as bytes: commented hex, joined parts, and Standard MIDI Files built around
// hand-written events. Free of GoogleTest, so that the fuzz targets and the benchmarks use
// the same builders; a fault in a test's own text throws std::invalid_argument.
#ifndef SEQFILE_TESTS_BYTES_H
#define SEQFILE_TESTS_BYTES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hex byte pairs separated by white space; "//" starts a comment to the end of the line.
std::vector<uint8_t> hexbytes(const char* text);
// The same for a text built as a string.
std::vector<uint8_t> hex(const std::string& text);
// "4D 54 ..." for logs and failure messages.
std::string hexstring(const uint8_t* data, size_t len);
std::string hexstring(const std::vector<uint8_t>& bytes);

// The parts one after the other.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts);

// "MThd", length 6, the format, the track count and the division.
std::vector<uint8_t> mthd(int format, int ntracks, int division = 96);
// "MTrk", a length that counts extra bytes more than events holds, then events: with
// extra > 0 the input ends inside the track.
std::vector<uint8_t> mtrk(const std::vector<uint8_t>& events, uint32_t extra = 0);
// A header of the format, one track per entry and 96 ticks per quarter, then the tracks.
// The first track's events begin at position 22.
std::vector<uint8_t> smf(int format, std::initializer_list<std::vector<uint8_t>> tracks);
std::vector<uint8_t> onetrack(const std::vector<uint8_t>& events);
// A file of the format: the header with ntracks (by default one per body) and division,
// then one MTrk chunk per body of hex text. Only the chunk lengths are counted here; every
// byte of the bodies is as written.
std::vector<uint8_t> smffile(int format, int ntracks, int division,
                             const std::vector<std::string>& bodies);
std::vector<uint8_t> smffile(int format, int division, const std::vector<std::string>& bodies);
std::vector<uint8_t> format2(int ntracks, int division, const std::vector<std::string>& bodies);
std::vector<uint8_t> format2(int division, const std::vector<std::string>& bodies);

#endif
