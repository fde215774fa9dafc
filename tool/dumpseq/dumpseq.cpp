#include "tool/dumpseq/dumpseq.h"

#include <cstring>
#include <memory>

#include "tool/common/seqtext.h"

int csvform = 0;
static const char* outputname = "-";
static const char* outputdir = nullptr;
const ToolCommand dumpcommand = {
    "dumpseq",
    "dumpseq writes every byte of a midi sequence as text, one line per item\n"
    "usage: dumpseq [-q] [-csv] [-o out.txt | -d DIR] sequence.mid...\n"
    "-q\tbe quiet\n"
    "-csv\twrites the CSV form of midicsv instead\n"
    "-o out.txt\twrites the text to out.txt, not to standard output\n"
    "-d DIR\twrites each text to DIR under its input's name, with .txt\n",
    "-o",
    &outputname,
    "-csv",
    &csvform,
    &outputdir,
    ".txt"};

// Whether the progress is shown: not on the terminal that shows the text.
static int showing = 0;

namespace {

// Thrown by a callback to end the reading at a fault, whose line is written: the reader
// would otherwise go on to deliver what it could of the event cut short.
struct DumpStop {};

}  // namespace

// Two decimal digits of each number below 100.
static const char DIGITPAIRS[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// value, below 10000, in as many digits as it takes.
static char* fewdigits(char* p, uint32_t value) {
    if (value < 10) {
        *p = (char)('0' + value);
        return p + 1;
    }
    if (value < 100) {
        memcpy(p, DIGITPAIRS + 2 * value, 2);
        return p + 2;
    }
    uint32_t high = value / 100;
    if (high < 10) {
        *p++ = (char)('0' + high);
    } else {
        memcpy(p, DIGITPAIRS + 2 * high, 2);
        p += 2;
    }
    memcpy(p, DIGITPAIRS + 2 * (value - high * 100), 2);
    return p + 2;
}

// value, below 10000, in four digits.
static char* fourdigits(char* p, uint32_t value) {
    uint32_t high = value / 100;
    memcpy(p, DIGITPAIRS + 2 * high, 2);
    memcpy(p + 2, DIGITPAIRS + 2 * (value - high * 100), 2);
    return p + 4;
}

// Four digits a step, each two from the table: most numbers of a dump are below 100, most
// of the rest ticks of up to eight digits, two steps.
char* TextOut::decimal(char* p, uint64_t value) {
    if (value < 10000)
        return fewdigits(p, (uint32_t)value);
    if (value < 100000000) {
        uint32_t high = (uint32_t)value / 10000;
        return fourdigits(fewdigits(p, high), (uint32_t)value - high * 10000);
    }
    uint64_t high = value / 100000000;
    uint32_t low = (uint32_t)(value - high * 100000000);
    p = decimal(p, high);
    return fourdigits(fourdigits(p, low / 10000), low % 10000);
}

void TextOut::signednumber(int64_t value) {
    if (value < 0) {
        put('-');
        number((uint64_t)(-(value + 1)) + 1);
    } else {
        number((uint64_t)value);
    }
}

void TextOut::hex(const uint8_t* data, int32_t len) {
    static const char digits[] = "0123456789ABCDEF";
    if (len <= 0) {
        put('-');
        return;
    }
    for (int32_t i = 0; i < len; i++) {
        if (len_ + 2 > SIZE)
            flush();
        buf_[len_++] = digits[data[i] >> 4];
        buf_[len_++] = digits[data[i] & 0x0F];
    }
}

void TextOut::quoted(const uint8_t* data, int32_t len) {
    static const char digits[] = "0123456789ABCDEF";
    put('"');
    for (int32_t i = 0; i < len; i++) {
        uint8_t c = data[i];
        if (len_ + 4 > SIZE)
            flush();
        if (c == '"' || c == '\\') {
            buf_[len_++] = '\\';
            buf_[len_++] = (char)c;
        } else if (c >= 0x20 && c <= 0x7E) {
            buf_[len_++] = (char)c;
        } else {
            buf_[len_++] = '\\';
            buf_[len_++] = 'x';
            buf_[len_++] = digits[c >> 4];
            buf_[len_++] = digits[c & 0x0F];
        }
    }
    put('"');
}

// Every class of event goes to rawevent(), sysex included, so that each byte can be
// written as it stands.
Dumper::Dumper(const char* name, FILE* f) : SmfReader(name, f) {
    setflags(PLAINSYSEX | RAWNOTES | RAWKEYPRESSURE | RAWCONTROL | RAWPROGRAM | RAWCHANPRESSURE |
             RAWPITCHBEND | RAWSYSTEM);
}

Dumper::~Dumper() {}

// The bytes stay in the input: a stretch of any length is read a line at a time beside the
// reader's window, which it does not move.
void Dumper::copybytes(const char* item, int64_t pos, int64_t end) {
    if (end > getsize())
        end = getsize();
    uint8_t line[HEXLINE];
    while (pos < end) {
        int16_t want = (int16_t)(end - pos < HEXLINE ? end - pos : HEXLINE);
        int16_t got = readat((int32_t)pos, line, want);
        if (got <= 0)
            break;
        form_->bytes(item, line, got);
        pos += got;
    }
}

int Dumper::dump() {
    headerpos_ = findheader();
    int ok;
    try {
        ok = run();
    } catch (const DumpStop&) {
        return 0;
    }
    if (!ok) {  // a stop the reader did not report; every fault of its own is reported
        setfault(curtrack_, geteventpos(), "reading stopped");
        return 0;
    }
    copybytes("trailing", filepos_, getsize());
    form_->endoffile();
    return 1;
}

int Dumper::header(int format, int ntracks, int division) {
    copybytes("lead", 0, headerpos_);
    form_->header(format, ntracks, division);
    uint8_t len[4];
    if (readat(headerpos_ + 4, len, 4) == 4) {
        uint32_t length = (uint32_t)len[0] << 24 | (uint32_t)len[1] << 16 | len[2] << 8 | len[3];
        copybytes("headerdata", (int64_t)headerpos_ + 14, (int64_t)headerpos_ + 8 + length);
    }
    return 1;
}

int Dumper::trackstart(int track, uint32_t length, int) {
    intrack_ = 1;
    chunkend_ = (int64_t)filepos_ + length;
    tick_ = 0;
    laststatus_ = -1;
    form_->trackstart(track);
    return 1;
}

int Dumper::trackend(int track) {
    intrack_ = 0;
    form_->trackend(track, tick_);
    return 1;
}

void Dumper::readdelta() {
    if (readat(filepos_ - 4, deltaraw_, 4) != 4)
        memset(deltaraw_, 0, sizeof deltaraw_);
}

void Dumper::checkevent(int status, int32_t length, const uint8_t* data) {
    // No line can say that an event's bytes were read again as the next chunk's.
    if (filepos_ > chunkend_) {
        setfault(curtrack_, eventpos_, "event runs past the end of its track");
        throw DumpStop();
    }
    // The plain reader takes a tempo's three bytes whatever its length says: where the input
    // ends before them, the file is damaged for it, and undumpseq would refuse the line.
    if (status == 0xFF && length >= 1 && data[0] == 0x51 && length - 1 - varlenbytes_ < 3 &&
        (int64_t)filepos_ - (length - 1 - varlenbytes_) + 3 > getsize()) {
        setfault(curtrack_, eventpos_, "unexpected end of file");
        throw DumpStop();
    }
}

void Dumper::setfault(int track, int32_t pos, const char* text) {
    faulttrack_ = track;
    faultpos_ = pos;
    snprintf(fault_, sizeof fault_, "%s", text);
    form_->fault(track, pos, text);
}

// The plain reader skips the data of an end of track and takes three bytes of a tempo,
// where the dump reads every byte: where such an event's data run past a chunk that the
// input holds whole, and past the input, the plain reader reads the file to its end, and
// the fault is the event's, which ran past its track. Any other fault is the reader's own.
int Dumper::error(const char* message) {
    uint8_t b[2];
    if (intrack_ && chunkend_ <= getsize() && strcmp(message, "unexpected end of file") == 0 &&
        readat(eventpos_, b, 2) == 2 && b[0] == 0xFF &&
        (b[1] == 0x2F || (b[1] == 0x51 && (int64_t)eventpos_ + 2 + varlenbytes_ + 3 <= getsize())))
        message = "event runs past the end of its track";
    setfault(curtrack_, geteventpos(), message);
    throw DumpStop();
}

int Dumper::warning(const char* message) {
    if (strncmp(message, "unknown chunk ", 14) != 0)
        return 1;
    uint8_t head[8];
    if (readat(eventpos_, head, 8) != 8)
        return 1;
    uint32_t length = (uint32_t)head[4] << 24 | (uint32_t)head[5] << 16 | head[6] << 8 | head[7];
    form_->chunk(head, length);
    copybytes("chunkdata", (int64_t)eventpos_ + 8, (int64_t)eventpos_ + 8 + length);
    return 1;
}

int Dumper::progress(int percent) {
    if (showing)
        showprogress(percent);
    return 1;
}

int rundump(FILE* in, const char* output) {
    std::unique_ptr<TextOut> text(new TextOut);
    TextOut& out = *text;
    std::unique_ptr<Dumper> bound =
        csvform ? newcsvdumper(inputname, in, out) : newtextdumper(inputname, in, out);
    Dumper& dumper = *bound;
    if (dumper.getfile() == nullptr) {
        showlabel(stderr);
        perror(inputname);
        return 1;
    }
    if (!checkinput(dumper, inputname))
        return 1;
    int tostdout = strcmp(output, "-") == 0;
    if (isinputfile(in, output)) {
        showlabel(stderr);
        fprintf(stderr, "%s: output file is the input file\n", output);
        return 1;
    }
    FILE* f = tostdout ? stdout : opentextoutput(output);
    if (f == nullptr) {
        showlabel(stderr);
        perror(output);
        return 1;
    }
    if (!tostdout) {
        showlabel(stderr);
        fprintf(stderr, "writing %s\n", output);
    }
    showing = !tostdout;
    out.setfile(f);
    int ok = dumper.dump();
    out.finish();
    int written = out.ok() && fflush(f) == 0 && !ferror(f);
    if (!tostdout && fclose(f) != 0)
        written = 0;
    if (!written) {
        showlabel(stderr);
        fprintf(stderr, "%s: write error (maybe disk full)\n", output);
        return 1;
    }
    if (!ok) {
        // The message names the input itself, as the merging tools' do.
        if (dumper.getfaulttrack() > 0)
            fprintf(stderr, "%s: %s in track %d at byte %ld\n", inputname, dumper.getfault(),
                    dumper.getfaulttrack(), (long)dumper.getfaultpos());
        else
            fprintf(stderr, "%s: %s\n", inputname, dumper.getfault());
        return 1;
    }
    return 0;
}
