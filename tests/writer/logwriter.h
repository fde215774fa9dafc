// A writer that records its error and warning texts instead of printing them and shows
// its buffer state to the tests.
#ifndef SEQFILE_TESTS_LOGWRITER_H
#define SEQFILE_TESTS_LOGWRITER_H

#include <functional>
#include <string>
#include <vector>

#include "seqfile/seqfile"

using namespace seqfile;

class LogWriter : public SmfWriter {
public:
    explicit LogWriter(const char* name) : SmfWriter(name) {}
    explicit LogWriter(const std::string& name) : SmfWriter(name.c_str()) {}

    // "error write error (maybe disk full)\n", "warning delta time too large, clipped\n".
    std::string log;
    void error(const char* message) override { log += std::string("error ") + message + "\n"; }
    void warning(const char* message) override { log += std::string("warning ") + message + "\n"; }

    int32_t getcurpos() const { return curpos_; }
    int getbufpos() const { return bufpos_; }
    int getbuflen() const { return buflen_; }
    int32_t getfilesize() const { return filesize_; }
    // Where the stream stands: it moves only when the buffer is written out.
    long streampos() const { return ftell(f_); }
};

// n bytes counting up from first, wrapping at 256: data whose every byte shows its place.
inline std::vector<uint8_t> pattern(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++)
        bytes[i] = (uint8_t)(first + i);
    return bytes;
}

#endif
