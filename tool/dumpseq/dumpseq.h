// The dumper: every byte of a MIDI file as one line per item, in the text form of
// seqtext(5) or in the CSV form of midicsv(5), in file order.
#ifndef DUMPSEQ_DUMPSEQ_H
#define DUMPSEQ_DUMPSEQ_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tool/common/output.h"
#include "tool/common/run.h"

// dumpseq's command line for runtool(): its usage text, -o, -d and -csv.
extern const ToolCommand dumpcommand;
// Set by -csv.
extern int csvform;

// Lines into a stream through a buffer of its own, formatted by hand: a dump writes tens
// of bytes per event, and a printf() per field would cost more than the reading.
class TextOut {
public:
    explicit TextOut(FILE* f = nullptr) : f_(f) {}
    void setfile(FILE* f) { f_ = f; }
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(char c) {
        if (len_ == sizeof buf_)
            flush();
        buf_[len_++] = c;
    }
    // Inline, so that the length of a literal is known where it is written.
    void put(const char* text) { put(text, strlen(text)); }
    void put(const char* text, size_t n) {
        if (len_ + n > sizeof buf_)
            flush();
        if (n > sizeof buf_) {
            write(text, n);
            return;
        }
        memcpy(buf_ + len_, text, n);
        len_ += n;
    }
    void number(uint64_t value);
    void signednumber(int64_t value);
    // Two upper-case hexadecimal digits per byte, without separators; "-" for none.
    void hex(const uint8_t* data, int32_t len);
    // A quoted string: printable ASCII as it is but for the quote and the backslash, which
    // are escaped, and every other byte as \xHH.
    void quoted(const uint8_t* data, int32_t len);
    void flush();
    // Whether every write reached the stream.
    int ok() const { return !failed_; }

private:
    FILE* f_;
    char buf_[64 * 1024];
    void write(const char* text, size_t n);
    size_t len_ = 0;
    uint8_t failed_ = 0;
};

// What the reader tells of one event, with the facts its callbacks leave to the position:
// the delta's bytes, whether the status byte stands, the length field of a meta event.
struct DumpEvent {
    int track;
    uint64_t tick;
    uint32_t delta;
    uint8_t deltabytes;
    uint8_t deltaraw[4];  // the delta's bytes when it took four, which the value cannot say
    int status;           // the event's status byte, or the running status it continues
    int32_t length;       // of data, as rawevent() gives it
    const uint8_t* data;  // the bytes after the status
    uint8_t running;      // no status byte: the running status continued
    uint8_t follows;      // the last event of the track was a channel message of this status
    uint8_t lenbytes;     // a meta event's length field, in bytes
};

// One of the two forms: the items of the file as the dumper meets them.
class DumpForm {
public:
    explicit DumpForm(TextOut& out) : out_(out) {}
    virtual ~DumpForm() = default;
    // The header; the bytes before it come first as "lead", those of its chunk past the
    // six it always has after it as "headerdata".
    virtual void header(int format, int ntracks, int division) = 0;
    // A stretch of bytes that belongs to no event: lead, headerdata, chunkdata, trailing.
    virtual void bytes(const char* item, const uint8_t* data, int32_t len) = 0;
    virtual void chunk(const uint8_t* type, uint32_t length) = 0;
    virtual void trackstart(int track) = 0;
    virtual void event(const DumpEvent& e) = 0;
    virtual void trackend(int track, uint64_t tick) = 0;
    virtual void endoffile() = 0;
    virtual void fault(int track, int32_t pos, const char* text) = 0;

protected:
    TextOut& out_;
};

DumpForm* newtextform(TextOut& out);
DumpForm* newcsvform(TextOut& out);

// The reader of a dump: every event comes raw, so that each byte of it can be written as it
// stands; a fault ends the dump with its line.
class Dumper : public SmfReader {
public:
    Dumper(const char* name, FILE* f, DumpForm& form);
    ~Dumper() override;

    // Writes the whole input to the form; 1 when it was read without a fault, 0 after the
    // fault's line. The bytes after the last chunk follow the tracks; an event that runs past
    // its track's end, which the reader reads from the next chunk's bytes, is such a fault.
    int dump();

    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
    int deltatime(uint32_t ticks) override;
    int rawevent(int status, int32_t length, const uint8_t* data) override;
    int error(const char* message) override;
    int warning(const char* message) override;
    int progress(int percent) override;

    int getfaulttrack() const { return faulttrack_; }
    int32_t getfaultpos() const { return faultpos_; }
    // The fault's text, empty when there was none.
    const char* getfault() const { return fault_; }

private:
    DumpForm& form_;
    int32_t headerpos_ = -1;
    int64_t chunkend_ = 0;  // the end of the track being read
    uint8_t intrack_ = 0;
    uint64_t tick_ = 0;
    uint32_t delta_ = 0;
    uint8_t deltabytes_ = 0;
    uint8_t deltaraw_[4] = {};
    int16_t laststatus_ = -1;  // the track's last event, if a channel message, else -1
    uint8_t faulted_ = 0;
    int faulttrack_ = 0;
    int32_t faultpos_ = 0;
    char fault_[64] = {};
    // The input's bytes from pos to end, in items of HEXLINE bytes.
    void copybytes(const char* item, int64_t pos, int64_t end);
    void setfault(int track, int32_t pos, const char* text);
};

// Runs dumpseq on inputname, read from in unless in is null, into output ("-": standard
// output). Returns the exit status: 1 when the input could not be opened or read without a
// fault, or the output could not be written, else 0.
int rundump(FILE* in, const char* output);

#endif
