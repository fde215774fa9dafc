// The undumper: a MIDI file from the text of dumpseq, in the form of seqtext(5) or the CSV
// form of midicsv(5), written as its lines come.
#ifndef UNDUMPSEQ_UNDUMPSEQ_H
#define UNDUMPSEQ_UNDUMPSEQ_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool/common/output.h"
#include "tool/common/run.h"

// undumpseq's command line for runtool(): its usage text, -o, -d and -csv.
extern const ToolCommand undumpcommand;
// Set by -csv.
extern int csvinput;

// A fault in the text: the line's number and what is wrong with it.
struct TextError {
    long line;
    std::string text;
};

// The text's lines, one at a time, and the fields of the current one: a field is a run of
// characters without blanks, or a quoted string, and "#" at the start of a field begins a
// comment that runs to the end of the line. The text is read in blocks of BLOCK bytes into
// a buffer where each line is found in place; the buffer grows to hold the longest line.
class TextLines {
public:
    static constexpr size_t BLOCK = 64 * 1024;

    explicit TextLines(FILE* f) : f_(f) {}
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // The next line; 0 at the end of the text. Inline where the buffer holds it whole.
    int next() {
        char* from = buf_ + pos_;
        char* end = len_ > pos_ ? (char*)memchr(from, '\n', len_ - pos_) : nullptr;
        if (end == nullptr)
            return nextblock();
        pos_ = (size_t)(end + 1 - buf_);
        setline(from, end);
        return 1;
    }
    long getline() const { return line_; }
    // The next field into start and len; 0 when the line has no more.
    int field(const char*& start, size_t& len);
    // The line, without its line feed and a carriage return before it. The SLACK bytes from
    // its end on may be read: the first is the line feed, the carriage return or, after a
    // last line without its line feed, a line feed put there.
    static constexpr size_t SLACK = 8;
    const char* getstart() const { return start_; }
    const char* getend() const { return end_; }
    // A TextError for the current line.
    [[noreturn]] void fail(const std::string& text) const;

private:
    FILE* f_;
    char* buf_ = nullptr;
    size_t cap_ = 0;
    size_t pos_ = 0;  // the first byte of buf_ not yet taken as a line
    size_t len_ = 0;  // the bytes buf_ holds
    uint8_t eof_ = 0;
    const char* start_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    long line_ = 0;

    void setline(char* start, char* end) {
        line_++;
        if (end > start && end[-1] == '\r')
            end--;
        start_ = p_ = start;
        end_ = end;
    }
    // next() for a line that the buffer does not hold whole, or none.
    int nextblock();
    // More of the text after the bytes not yet taken, which move to the buffer's start.
    void refill();
};

// Writes one MIDI file through a verbatim SmfWriter, every byte as the text gives it: the
// text form's reader (undumpseq.cpp) and the CSV form's (csvinput.cpp) both drive it.
// Tracks are written as their events come, each chunk's length patched at its end, the
// header's track count at the end of the file. Every check that makes the file read back
// as the text says is made here, so that no text makes a file the reader cannot read.
class SmfBuilder {
public:
    SmfBuilder(SmfWriter& w, const TextLines& lines) : w_(w), lines_(lines) {}

    void lead(const std::vector<uint8_t>& bytes);
    void header(int format, int division);
    void headerdata(const std::vector<uint8_t>& bytes);
    void chunk(const uint8_t* type);
    void chunkdata(const std::vector<uint8_t>& bytes);
    void trailing(const std::vector<uint8_t>& bytes);
    void trackstart();
    void trackend();

    // An event at tick: its delta, given as its bytes by delta (null: the shortest form,
    // also when the bytes are not a delta of that value), then its bytes.
    // A channel message: status and its data; running asks for the status to be left out,
    // which is done where the reader would take the event so, and status for it to stand.
    // After a channel message of the same status either one sets the track's way, which
    // holds for the events after it without a mark (at first: left out); elsewhere the
    // status stands unless running asks.
    void message(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t status,
                 const uint8_t* data, int running, int keepstatus) {
        // The common event, its delta in the shortest form and no sysex waiting for the
        // bytes after it, goes to the pending bytes as it is; the checks are delta()'s.
        if (delta != nullptr || !waiting_.empty() || !intrack_ || tick < tick_ ||
            tick - tick_ > MAXVARLEN) {
            anymessage(tick, delta, status, data, running, keepstatus);
            return;
        }
        if (pendlen_ > (int)sizeof pend_ - 8)
            sync();
        uint8_t* p = pend_ + pendlen_;
        p += varlen(p, (uint32_t)(tick - tick_));
        tick_ = tick;
        if (!leaveout(status, data[0], running, keepstatus))
            *p++ = status;
        *p++ = data[0];
        if ((status & 0xE0) != 0xC0)
            *p++ = data[1];
        pendlen_ = (int)(p - pend_);
    }
    // Any other status, F2 and F3 and the one-byte system messages.
    void system(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t status,
                const uint8_t* data, int len);
    // A meta event; length gives the length field's bytes, null: the shortest form.
    void meta(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t type,
              const std::vector<uint8_t>& data, const std::vector<uint8_t>* length);
    // A sysex (F0) or an escape (F7): count gives the count's bytes, null: the shortest
    // count of data's length.
    void counted(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t status,
                 const std::vector<uint8_t>& data, const std::vector<uint8_t>* count);

    // Completes the file: the last chunk, the track count; the checks that wait for it.
    void finish();

    // The largest delta, and the variable-length quantity of value, at most that, at out in
    // its shortest form; returns its length.
    static constexpr uint32_t MAXVARLEN = 0x0FFFFFFF;
    static int varlen(uint8_t* out, uint32_t value) {
        int n = 1 + (value >= 1u << 7) + (value >= 1u << 14) + (value >= 1u << 21);
        out[n - 1] = (uint8_t)(value & 0x7F);
        for (int i = n - 2; i >= 0; i--) {
            value >>= 7;
            out[i] = (uint8_t)(0x80 | (value & 0x7F));
        }
        return n;
    }

private:
    // A sysex whose framing by the reader depends on the bytes after it or on where the
    // track ends: it waits until they are written.
    struct Framing {
        long line;
        int64_t start;           // the file position of the byte after F0
        std::vector<uint8_t> d;  // the bytes after F0
        uint8_t after[4] = {};   // the bytes written after them, up to four
        int16_t afterlen;
        int16_t atlast;   // the byte at the count's last, past d, or -1
        int64_t lastoff;  // its offset from start, or -1 when none is wanted
    };

    SmfWriter& w_;
    const TextLines& lines_;
    // The bytes of the last channel messages, not yet given to the writer: every use of the
    // writer but that one goes through writer(), which gives it them first.
    uint8_t pend_[WINDOWSIZE];
    int pendlen_ = 0;
    int32_t headerpos_ = -1;  // where "MThd" stands, -1 before the header
    int32_t chunkpos_ = -1;   // an alien chunk being written, or -1
    uint8_t headeropen_ = 0;  // the header's data may follow
    int tracks_ = 0;
    int intrack_ = 0;
    int trailing_ = 0;
    uint64_t tick_ = 0;
    int16_t running_ = -1;  // the reader's running status in the track
    int16_t last_ = -1;     // the last event's status when it was a channel message
    uint8_t omit_ = 1;      // whether a status repeated after one leaves it out
    uint8_t tail_[3] = {};  // the last lead bytes, for an "MThd" across two lines
    int taillen_ = 0;
    int64_t needsize_ = 0;  // a short tempo event reads this far
    long needline_ = 0;
    std::vector<uint8_t> ev_;
    std::vector<Framing> waiting_;

    SmfWriter& writer() {
        if (pendlen_ > 0)
            sync();
        return w_;
    }
    void sync();
    // message() for any event: with its delta's bytes given, a sysex waiting, or a fault.
    void anymessage(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t status,
                    const uint8_t* data, int running, int keepstatus);
    // Whether a channel message of status leaves it out, as message() says; the track's
    // running status moves on to it. The reader continues its running status at a data
    // byte below 0x80. After a channel message of the same status the track's way holds
    // until a mark changes it.
    int leaveout(uint8_t status, uint8_t firstdata, int running, int keepstatus) {
        int can = running_ == status && firstdata < 0x80;
        int omit;
        if (can && last_ == status) {
            if (keepstatus)
                omit_ = 0;
            else if (running)
                omit_ = 1;
            omit = omit_;
        } else {
            omit = can && running && !keepstatus;
        }
        running_ = status;
        last_ = status;
        return omit;
    }
    void endchunk();
    void outside(const char* item);
    void delta(uint64_t tick, const std::vector<uint8_t>* given);
    void emit();
    // The verdict on a waiting sysex: 1 it is read as written, 0 it is not, -1 not yet known;
    // final once the track has ended.
    int frame(const Framing& f, int64_t remaining, int final) const;
    void settle(int final);
};

// The quick readers of both forms: each reads the common line of a channel message as
// dumpseq writes it in one pass, and leaves any other line to the general reading.

// The eight bytes at p, the first the lowest, on any machine.
inline uint64_t loadword(const char* p) {
    uint64_t word;
    memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The count of decimal digits that start the eight bytes of word, the first the lowest, each
// made its value 0 to 9 in digits. A byte is a digit when taking 0x30 from it leaves 0 to 9;
// a borrow from a byte below 0x30 reaches only the bytes after it, and the first byte that
// is no digit still shows as none, so its high bit after adding 0x76 stops the count.
inline int digitcount(uint64_t word, uint64_t& digits) {
    digits = word - 0x3030303030303030u;
    uint64_t stops = (digits + 0x7676767676767676u) | digits;
    stops &= 0x8080808080808080u;
    return stops == 0 ? 8 : __builtin_ctzll(stops) / 8;
}

// The value of n digits, 1 to 8, as digitcount() leaves them: moved to the top, so that
// the bytes below are leading zeros, then combined in pairs, fours and eights; one or two,
// the most of a line's numbers, directly.
inline uint64_t digitvalue(uint64_t digits, int n) {
    if (n <= 2)
        return n == 1 ? (digits & 0xFF) : (digits & 0xFF) * 10 + (digits >> 8 & 0xFF);
    digits <<= 8 * (8 - n);
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
}

// Up to most digits at p, at most 16, and the byte after them, which must be after; p moves
// past it. The line's SLACK bytes let eight bytes be looked at anywhere in it, and the byte
// at its end is no digit, so no number runs past it.
[[gnu::always_inline]] inline bool quicknumber(const char*& p, uint64_t& value, int most,
                                               char after) {
    uint64_t digits;
    int n = digitcount(loadword(p), digits);
    if (n == 0 || n > most)
        return false;
    uint64_t v = digitvalue(digits, n);
    if (n == 8) {
        int more = digitcount(loadword(p + 8), digits);
        if (more > 0) {
            static const uint64_t POWERS[9] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
            v = v * POWERS[more] + digitvalue(digits, more);
            n += more;
        }
        if (n > most)
            return false;
    }
    if (p[n] != after)
        return false;
    value = v;
    p += n + 1;
    return true;
}

// Whether the line from p to end starts with text and holds a byte more: the length is a
// constant where it is called, so that the comparison is a load or two.
template <size_t N>
inline bool startswith(const char* p, const char* end, const char (&text)[N]) {
    return end - p >= (std::ptrdiff_t)N && memcmp(p, text, N - 1) == 0;
}

// The start of a track's lines, its number and a separator: the first eight bytes of a line
// that starts so, masked, are word_.
class LinePrefix {
public:
    void set(long track, const char* separator) {
        char text[16] = {}, mask[8] = {};
        len_ = (size_t)snprintf(text, sizeof text, "%ld%s", track, separator);
        SEQFILE_REQUIRE(len_ <= 8);
        memset(mask, 0xFF, len_);
        memcpy(&word_, text, sizeof word_);
        memcpy(&mask_, mask, sizeof mask_);
    }
    // Whether the line from p to end starts so and holds more bytes after it than least;
    // p moves past it.
    bool starts(const char*& p, const char* end, size_t least) const {
        uint64_t head;
        if ((size_t)(end - p) < len_ + least)
            return false;
        memcpy(&head, p, sizeof head);
        if ((head & mask_) != word_)
            return false;
        p += len_;
        return true;
    }

private:
    size_t len_ = 0;
    uint64_t word_ = 0;
    uint64_t mask_ = 0;
};

// Runs undumpseq on inputname, read from in unless in is null, into output. Returns the exit
// status: 1 when the input could not be read or holds a fault, which is reported as
// "NAME:LINE: TEXT" and leaves no output, or the output could not be written; else 0.
int runundump(FILE* in, const char* output);

// The text form's and the CSV form's readers: every line of lines into b.
void readseqtext(TextLines& lines, SmfBuilder& b);
void readcsv(TextLines& lines, SmfBuilder& b);

#endif
