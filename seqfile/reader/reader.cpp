#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

const char* getversion() { return "seqfile 1.0.0 (2026-12-23)"; }

SmfReader::SmfReader(const char* name, FILE* f, uint8_t load)
    : ByteSource(name, f, load),
      flags_(0),
      format_(0),
      ntracks_(0),
      unitsperbeat_(0),
      curtrack_(0),
      winstore_(window_),
      winsize_(WINDOWSIZE),
      winlen_(0),
      winpos_(0),
      trackchannel_(-1),
      ticks_(0),
      mstime_(0),
      msremainder_(0),
      msdivisor_(0),
      tempo_(0),
      progress_(-1),
      runningstatus_(-1),
      tracklen_(0),
      stop_(0),
      eventpos_(0),
      filepos_(0),
      varlenbytes_(0),
      longdata_(nullptr),
      longsize_(0),
      cutevents_(1),
      faults_(0),
      ahead_(nullptr) {
    faulttext_[0] = 0;
}

SmfReader::~SmfReader() { free(longdata_); }

// The unread bytes move to the front and only what follows them is fetched: reading them
// again would cost a seek of the stream. Out of line, so that peek() answers from the
// window in a few instructions.
[[gnu::noinline]] const uint8_t* SmfReader::refill(int16_t count) {
    if (winlen_ > 0)
        memmove(winstore_, winstore_ + winpos_, (size_t)winlen_);
    winpos_ = 0;
    const int16_t room = (int16_t)(winsize_ - winlen_);
    // The kept bytes lie inside the input, so filepos_ + winlen_ cannot pass its size.
    int16_t got = fetch(filepos_ + winlen_, winstore_ + winlen_, (int16_t)(count - winlen_), room);
    SEQFILE_REQUIRE(got >= 0 && got <= room);
    winlen_ = (int16_t)(winlen_ + got);
    return winlen_ >= count ? winstore_ : nullptr;
}

int16_t SmfReader::fetch(int32_t pos, uint8_t* buf, int16_t, int16_t room) {
    return readat(pos, buf, room);
}

void SmfReader::dropwindow(int32_t position) {
    SEQFILE_REQUIRE(position >= 0);
    winlen_ = 0;
    winpos_ = 0;
    filepos_ = position;
}

const uint8_t* SmfReader::read(int32_t count) {
    if (count <= 0)
        return nullptr;
    if (count > WINDOWSIZE)
        return readblock(count);
    const uint8_t* p = peek((int16_t)count);
    if (p == nullptr) {
        fault("unexpected end of file");
        stop_ = 1;
        return nullptr;
    }
    consume(count);
    return p;
}

// read() for more than a window: the bytes pass through peek() a window at a time, as every
// input byte does, into longdata_, which grows to the largest such read. It is sized only
// once the input is known to hold the bytes, so a huge declared length in a small input
// allocates nothing.
[[gnu::noinline]] const uint8_t* SmfReader::readblock(int32_t count) {
    int32_t start = filepos_;
    if (getsize() < 0 || (int64_t)start + count > getsize()) {
        fault("unexpected end of file");
        stop_ = 1;
        return nullptr;
    }
    if (count > longsize_) {
        free(longdata_);
        longsize_ = 0;
        longdata_ = (uint8_t*)malloc((size_t)count);
        if (longdata_ == nullptr) {
            fault("midi event too large for memory");
            stop_ = 1;
            return nullptr;
        }
        longsize_ = count;
    }
    for (int32_t done = 0; done < count;) {
        int16_t n = (int16_t)(count - done < WINDOWSIZE ? count - done : WINDOWSIZE);
        const uint8_t* p = peek(n);
        if (p == nullptr) {  // the input shrank after it was measured
            seek(start);
            fault("unexpected end of file");
            stop_ = 1;
            return nullptr;
        }
        memcpy(longdata_ + done, p, (size_t)n);
        consume(n);
        done += n;
    }
    return longdata_;
}

void SmfReader::seek(int32_t position) {
    if (position == filepos_ || position < 0)
        return;
    int32_t base = filepos_ - winpos_;
    if (position >= base && (int64_t)position < (int64_t)filepos_ + winlen_) {
        int16_t i = (int16_t)(position - base);
        winlen_ = (int16_t)(winlen_ + winpos_ - i);
        winpos_ = i;
        filepos_ = position;
    } else {
        dropwindow(position);
    }
}

int16_t SmfReader::readbyte() {
    const uint8_t* p = read(1);
    return p != nullptr ? p[0] : -1;
}

uint16_t SmfReader::readword() {
    const uint8_t* p = read(2);
    return p != nullptr ? (uint16_t)(p[0] << 8 | p[1]) : 0;
}

uint32_t SmfReader::read24() {
    const uint8_t* p = read(3);
    return p != nullptr ? (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2] : 0;
}

uint32_t SmfReader::readlong() {
    const uint8_t* p = read(4);
    if (p == nullptr)
        return 0;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The byte-by-byte form of readvarlen(), near the window's end; out of line so that the
// common path saves no registers for it. used counts the bytes taken. An end of the input
// inside the quantity has been reported by read(), once.
[[gnu::noinline]] static uint32_t bytewise(SmfReader& r, uint8_t& used) {
    uint32_t value = 0;
    used = 0;
    for (int i = 0; i < 4; i++) {
        int16_t c = r.readbyte();
        if (c < 0)
            return 0;
        used++;
        value = value << 7 | (uint32_t)(c & 0x7F);
        if (c < 0x80)
            break;
    }
    return value;
}

// Four bytes at most: a fifth continuation byte is left for the next item.
uint32_t SmfReader::readvarlen() {
    // With the longest quantity in the window one look covers it, and the bytes are
    // consumed as the byte-by-byte loop would; nearer the window's end the loop runs, so
    // the window is refilled exactly when it would be.
    if (winlen_ >= VARLENSIZE) {
        const uint8_t* p = peek(VARLENSIZE);
        if (p != nullptr) {
            int16_t n;
            uint32_t value = decodevarlen(p, n);
            varlenbytes_ = (uint8_t)n;
            consume(n);
            return value;
        }
    }
    return bytewise(*this, varlenbytes_);
}

// Blocks of a window each, overlapping by three bytes so that a tag across a block
// boundary is found.
int32_t SmfReader::findheader() {
    int32_t pos = 0;
    while (getsize() > pos) {
        seek(pos);
        int32_t left = getsize() - pos;
        int16_t n = (int16_t)(left < WINDOWSIZE ? left : WINDOWSIZE);
        const uint8_t* p = peek(n);
        if (p == nullptr)
            break;
        for (int i = 0; i + 3 < n; i++, pos++) {
            if (p[i] == 'M' && p[i + 1] == 'T' && p[i + 2] == 'h' && p[i + 3] == 'd') {
                seek(pos);
                return pos;
            }
        }
        if (getsize() - pos < 4)
            break;
    }
    seek(0);
    return -1;
}

int SmfReader::readheader() {
    if (!parseheader())
        return 0;
    header(format_, ntracks_, unitsperbeat_);
    return 1;
}

int SmfReader::parseheader() {
    stop_ = 0;  // each call starts afresh, even after a run that stopped at the end of data
    faulttext_[0] = 0;
    if (findheader() < 0 || readlong() != 0x4D546864) {  // "MThd"
        fault("missing midi header MThd");
        return 0;
    }
    // A longer header keeps its six known bytes first; the rest is skipped, but only when
    // the whole chunk lies in the input.
    int32_t start = filepos_ - 4;
    uint32_t length = readlong();
    if (length < 6 || (length > 6 && (int64_t)start + 8 + length > getsize())) {
        fault("illegal midi header");
        return 0;
    }
    // A header cut inside its six bytes has been reported by read(); its zeros are not a
    // format, a track count or a division.
    format_ = (int16_t)readword();
    if (stop_)
        return 0;
    if (format_ < 0 || format_ > 2) {
        fault("invalid midi version");
        return 0;
    }
    ntracks_ = readword();
    unitsperbeat_ = (int16_t)readword();
    if (stop_)
        return 0;
    if (length > 6)
        seek(addpos(start, 8 + (int64_t)length));
    // Signed: an SMPTE division gives a negative product, used unsigned by the clock.
    msdivisor_ = (uint32_t)((int32_t)unitsperbeat_ * 1000);
    tempo_ = 500000;
    return 1;
}

int SmfReader::run() {
    eventpos_ = filepos_;
    if (!readheader())
        return 0;
    return readtracks();
}

int SmfReader::readtracks() {
    eventpos_ = filepos_;
    // An int counter: a header of 65535 tracks must end after the last one, not wrap.
    for (int track = 1; track <= ntracks_; track++) {
        curtrack_ = (uint16_t)track;
        if (!skipchunks() || !readtrack(track))
            return 0;
    }
    return finishtracks();
}

int SmfReader::finishtracks() {
    // A track skipped unread (SKIPEVENTS) is not read to its end; the next one's chunk
    // header finds a cut before it, and this finds one in the last.
    if (getsize() >= 0 && filepos_ > getsize()) {
        fault("unexpected end of file");
        return 0;
    }
    if (filepos_ >= getsize()) {
        progress_ = 100;
        progress(100);
    }
    endoffile();
    return 1;
}

// Four printable characters other than MTrk name a chunk a reader may skip; anything else
// where a track is expected is no chunk at all and is left to readtrack() to refuse.
static bool unknownchunk(const uint8_t* type) {
    for (int i = 0; i < 4; i++) {
        if (type[i] < 0x20 || type[i] > 0x7E)
            return false;
    }
    return !(type[0] == 'M' && type[1] == 'T' && type[2] == 'r' && type[3] == 'k');
}

int SmfReader::skipchunks() {
    for (;;) {
        const uint8_t* p = peek(4);
        if (p == nullptr || !unknownchunk(p))
            return 1;
        char text[40];
        snprintf(text, sizeof text, "unknown chunk %c%c%c%c skipped", p[0], p[1], p[2], p[3]);
        eventpos_ = filepos_;
        consume(4);
        uint32_t length = readlong();
        if (stop_)
            return 0;
        warning(text);
        seek(addpos(filepos_, length));
    }
}

int SmfReader::fault(const char* message) {
    faults_++;
    snprintf(faulttext_, sizeof faulttext_, "%s", message);
    return error(message);
}

void SmfReader::setchannel(int16_t channel) {
    SEQFILE_REQUIRE(channel >= -1 && channel <= 15);
    trackchannel_ = channel;
}

}  // namespace seqfile
