/*
 * Rebuilds a MIDI file from its text one line at a time, without holding the whole text. TextLines
 * finds each line in a buffer and cuts it into fields in place, Fields turns these into checked
 * numbers and bytes, and TextReader picks the SmfBuilder call that a line stands for. Inside an
 * open track quickline() tries a line first; when it declines, the general path reads the same
 * line from its start. A fault is thrown as a TextError from wherever it is found up to
 * runundump(), which discards the output and reports the line. Fields point into the buffer, so
 * they must be used before next() is called again, which may move it.
 */
#include "tool/undumpseq/undumpseq.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tool/common/seqtext.h"

int csvinput = 0;
static const char* outputname = "out.mid";
static const char* outputdir = nullptr;
// The initialisers go by position, so they must keep the order of ToolCommand's fields. runtool()
// gets the addresses of the three variables above; of these only csvinput is read by name here, in
// runundump().
const ToolCommand undumpcommand = {
    "undumpseq",
    "undumpseq writes the midi sequence that a text of dumpseq holds\n"
    "usage: undumpseq [-q] [-csv] [-o out.mid | -d DIR] sequence.txt...\n"
    "-q\tbe quiet\n"
    "-csv\treads the CSV form of midicsv instead\n"
    "-o out.mid\twrites the sequence to out.mid\n"
    "-d DIR\twrites each sequence to DIR under its input's name, with .mid\n",
    "-o",
    &outputname,
    "-csv",
    &csvinput,
    &outputdir,
    ".mid"};

// buf_ comes from realloc() and is still null when nothing was read, which free() accepts. The
// stream is not closed here: it stays with the caller.
TextLines::~TextLines() { free(buf_); }

// Searches again from pos_ after each refill until a line feed turns up or the text ends. Whole
// lines still in the buffer are given before eof_ is looked at, so reaching the end of the stream
// loses none of them.
int TextLines::nextblock() {
    for (;;) {
        char* from = buf_ + pos_;
        char* end = len_ > pos_ ? (char*)memchr(from, '\n', len_ - pos_) : nullptr;
        if (end != nullptr) {
            pos_ = (size_t)(end + 1 - buf_);
            setline(from, end);
            return 1;
        }
        if (eof_) {
            if (pos_ == len_)
                return 0;
            // The last line, without its line feed: the slack after it takes one.
            end = buf_ + len_;
            *end = '\n';
            // eof_ stays set, so the next call finds pos_ equal to len_ and returns 0 instead of
            // giving this line a second time.
            pos_ = len_;
            setline(from, end);
            return 1;
        }
        refill();
    }
}

// The buffer holds BLOCK bytes, or twice as many as the longest line so far, and SLACK after
// them, zeros but for the line feed of a last line without one. Each read takes whole pages
// of the stream, which it then reads in one system call.
void TextLines::refill() {
    // What is kept is the start of a line whose line feed has not been read yet. Moving it ends
    // the life of every pointer into the old line.
    size_t keep = len_ - pos_;
    if (keep > 0 && pos_ > 0)
        memmove(buf_, buf_ + pos_, keep);
    pos_ = 0;
    len_ = keep;
    size_t size = cap_ > 0 ? cap_ - SLACK : 0;
    // Growing once more than half is kept leaves at least 32768 bytes free, so the page-rounded
    // count below is never 0; a count of 0 would make fread() return 0 and look like the end of
    // the text. With 40000 bytes kept of 65536, the size becomes 131072, 91072 bytes are free and
    // 90112 are asked for.
    if (size < BLOCK || len_ > size / 2) {
        size = size < BLOCK ? BLOCK : 2 * size;
        char* grown = (char*)realloc(buf_, size + SLACK);
        // On failure realloc() leaves buf_ as it was, for the destructor to free. The unfinished
        // line has not been counted by setline() yet, hence line_ + 1.
        if (grown == nullptr)
            throw TextError{line_ + 1, "a line longer than memory holds"};
        buf_ = grown;
        cap_ = size + SLACK;
    }
    size_t got = fread(buf_ + len_, 1, (size - len_) & ~(size_t)4095, f_);
    // A failed read ends the text, as its end does.
    if (got == 0)
        eof_ = 1;
    len_ += got;
    // Needed after every read, since the bytes past len_ may be left from earlier text and the
    // quick readers load eight bytes at a time, past the end of a line. cap_ includes SLACK, so
    // there is room.
    memset(buf_ + len_, 0, SLACK);
}

int TextLines::field(const char*& start, size_t& len) {
    const char* p = p_;
    const char* const end = end_;
    while (p != end && (*p == ' ' || *p == '\t'))
        p++;
    // Taking the rest of the line makes every later call for it return 0 too. A "#" inside a field
    // is not seen here: a#b is one field. At 0, start and len keep what they held.
    if (p == end || *p == '#') {
        p_ = end;
        return 0;
    }
    const char* first = p;
    // The field keeps its quotes and backslashes; quoted() removes them. A backslash takes the
    // next character with it, so \" does not close the string, and the test of p + 1 keeps the
    // step of two from passing the end. The field stops at the closing quote, so "ab"cd is two
    // fields.
    if (*p == '"') {
        p++;
        while (p != end && *p != '"')
            p += *p == '\\' && p + 1 != end ? 2 : 1;
        if (p == end)
            fail("a string without its closing quote");
        p++;
    } else {
        while (p != end && *p != ' ' && *p != '\t')
            p++;
    }
    p_ = p;
    start = first;
    len = (size_t)(p - first);
    return 1;
}

// Before any line, the fault is the first line's: an empty text.
void TextLines::fail(const std::string& text) const {
    throw TextError{line_ > 0 ? line_ : 1, text};
}

namespace {

// A field of the current line, in place: the line's buffer outlives it until the next line.
struct View {
    const char* p = nullptr;
    size_t n = 0;

    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    char operator[](size_t i) const { return p[i]; }
    // A start past the end gives an empty view, where std::string would throw.
    View substr(size_t at, size_t len = std::string::npos) const {
        if (at > n)
            at = n;
        return View{p + at, len < n - at ? len : n - at};
    }
    size_t find(char c) const {
        const void* at = memchr(p, c, n);
        return at == nullptr ? std::string::npos : (size_t)((const char*)at - p);
    }
    // The lengths must agree before any bytes are compared, so a mere prefix such as "note" does
    // not match "note-on".
    bool operator==(const char* text) const {
        size_t len = strlen(text);
        return len == n && memcmp(p, text, n) == 0;
    }
    bool operator!=(const char* text) const { return !(*this == text); }
    const char* begin() const { return p; }
    const char* end() const { return p + n; }
    std::string str() const { return std::string(p, n); }
};

std::string operator+(const std::string& a, View b) { return a + b.str(); }

// The fields of one line of the text form, read in order.
class Fields {
public:
    explicit Fields(TextLines& lines) : lines_(lines) {}

    // The next field, or a fault naming what was expected.
    View take(const char* what) {
        View v;
        if (!lines_.field(v.p, v.n))
            lines_.fail(std::string("missing ") + what);
        return v;
    }
    // When this returns 0, out is left as it was, so a caller must look at the result before using
    // the view.
    int more(View& out) { return lines_.field(out.p, out.n); }
    uint64_t number(const char* what, uint64_t lo, uint64_t hi) {
        return checked(take(what), what, lo, hi);
    }
    // The sign is taken off before digits() sees the rest, so a lone "-" is refused as no number.
    // Nineteen digits can exceed INT64_MAX, so that is tested before the conversion to a signed
    // value.
    int64_t signednumber(const char* what, int64_t lo, int64_t hi) {
        View f = take(what);
        int minus = !f.empty() && f[0] == '-';
        uint64_t v = digits(minus ? f.substr(1) : f, what, f);
        if (v > (uint64_t)INT64_MAX)
            range(what, f, lo, hi);
        int64_t s = minus ? -(int64_t)v : (int64_t)v;
        if (s < lo || s > hi)
            range(what, f, lo, hi);
        return s;
    }
    uint64_t checked(View f, const char* what, uint64_t lo, uint64_t hi) {
        uint64_t v = digits(f, what, f);
        if (v < lo || v > hi)
            range(what, f, (int64_t)lo, (int64_t)hi);
        return v;
    }
    // "-" stands for no bytes at all. Otherwise each pair of digits, in either case, gives one
    // byte, the high half first: 8100 gives 81 00. Whatever out held is dropped, so one vector can
    // serve line after line.
    void hex(View f, std::vector<uint8_t>& out, const char* what) {
        out.clear();
        if (f == "-")
            return;
        if (f.size() % 2 != 0)
            lines_.fail(std::string("odd number of hexadecimal digits in ") + what);
        out.reserve(f.size() / 2);
        for (size_t i = 0; i < f.size(); i += 2) {
            int hi = hexdigit(f[i]), lo = hexdigit(f[i + 1]);
            if (hi < 0 || lo < 0)
                lines_.fail(std::string("bad hexadecimal byte ") + f.substr(i, 2) + " in " + what);
            out.push_back((uint8_t)(hi << 4 | lo));
        }
    }
    void quoted(View f, std::vector<uint8_t>& out, const char* what) {
        out.clear();
        if (f.size() < 2 || f[0] != '"')
            lines_.fail(std::string(what) + " must be a quoted string");
        // The loop leaves out both quotes. field() has already paired each backslash with a
        // character after it, so the increment below cannot land on the closing quote.
        for (size_t i = 1; i + 1 < f.size(); i++) {
            char c = f[i];
            if (c != '\\') {
                out.push_back((uint8_t)c);
                continue;
            }
            char e = f[++i];
            if (e == '"' || e == '\\') {
                // Both digits must lie in the field, and a closing quote in their place fails
                // hexdigit(). The string "a\x0Ab" gives 61 0A 62.
                out.push_back((uint8_t)e);
            } else if (e == 'x' && i + 2 < f.size() && hexdigit(f[i + 1]) >= 0 &&
                       hexdigit(f[i + 2]) >= 0) {
                out.push_back((uint8_t)(hexdigit(f[i + 1]) << 4 | hexdigit(f[i + 2])));
                i += 2;
            } else {
                lines_.fail(std::string("bad escape \\") + e + " in " + what);
            }
        }
    }
    // For lines that take no marks. A trailing comment is no field and passes.
    void end() {
        View extra;
        if (more(extra))
            lines_.fail("a field too many: " + extra.str());
    }

private:
    TextLines& lines_;

    static int hexdigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }
    uint64_t digits(View f, const char* what, View shown) {
        // Nineteen digits are the most that fit whatever they are: 9999999999999999999 is below
        // the 64-bit limit, so the sum below cannot overflow. Leading zeros count as digits. shown
        // is the field with its sign, for the message.
        if (f.empty() || f.size() > 19)
            bad(what, shown, f.size() > 19);
        uint64_t v = 0;
        for (char c : f) {
            if (c < '0' || c > '9')
                bad(what, shown, false);
            v = v * 10 + (uint64_t)(c - '0');
        }
        return v;
    }
    [[noreturn]] void bad(const char* what, View f, bool large) {
        if (large)
            lines_.fail(std::string(what) + " " + f + " out of range");
        lines_.fail(std::string(what) + " is not a number: " + f);
    }
    [[noreturn]] void range(const char* what, View f, int64_t lo, int64_t hi) {
        lines_.fail(std::string(what) + " " + f + " out of range " + std::to_string(lo) + " to " +
                    std::to_string(hi));
    }
};

// The marks after an event's fields: those the event may carry, each once at most.
struct Marks {
    // Bits for the allowed argument of read(). delta= has none because every event may carry it.
    enum : uint8_t { RUNNING = 1, STATUS = 2, LENGTH = 4, COUNT = 8 };
    int running = 0, status = 0;
    int hasdelta = 0, haslength = 0, hascount = 0;
    std::vector<uint8_t> delta, length, count;

    void read(Fields& in, TextLines& lines, uint8_t allowed) {
        View m;
        while (in.more(m)) {
            // The name keeps its "=", so a bare "delta" or a "running=" matches nothing and is
            // refused. length=8100 splits into "length=" and "8100". A repeated mark fails its own
            // test and falls through to the fault as well.
            size_t eq = m.find('=');
            View name = m.substr(0, eq == std::string::npos ? m.size() : eq + 1);
            View value = eq == std::string::npos ? View() : m.substr(eq + 1);
            if (name == "running" && (allowed & RUNNING) && !running) {
                running = 1;
            } else if (name == "status" && (allowed & STATUS) && !status) {
                status = 1;
            } else if (name == "delta=" && !hasdelta) {
                in.hex(value, delta, "delta=");
                hasdelta = 1;
            } else if (name == "length=" && (allowed & LENGTH) && !haslength) {
                in.hex(value, length, "length=");
                haslength = 1;
            } else if (name == "count=" && (allowed & COUNT) && !hascount) {
                in.hex(value, count, "count=");
                hascount = 1;
            } else {
                lines.fail("mark " + m.str() + " does not belong here");
            }
        }
        if (running && status)
            lines.fail("marks running and status together");
    }
    // Null makes the builder write the shortest form. The pointer leads into this object, so it
    // holds only until the marks are reset for the next event.
    const std::vector<uint8_t>* givendelta() const { return hasdelta ? &delta : nullptr; }
};

int lookup(const char* const* names, int count, View name) {
    // The index found is itself the value that callers build a status or type from, so the order
    // of names matters. Null entries are gaps. name must not be empty, which field() guarantees
    // for what it returns.
    for (int i = 0; i < count; i++) {
        if (names[i] != nullptr && names[i][0] == name.p[0] && name == names[i])
            return i;
    }
    return -1;
}

// The note's number and its name, which must agree.
int takenote(Fields& in, TextLines& lines, const char* names[128]) {
    int n = (int)in.number("note", 0, 127);
    View name = in.take("note name");
    if (name != names[n])
        lines.fail("note " + std::to_string(n) + " is " + names[n] + ", not " + name.str());
    return n;
}

// Carries what lasts from line to line: the open track, the highest track number so far, and
// buffers that are reused. notes_ points into notebuf_ of the same object, so a reader must not be
// copied.
class TextReader {
public:
    TextReader(TextLines& lines, SmfBuilder& b) : lines_(lines), b_(b), in_(lines) {
        for (int n = 0; n < 128; n++) {
            // The names and their lengths are laid down once, so that quickline() needs no
            // strlen() for each note. Five bytes hold four characters and the terminating zero.
            snprintf(notebuf_[n], sizeof notebuf_[n], "%s", notename(n));
            notes_[n] = notebuf_[n];
            notelens_[n] = (uint8_t)strlen(notebuf_[n]);
        }
    }
    void read();

private:
    TextLines& lines_;
    SmfBuilder& b_;
    Fields in_;
    char notebuf_[128][5];
    const char* notes_[128];
    long track_ = 0;  // the open track's number, 0 none
    // Stays when a track ends and track_ goes back to 0, so the next track's number can still be
    // compared with it.
    long lasttrack_ = 0;
    std::vector<uint8_t> data_;
    Marks marks_;

    LinePrefix prefix_;  // the open track's number and a blank, as its plain lines start
    uint8_t notelens_[128];

    void event(uint64_t tick);
    void meta(uint64_t tick, View name);
    int quickline();
};

// The line of a channel message in the open track as dumpseq writes it, each field after a
// single blank and without marks: read in one pass and written, 1. Any other line, this
// form with a field out of range, another spelling of a number or a mark among them, is
// left to the general reading, which takes it from its start: 0.
int TextReader::quickline() {
    // p is a copy and b_ is called only on the last step, so a return of 0 at any point leaves the
    // line's fields unread for the general path.
    const char* p = lines_.getstart();
    const char* const end = lines_.getend();
    // The shortest such line holds the prefix, a tick, a name of seven characters, a
    // channel and a value, each after its blank, and no line's end comes before that.
    if (!prefix_.starts(p, end, 14))
        return 0;
    uint64_t tick;
    // Sixteen digits stay far below the largest tick that read() accepts, so no range check is
    // needed here.
    if (!quicknumber(p, tick, 16, ' '))
        return 0;
    // kind is the place of the message's status above 0x80, in steps of 16, from 0 for note-off to
    // 6 for pitch-bend. event() uses the same numbering.
    int kind;
    // Each name with its blank, the line holding more after it.
    if (startswith(p, end, "note-on ")) {
        kind = 1;
        p += 8;
    } else if (startswith(p, end, "note-off ")) {
        kind = 0;
        p += 9;
    } else if (startswith(p, end, "control ")) {
        kind = 3;
        p += 8;
    } else if (startswith(p, end, "pitch-bend ")) {
        kind = 6;
        p += 11;
    } else if (startswith(p, end, "program ")) {
        kind = 4;
        p += 8;
    } else if (startswith(p, end, "channel-pressure ")) {
        kind = 5;
        p += 17;
    } else if (startswith(p, end, "key-pressure ")) {
        kind = 2;
        p += 13;
    } else {
        return 0;
    }
    uint64_t channel, a = 0, b = 0;
    if (!quicknumber(p, channel, 2, ' ') || channel < 1 || channel > 16)
        return 0;
    if (kind <= 2) {
        if (!quicknumber(p, a, 3, ' ') || a > 127)
            return 0;
        // The name, two to four characters, and its blank, the line holding more after it.
        size_t len = notelens_[a];
        // Makes sure that the name, its blank and one byte more lie in the line before p moves
        // past them.
        if ((size_t)(end - p) < len + 2 || p[len] != ' ')
            return 0;
        const char* name = notes_[a];
        if (len == 2   ? memcmp(p, name, 2) != 0
            : len == 3 ? memcmp(p, name, 3) != 0
                       : memcmp(p, name, 4) != 0)
            return 0;
        p += len + 1;
        // The last number must be followed by the byte at the line's end, whichever that is, and
        // quicknumber() then steps past it. All kinds finish this way, for the test of p below.
        if (!quicknumber(p, b, 3, *end) || b > 127)
            return 0;
    } else if (kind == 3) {
        if (!quicknumber(p, a, 3, ' ') || a > 127 || !quicknumber(p, b, 3, *end) || b > 127)
            return 0;
    } else if (kind == 6) {
        uint64_t v;
        if (!quicknumber(p, v, 5, *end) || v > 16383)
            return 0;
        // The low seven bits go first: a bend of 8192 gives 0 and 64.
        a = v & 0x7F;
        b = v >> 7;
    } else if (!quicknumber(p, a, 3, *end) || a > 127) {
        return 0;
    }
    // A carriage return can equal the end byte and yet stand earlier in the line, so matching it
    // is not enough: only p just past end shows that the whole line was read.
    if (p != end + 1)
        return 0;
    const uint8_t d[2] = {(uint8_t)a, (uint8_t)b};
    // No mark was seen, so the delta takes its shortest form and the track's way decides about the
    // status. A note-on in channel 3 gives 0x80 + 16 + 2 = 0x92. For program and channel-pressure
    // b stays 0 and is not written.
    b_.message(tick, nullptr, (uint8_t)(0x80 + kind * 16 + channel - 1), d, 0, 0);
    return 1;
}

void TextReader::read() {
    if (!lines_.next())
        lines_.fail("an empty text: the first line is seqtext 1");
    {
        View form, version;
        // Blank lines and comments are not skipped before this line: they leave no field to read
        // and end in the fault.
        if (!in_.more(form) || form != "seqtext")
            lines_.fail("not a seqtext text: the first line is seqtext 1");
        if (!in_.more(version) || version != "1")
            lines_.fail("seqtext version " + version.str() + ": undumpseq reads version 1");
        in_.end();
    }
    View first;
    while (lines_.next()) {
        // prefix_ still holds the number of the last track after it ended, so the test of track_
        // keeps a stray line of a closed track from being written.
        if (track_ != 0 && quickline())
            continue;
        if (!in_.more(first))
            continue;  // a blank line or a comment
        // A digit starts a line of a track; every other item belongs to the file and is refused
        // below while a track is open.
        if (first[0] >= '0' && first[0] <= '9') {
            // Five digits at most, so that the number and its blank fit the eight bytes LinePrefix
            // can hold.
            long track = (long)in_.checked(first, "track", 1, 65535);
            View what = in_.take("tick, track or end");
            if (what == "track") {
                in_.end();
                if (track_ != 0)
                    lines_.fail("track " + std::to_string(track_) + " does not end");
                // Gaps are allowed, repeats are not: track 4 may follow track 1, but not another
                // track 4.
                if (track <= lasttrack_)
                    lines_.fail("track " + std::to_string(track) + " after track " +
                                std::to_string(lasttrack_) + ": the numbers go up");
                b_.trackstart();
                track_ = track;
                lasttrack_ = track;
                prefix_.set(track, " ");
            } else if (what == "end") {
                in_.end();
                // track is at least 1 and track_ is 0 between tracks, so this also refuses an end
                // when no track is open.
                if (track != track_)
                    lines_.fail("end of track " + std::to_string(track) + ", which is not open");
                b_.trackend();
                track_ = 0;
            } else {
                if (track_ == 0)
                    lines_.fail("event outside a track");
                if (track != track_)
                    lines_.fail("a line of track " + std::to_string(track) + " inside track " +
                                std::to_string(track_));
                // The text gives running ticks; the builder writes the difference from the tick
                // before.
                event(in_.checked(what, "tick", 0, UINT64_MAX / 2));
            }
            continue;
        }
        if (track_ != 0)
            lines_.fail("track " + std::to_string(track_) + " does not end");
        if (first == "lead" || first == "headerdata" || first == "chunkdata" ||
            first == "trailing") {
            // A view has no terminating zero, so the name is copied for hex(), which wants a C
            // string for its messages.
            std::string item = first.str();
            in_.hex(in_.take("bytes"), data_, item.c_str());
            in_.end();
            if (first == "lead")
                b_.lead(data_);
            else if (first == "headerdata")
                b_.headerdata(data_);
            else if (first == "chunkdata")
                b_.chunkdata(data_);
            else
                b_.trailing(data_);
        } else if (first == "header") {
            int format = (int)in_.number("format", 0, 2);
            int division = (int)in_.number("division", 0, 65535);
            in_.end();
            b_.header(format, division);
        } else if (first == "chunk") {
            in_.quoted(in_.take("chunk type"), data_, "chunk type");
            in_.end();
            // chunk() gets a bare pointer without a length, so the four bytes must be certain
            // here.
            if (data_.size() != 4)
                lines_.fail("chunk type of other than four characters");
            b_.chunk(data_.data());
        } else if (first == "fault") {
            lines_.fail("a fault line: the text of a damaged file, which has no file to give");
        } else {
            lines_.fail("unknown item " + first.str());
        }
    }
    // The loop notices an open track only at a following item, so the end of the text needs its
    // own check before the file is completed.
    if (track_ != 0)
        lines_.fail("track " + std::to_string(track_) + " does not end");
    b_.finish();
}

// Each form reads its own fields, then the marks, then calls the builder. Marks::read() takes all
// that is left of the line and refuses what it does not know, so end() is not needed. A name found
// in no table goes on to meta().
void TextReader::event(uint64_t tick) {
    View name = in_.take("event");
    // Without this, a mark of the event before would count for this one, or be refused here as a
    // repeat.
    marks_ = Marks();
    int kind = lookup(channelnames, 7, name);
    if (kind >= 0) {
        int channel = (int)in_.number("channel", 1, 16) - 1;
        uint8_t d[2] = {0, 0};
        if (kind <= 2) {
            d[0] = (uint8_t)takenote(in_, lines_, notes_);
            d[1] = (uint8_t)in_.number(kind == 2 ? "pressure" : "velocity", 0, 127);
        } else if (kind == 3) {
            d[0] = (uint8_t)in_.number("controller", 0, 127);
            d[1] = (uint8_t)in_.number("value", 0, 127);
        } else if (kind == 6) {
            uint64_t v = in_.number("bend", 0, 16383);
            d[0] = (uint8_t)(v & 0x7F);
            d[1] = (uint8_t)(v >> 7);
        } else {
            d[0] = (uint8_t)in_.number(kind == 4 ? "program" : "pressure", 0, 127);
        }
        marks_.read(in_, lines_, Marks::RUNNING | Marks::STATUS);
        b_.message(tick, marks_.givendelta(), (uint8_t)(0x80 + kind * 16 + channel), d,
                   marks_.running, marks_.status);
        return;
    }
    // Status and data come as plain bytes, so data bytes of 0x80 and more, which the named
    // messages refuse, can be given this way.
    if (name == "raw") {
        std::vector<uint8_t> s;
        in_.hex(in_.take("status"), s, "status");
        in_.hex(in_.take("data"), data_, "data");
        if (s.size() != 1 || s[0] < 0x80 || (s[0] >= 0xF0 && s[0] != 0xF2 && s[0] != 0xF3))
            lines_.fail("raw status other than a channel message, F2 or F3");
        // The mask takes C0 to DF together, the channel messages with one data byte: C5 and D5
        // both give C0, B5 gives A0. The size must match before the call below, since message()
        // reads a second byte for the others.
        size_t want = s[0] >= 0xF0 ? (s[0] == 0xF2 ? 2 : 1) : ((s[0] & 0xE0) == 0xC0 ? 1 : 2);
        if (data_.size() != want)
            lines_.fail("raw data of " + std::to_string(data_.size()) + " bytes, not " +
                        std::to_string(want));
        if (s[0] < 0xF0) {
            marks_.read(in_, lines_, Marks::RUNNING | Marks::STATUS);
            b_.message(tick, marks_.givendelta(), s[0], data_.data(), marks_.running,
                       marks_.status);
        } else {
            // With nothing allowed, only delta= may follow.
            marks_.read(in_, lines_, 0);
            b_.system(tick, marks_.givendelta(), s[0], data_.data(), (int)want);
        }
        return;
    }
    if (name == "sysex" || name == "escape") {
        in_.hex(in_.take("bytes"), data_, name == "sysex" ? "sysex" : "escape");
        marks_.read(in_, lines_, Marks::COUNT);
        b_.counted(tick, marks_.givendelta(), name == "sysex" ? 0xF0 : 0xF7, data_,
                   marks_.hascount ? &marks_.count : nullptr);
        return;
    }
    int sys = lookup(systemnames, 16, name);
    if (sys >= 0) {
        uint8_t d[2] = {0, 0};
        int len = 0;
        // sys is the low half of the status, so 2 is F2 and 3 is F3; the other names are sent
        // without data. Song position 300 becomes F2 2C 02, the low seven bits first.
        if (sys == 2) {
            uint64_t v = in_.number("song position", 0, 16383);
            d[0] = (uint8_t)(v & 0x7F);
            d[1] = (uint8_t)(v >> 7);
            len = 2;
        } else if (sys == 3) {
            d[0] = (uint8_t)in_.number("song", 0, 127);
            len = 1;
        }
        marks_.read(in_, lines_, 0);
        b_.system(tick, marks_.givendelta(), (uint8_t)(0xF0 + sys), d, len);
        return;
    }
    meta(tick, name);
}

// Finds the type byte and the data in one of three ways, by a text name, by a type in hexadecimal,
// or by a named event with typed fields, then reads the marks for all of them alike.
void TextReader::meta(uint64_t tick, View name) {
    int type = lookup(textnames, 8, name);
    if (type >= 0) {
        in_.quoted(in_.take("text"), data_, textnames[type]);
    } else if (name == "meta") {
        // This form takes any type and any bytes, without the ranges that the named events below
        // keep.
        std::vector<uint8_t> t;
        in_.hex(in_.take("meta type"), t, "meta type");
        if (t.size() != 1)
            lines_.fail("meta type of other than one byte");
        type = t[0];
        in_.hex(in_.take("bytes"), data_, "meta");
    } else {
        const MetaName* m = nullptr;
        for (const MetaName& n : metanames) {
            if (name == n.name)
                m = &n;
        }
        if (m == nullptr)
            lines_.fail("unknown event " + name.str());
        type = m->type;
        // Some cases append and the default adds nothing, so bytes of an earlier line would
        // otherwise end up in this event.
        data_.clear();
        switch (type) {
            case 0x00: {
                uint64_t v = in_.number("sequence number", 0, 65535);
                data_ = {(uint8_t)(v >> 8), (uint8_t)v};
                break;
            }
            case 0x20:
                data_ = {(uint8_t)(in_.number("channel", 1, 16) - 1)};
                break;
            case 0x21:
                data_ = {(uint8_t)in_.number("port", 0, 255)};
                break;
            case 0x51: {
                uint64_t v = in_.number("tempo", 0, 0xFFFFFF);
                // The high byte goes first: 500000 is 07 A1 20.
                data_ = {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
                break;
            }
            case 0x54: {
                static const char* const parts[5] = {"hours", "minutes", "seconds", "frames",
                                                     "fractions"};
                for (const char* part : parts)
                    data_.push_back((uint8_t)in_.number(part, 0, 255));
                break;
            }
            case 0x58: {
                data_.push_back((uint8_t)in_.number("numerator", 0, 255));
                // The file holds the power, not the denominator: 8 is stored as 3. For 6 the loop
                // also stops at 3, and 8 differs from 6, a fault. The upper limit ends the loop at
                // 15.
                uint64_t denom = in_.number("denominator", 1, 32768);
                int p = 0;
                while ((1u << p) < denom)
                    p++;
                if ((1u << p) != denom)
                    lines_.fail("denominator " + std::to_string(denom) + " is not a power of two");
                data_.push_back((uint8_t)p);
                data_.push_back((uint8_t)in_.number("clocks", 0, 255));
                data_.push_back((uint8_t)in_.number("thirty-seconds", 0, 255));
                break;
            }
            case 0x59: {
                int64_t sharps = in_.signednumber("sharps", -7, 7);
                View mode = in_.take("major or minor");
                if (mode != "major" && mode != "minor")
                    lines_.fail("key mode " + mode.str() + ": major or minor");
                // Flats are negative and stored in two's complement: -3 becomes FD. The mode is 0
                // for major and 1 for minor.
                data_ = {(uint8_t)(int8_t)sharps, (uint8_t)(mode == "minor")};
                break;
            }
            case 0x7F:
                in_.hex(in_.take("bytes"), data_, "sequencer-specific");
                break;
            default:  // end-of-track
                break;
        }
    }
    marks_.read(in_, lines_, Marks::LENGTH);
    b_.meta(tick, marks_.givendelta(), (uint8_t)type, data_,
            marks_.haslength ? &marks_.length : nullptr);
}

}  // namespace

void readseqtext(TextLines& lines, SmfBuilder& b) {
    TextReader reader(lines, b);
    reader.read();
}

int runundump(FILE* in, const char* output) {
    FILE* f = in;
    if (f == nullptr) {
        f = fopen(inputname, "r");
        if (f == nullptr) {
            showlabel(stderr);
            perror(inputname);
            return 1;
        }
    }
    struct stat st;
    // Opening a directory for reading can succeed, and refill() takes the failed read that follows
    // for the end of the text, so without this test the user would be told of an empty text. It
    // comes before the output is created.
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        showlabel(stderr);
        fprintf(stderr, "%s: Is a directory\n", inputname);
        // Only a stream opened here is closed here; in stays the caller's.
        if (f != in)
            fclose(f);
        return 1;
    }
    int status = 0;
    SmfWriter* out = createoutput(in, output);
    if (out == nullptr) {
        status = 1;
    } else {
        out->setverbatim(1);
        TextLines lines(f);
        SmfBuilder builder(*out, lines);
        try {
            if (csvinput)
                readcsv(lines, builder);
            else
                readseqtext(lines, builder);
            // Reached only when the whole text was read without a fault; a TextError skips it, so
            // an output is either finished or discarded, not both.
            if (!finishoutput(out))
                status = 1;
        } catch (const TextError& e) {
            discardoutput(out);
            // NAME:LINE names the input itself, in a run of several too.
            fprintf(stderr, "%s:%ld: %s\n", inputname, e.line, e.text.c_str());
            status = 1;
        }
        delete out;
    }
    if (f != in)
        fclose(f);
    return status;
}
