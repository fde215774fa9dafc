// The dumper: every byte of a MIDI file as one line per item, in the text form of
// seqtext(5) or in the CSV form of midicsv(5), in file order.
#ifndef DUMPSEQ_DUMPSEQ_H
#define DUMPSEQ_DUMPSEQ_H

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "tool/common/output.h"
#include "tool/common/run.h"

// dumpseq's command line for runtool(): its usage text, -o, -d and -csv.
extern const ToolCommand dumpcommand;
// Set by -csv.
extern int csvform;

// Lines into a stream through blocks of its own, formatted by hand: a dump writes tens
// of bytes per event, and a printf() per field would cost more than the reading. A whole
// line of an event is written in place: room() gives the place, commit() takes what was
// written there. Each full block of SIZE bytes goes to the stream's descriptor. Into a
// file or a pipe, from the first full block on, a thread of its own writes each block
// while the next is formatted into the other, since writing the text takes nearly as long
// as formatting it; a shorter text, or one into anything else, is written by the caller.
class TextOut {
public:
    // The most room() gives at once.
    static constexpr size_t MAXROOM = 256;
    // A dump of 152 MB into a file takes 0.14 s through blocks of 64 KiB and 0.12 s through
    // blocks of 256 KiB, the system's part of it falling from 0.08 s to 0.06 s; larger ones
    // gain little more and take memory past the 4 MiB a run may use. Too large for the stack:
    // a TextOut is made on the heap.
    static constexpr size_t SIZE = 256 * 1024;
    // The cache line, at which each block starts.
    static constexpr size_t LINE = 64;

    explicit TextOut(FILE* f = nullptr) : f_(f) {}
    void setfile(FILE* f) { f_ = f; }
    ~TextOut() { finish(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // A place for n bytes, n at most MAXROOM, after what the buffer holds.
    char* room(size_t n) {
        if (len_ + n > SIZE)
            flush();
        return buf_ + len_;
    }
    // Takes the bytes written at what room() returned, up to end.
    void commit(const char* end) { len_ = (size_t)(end - buf_); }

    void put(char c) {
        if (len_ == SIZE)
            flush();
        buf_[len_++] = c;
    }
    // Inline, so that the length of a literal is known where it is written.
    void put(const char* text) { put(text, strlen(text)); }
    void put(const char* text, size_t n) {
        if (len_ + n > SIZE) {
            flush();
            if (n > SIZE) {
                putlong(text, n);
                return;
            }
        }
        memcpy(buf_ + len_, text, n);
        len_ += n;
    }
    void number(uint64_t value) { commit(decimal(room(20), value)); }
    void signednumber(int64_t value);
    // Two upper-case hexadecimal digits per byte, without separators; "-" for none.
    void hex(const uint8_t* data, int32_t len);
    // A quoted string: printable ASCII as it is but for the quote and the backslash, which
    // are escaped, and every other byte as \xHH.
    void quoted(const uint8_t* data, int32_t len);
    // Sends the block on: to the writing thread, started here at the first full block when
    // the stream is a file or a pipe, or else to the descriptor, after what the stream's
    // own buffer holds.
    void flush();
    // Sends what is left on and, when the thread writes, waits until it has written every
    // block and ends it; later text is written by the caller.
    void finish();
    // Whether every write reached the stream; final after finish().
    int ok() const { return !failed_; }

    // value in decimal at p, which has room for its 20 digits; returns the end.
    static char* decimal(char* p, uint64_t value);

private:
    FILE* f_;
    char* buf_ = blocks_[0];  // the block being formatted
    size_t len_ = 0;
    // Set by whoever writes: the caller, or the thread while it runs.
    uint8_t failed_ = 0;
    uint8_t triedthread_ = 0;
    int fd_ = -1;  // the thread's descriptor
    // What the caller and the thread share, under lock_: the block handed over, null once
    // the thread has written it, which leaves the other block free; and the end.
    std::thread writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    const char* full_ = nullptr;
    size_t fulllen_ = 0;
    bool done_ = false;
    alignas(LINE) char blocks_[2][SIZE];

    void write(const char* text, size_t n);
    void putlong(const char* text, size_t n);
    int startwriter();
    void handover();
    void writeblocks();
};

// The digits of value at p after a blank; returns the end.
inline char* blankdecimal(char* p, uint64_t value) {
    *p = ' ';
    return TextOut::decimal(p + 1, value);
}

// The head of an event's line: the track's number and a time, each with the separator
// after it, kept from the line before, since many lines share a time.
class LineHead {
public:
    // The most bytes a head takes: five digits of a track, twenty of a time, separators.
    static constexpr size_t SIZE = 32;

    // Each separator is at most two characters.
    LineHead(const char* aftertrack, const char* aftertick) {
        setseparator(aftertrack_, aftertrack);
        setseparator(aftertick_, aftertick);
    }
    // The head of the lines of track, at time 0.
    void settrack(int track) {
        tracklen_ = (uint8_t)(after(TextOut::decimal(text_, (uint64_t)track), aftertrack_) - text_);
        settick(0);
    }
    // The head at p for tick, SIZE bytes written; returns its end.
    char* put(char* p, uint64_t tick) {
        if (tick != tick_)
            settick(tick);
        memcpy(p, text_, SIZE);
        return p + len_;
    }

private:
    char aftertrack_[3] = {};  // two characters and their count
    char aftertick_[3] = {};
    char text_[SIZE] = {};
    uint8_t tracklen_ = 0;
    uint8_t len_ = 0;
    uint64_t tick_ = 0;

    void settick(uint64_t tick) {
        tick_ = tick;
        len_ = (uint8_t)(after(TextOut::decimal(text_ + tracklen_, tick), aftertick_) - text_);
    }
    static void setseparator(char* to, const char* separator) {
        size_t n = strlen(separator);
        SEQFILE_REQUIRE(n <= 2);
        memcpy(to, separator, n);
        to[2] = (char)n;
    }
    static char* after(char* p, const char* separator) {
        memcpy(p, separator, 2);
        return p + separator[2];
    }
};

// A field of a channel message as it is written, its separator first, in a slot of fixed
// size: a line is put together from whole slots, each copied at once and counted by its
// length.
template <int SIZE>
struct Slot {
    char text[SIZE];
    uint8_t len;

    void set(const char* separator, const char* s) {
        size_t a = strlen(separator), n = strlen(s);
        SEQFILE_REQUIRE(a + n <= SIZE);
        memset(text, 0, sizeof text);
        memcpy(text, separator, a);
        memcpy(text + a, s, n);
        len = (uint8_t)(a + n);
    }
    char* put(char* p) const {
        memcpy(p, text, SIZE);
        return p + len;
    }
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

// The bytes of value as the shortest variable-length quantity.
inline int varlensize(uint32_t value) {
    return 1 + (value >= 1u << 7) + (value >= 1u << 14) + (value >= 1u << 21);
}

// One of the two forms: the items of the file as the dumper meets them. Each form's
// event(const DumpEvent&) is its own, called by its dumper (FormDumper) without the
// virtual table.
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
    virtual void trackend(int track, uint64_t tick) = 0;
    virtual void endoffile() = 0;
    virtual void fault(int track, int32_t pos, const char* text) = 0;

protected:
    TextOut& out_;
};

// The reader of a dump: every event comes raw, so that each byte of it can be written as it
// stands; a fault ends the dump with its line. It is bound (SmfBound), its runs keeping the
// positions (RUNPOSITIONS) from which each event's facts are told.
class Dumper : public SmfReader {
public:
    static constexpr bool RUNPOSITIONS = true;

    ~Dumper() override;

    // Writes the whole input to the form; 1 when it was read without a fault, 0 after the
    // fault's line. The bytes after the last chunk follow the tracks; an event that runs past
    // its track's end, which the reader reads from the next chunk's bytes, is such a fault.
    int dump();

    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
    // The delta's bytes are gone from the window by the next callback: varlenbytes_ counts
    // them, and the four of a long one are read back, since their value does not say whether
    // the last has its high bit set.
    int deltatime(uint32_t ticks) override {
        delta_ = ticks;
        deltabytes_ = varlenbytes_;
        if (deltabytes_ == 4)
            readdelta();
        return 1;
    }
    // Whether the delta stands in its shortest form, which a line need not mark: one byte, or
    // two or three whose first holds some of the value.
    bool plaindelta() const {
        return deltabytes_ == 1 || (deltabytes_ < 4 && delta_ >> (7 * deltabytes_ - 7) != 0);
    }
    int error(const char* message) override;
    int warning(const char* message) override;
    int progress(int percent) override;

    int getfaulttrack() const { return faulttrack_; }
    int32_t getfaultpos() const { return faultpos_; }
    // The fault's text, empty when there was none.
    const char* getfault() const { return fault_; }

protected:
    Dumper(const char* name, FILE* f);
    void setform(DumpForm* form) { form_ = form; }

    // The facts of the event that rawevent() was given, with tick_ moved to its time; an
    // event that no line can say ends the dump at its fault instead.
    void facts(DumpEvent& e, int status, int32_t length, const uint8_t* data) {
        // The reader goes on at the track's declared end, so the bytes of an event that
        // runs past it are read again as the next chunk's.
        if (filepos_ > chunkend_ || status == 0xFF)
            checkevent(status, length, data);
        tick_ += delta_;
        e.track = curtrack_;
        e.tick = tick_;
        e.delta = delta_;
        e.deltabytes = deltabytes_;
        memcpy(e.deltaraw, deltaraw_, sizeof e.deltaraw);
        e.status = status;
        e.length = length;
        e.data = data;
        // A channel message whose bytes are only its data continued the running status.
        e.running = status < 0xF0 && filepos_ - eventpos_ == length;
        e.follows = laststatus_ == status;
        e.lenbytes = status == 0xFF ? varlenbytes_ : 0;
        laststatus_ = (int16_t)(status < 0xF0 ? status : -1);
    }
    // facts() of a channel message in its track: tick_ moved, and its running and follows.
    void step(int status, int32_t length, uint8_t& running, uint8_t& follows) {
        tick_ += delta_;
        running = filepos_ - eventpos_ == length;
        follows = laststatus_ == status;
        laststatus_ = (int16_t)status;
    }
    uint64_t gettick() const { return tick_; }
    int64_t getchunkend() const { return chunkend_; }

private:
    DumpForm* form_ = nullptr;
    int32_t headerpos_ = -1;
    int64_t chunkend_ = 0;  // the end of the track being read
    uint8_t intrack_ = 0;
    uint64_t tick_ = 0;
    uint32_t delta_ = 0;
    uint8_t deltabytes_ = 0;
    uint8_t deltaraw_[4] = {};
    int16_t laststatus_ = -1;  // the track's last event, if a channel message, else -1
    int faulttrack_ = 0;
    int32_t faultpos_ = 0;
    char fault_[64] = {};
    // The input's bytes from pos to end, in items of HEXLINE bytes.
    void copybytes(const char* item, int64_t pos, int64_t end);
    void setfault(int track, int32_t pos, const char* text);
    void readdelta();
    // The faults of an event that facts() looks for: one past its track's end, a tempo
    // whose three bytes the input does not hold.
    void checkevent(int status, int32_t length, const uint8_t* data);
};

// A dumper of one form, whose event() the compiler writes into the bound reader's loop.
template <class Form>
class FormDumper : public Dumper {
public:
    FormDumper(const char* name, FILE* f, TextOut& out) : Dumper(name, f), form_(out) {
        setform(&form_);
    }
    // The common event, a channel message in its track with its delta in the shortest form,
    // goes straight to the form's message() when the form takes its data bytes; any other
    // event is told with all its facts.
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        if (status < 0xF0 && filepos_ <= getchunkend() && Form::plain(length, data) &&
            (plaindelta() || !Form::DELTAS)) {
            uint8_t running, follows;
            step(status, length, running, follows);
            form_.message(gettick(), status, data, running, follows);
        } else {
            anyevent(status, length, data);
        }
        return 1;
    }

private:
    Form form_;

    [[gnu::noinline]] void anyevent(int status, int32_t length, const uint8_t* data) {
        DumpEvent e;
        facts(e, status, length, data);
        form_.event(e);
    }
};

// The bound dumper of each form, on the input name or f, writing to out.
std::unique_ptr<Dumper> newtextdumper(const char* name, FILE* f, TextOut& out);
std::unique_ptr<Dumper> newcsvdumper(const char* name, FILE* f, TextOut& out);

// Runs dumpseq on inputname, read from in unless in is null, into output ("-": standard
// output). Returns the exit status: 1 when the input could not be opened or read without a
// fault, or the output could not be written, else 0.
int rundump(FILE* in, const char* output);

#endif
