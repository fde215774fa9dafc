// The undumper: a MIDI file from the text of dumpseq, in the form of seqtext(5) or the CSV
// form of midicsv(5), written as its lines come.
#ifndef UNDUMPSEQ_UNDUMPSEQ_H
#define UNDUMPSEQ_UNDUMPSEQ_H

#include <cstdint>
#include <cstdio>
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
// comment that runs to the end of the line. Memory holds the longest line.
class TextLines {
public:
    explicit TextLines(FILE* f) : f_(f) {}
    ~TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // The next line; 0 at the end of the text.
    int next();
    long getline() const { return line_; }
    // The bytes read so far.
    int64_t getread() const { return read_; }
    // The next field into start and len; 0 when the line has no more.
    int field(const char*& start, size_t& len);
    // Ends the line's fields at the current place, for a form with separators of its own.
    const char* rest() const { return p_; }
    void setrest(const char* p) { p_ = p; }
    const char* getend() const { return end_; }
    // A TextError for the current line.
    [[noreturn]] void fail(const std::string& text) const;

private:
    FILE* f_;
    char* buf_ = nullptr;
    size_t cap_ = 0;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    long line_ = 0;
    int64_t read_ = 0;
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
    int intrack() const { return intrack_; }
    int gettracks() const { return tracks_; }
    uint64_t gettick() const { return tick_; }

    // An event at tick: its delta, given as its bytes by delta (null: the shortest form,
    // also when the bytes are not a delta of that value), then its bytes.
    // A channel message: status and its data; running asks for the status to be left out,
    // which is done where the reader would take the event so, and status for it to stand.
    // After a channel message of the same status either one sets the track's way, which
    // holds for the events after it without a mark (at first: left out); elsewhere the
    // status stands unless running asks.
    void message(uint64_t tick, const std::vector<uint8_t>* delta, uint8_t status,
                 const uint8_t* data, int running, int keepstatus);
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

    void endchunk();
    void outside(const char* item);
    void delta(uint64_t tick, const std::vector<uint8_t>* given);
    void emit();
    // The verdict on a waiting sysex: 1 it is read as written, 0 it is not, -1 not yet known;
    // final once the track has ended.
    int frame(const Framing& f, int64_t remaining, int final) const;
    void settle(int final);
};

// Runs undumpseq on inputname, read from in unless in is null, into output. Returns the exit
// status: 1 when the input could not be read or holds a fault, which is reported as
// "NAME:LINE: TEXT" and leaves no output, or the output could not be written; else 0.
int runundump(FILE* in, const char* output);

// The text form's and the CSV form's readers: every line of lines into b.
void readseqtext(TextLines& lines, SmfBuilder& b);
void readcsv(TextLines& lines, SmfBuilder& b);

#endif
