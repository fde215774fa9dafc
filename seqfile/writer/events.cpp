// The event operations: each writes the pending delta, its status byte through putstatus()
// and its data bytes, which are the low 8 bits of the arguments as given.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

// Any channel message, written through the primitives: at the buffer's end, with a delta
// to clip, or without a track. Out of line, so that the common path saves no registers
// for it.
[[gnu::noinline]] void SmfWriter::generalmessage(uint8_t code, int count, int data1, int data2) {
    putdelta();
    putstatus(code, data1);
    putbyte(data1);
    if (count == 2)
        putbyte(data2);
}

// The pending delta goes with the first of the three; the others follow at delta 0.
void SmfWriter::bendrange(int channel, int semitones) {
    rpnmsb(channel, 0);
    rpnlsb(channel, 0);
    dataentry(channel, semitones);
}

// The reader hands on a meta event longer than its window with its length but without
// data: writing the length alone would make the rest of the track unreadable. The one-step
// store in the header sends here whatever it does not store itself.
[[gnu::noinline]] void SmfWriter::generalmeta(int type, int32_t length, const uint8_t* data) {
    SEQFILE_REQUIREIN("metaevent", f_ != nullptr);
    if (length != 0 && data == nullptr) {
        warning("event data missing, event not written");
        return;
    }
    SEQFILE_REQUIREIN("metaevent", length >= 0 && length <= 0x0FFFFFFF);
    putdelta();
    putstatus(0xFF);
    putbyte(type);
    putvarlen((uint32_t)length);
    putbytes(length, data);
}

void SmfWriter::textevent(int type, int32_t length, const char* text) {
    SEQFILE_REQUIRE(f_ != nullptr);
    if (length < 0 && text != nullptr) {
        size_t len = strlen(text);
        length = len > MAXVARLEN ? (int32_t)MAXVARLEN : (int32_t)len;
    }
    metaevent(type, length, (const uint8_t*)text);
}

void SmfWriter::channelprefix(int channel) {
    uint8_t b[1] = {(uint8_t)channel};
    metaevent(0x20, 1, b);
}

void SmfWriter::port(int port) {
    uint8_t b[1] = {(uint8_t)port};
    metaevent(0x21, 1, b);
}

void SmfWriter::seqnumber(int number) {
    uint8_t b[2] = {(uint8_t)(number >> 8), (uint8_t)number};
    metaevent(0x00, 2, b);
}

void SmfWriter::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    uint8_t b[5] = {(uint8_t)hours, (uint8_t)minutes, (uint8_t)seconds, (uint8_t)frames,
                    (uint8_t)fractions};
    metaevent(0x54, 5, b);
}

// The file stores the denominator's exponent; every power of two the reader can deliver
// (1 to 32768) has one. Any other denominator is the caller's mistake.
void SmfWriter::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    int log2denom = 0;
    while (log2denom < 15 && (1 << log2denom) < denom)
        log2denom++;
    SEQFILE_REQUIRE((1 << log2denom) == denom);
    uint8_t b[4] = {(uint8_t)numerator, (uint8_t)log2denom, (uint8_t)clocks,
                    (uint8_t)thirtyseconds};
    metaevent(0x58, 4, b);
}

void SmfWriter::tempo(uint32_t msperbeat) {
    uint8_t b[3] = {(uint8_t)(msperbeat >> 16), (uint8_t)(msperbeat >> 8), (uint8_t)msperbeat};
    metaevent(0x51, 3, b);
}

void SmfWriter::keysig(int sharps, int minor) {
    uint8_t b[2] = {(uint8_t)sharps, (uint8_t)minor};
    metaevent(0x59, 2, b);
}

// A system message of up to two data bytes; its status is never left out.
static void systemmessage(SmfWriter& w, int status, int count, int data1, int data2) {
    w.putdelta();
    w.putstatus((uint8_t)status);
    if (count >= 1)
        w.putbyte(data1);
    if (count >= 2)
        w.putbyte(data2);
}

void SmfWriter::songposition(int position) {
    systemmessage(*this, 0xF2, 2, position & 0x7F, (position >> 7) & 0x7F);
}

void SmfWriter::songselect(int song) { systemmessage(*this, 0xF3, 1, song, 0); }
void SmfWriter::tunerequest() { systemmessage(*this, 0xF6, 0, 0, 0); }
void SmfWriter::timingclock() { systemmessage(*this, 0xF8, 0, 0, 0); }
void SmfWriter::songstart() { systemmessage(*this, 0xFA, 0, 0, 0); }
void SmfWriter::songcontinue() { systemmessage(*this, 0xFB, 0, 0, 0); }
void SmfWriter::songstop() { systemmessage(*this, 0xFC, 0, 0, 0); }
void SmfWriter::activesensing() { systemmessage(*this, 0xFE, 0, 0, 0); }

// The prefix at the start of the length bytes at data: how many bytes it takes, its value
// in count; 0 when no byte below 0x80 ends it within VARLENSIZE bytes and length.
static int32_t countprefix(int32_t length, const uint8_t* data, uint32_t& count) {
    count = 0;
    for (int32_t used = 1; used <= length && used <= VARLENSIZE; used++) {
        count = (count << 7) | (data[used - 1] & 0x7F);
        if (data[used - 1] < 0x80)
            return used;
    }
    return 0;
}

// The length prefix and body of a sysex after its F0, or of an escape after its F7. Every
// reader frames the event by this prefix, so the prefix written counts the bytes written,
// and every data byte is kept: only a prefix exactly one short, the slip of counting the
// body without its F7, is replaced; any other is taken for the first data byte.
static void sysexbody(SmfWriter& w, int32_t length, const uint8_t* data) {
    uint32_t count = 0;
    int32_t used = countprefix(length, data, count);
    uint32_t after = (uint32_t)(length - used);
    if (used > 0 && count == after) {
        w.putbytes(length, data);
        return;
    }
    w.warning("sysex length prefix corrected");
    if (used > 0 && count + 1 == after) {
        w.putvarlen(after);
        w.putbytes(length - used, data + used);
    } else {
        w.putvarlen((uint32_t)length);
        w.putbytes(length, data);
    }
}

// A raw F0 event once a leading F0 is skipped: a stored message that still begins with F0
// would otherwise write F0 twice. A prefix of 14336 or more can begin with the byte F0
// too; one that counts the bytes after it is a prefix, not a leading F0. rawevent() makes
// the checks and applies the prefix rule.
void SmfWriter::sysex(int32_t length, const uint8_t* data) {
    uint32_t count = 0;
    int32_t used = data != nullptr ? countprefix(length, data, count) : 0;
    if (length > 0 && data != nullptr && data[0] == 0xF0 &&
        !(used > 0 && count == (uint32_t)(length - used))) {
        data++;
        length--;
    }
    rawevent(0xF0, length, data);
}

// The stored messages are handed over up to and including their first F7.
static void storedmessage(SmfWriter& w, const uint8_t* stored) {
    int32_t len = 1;
    while (stored[len - 1] != 0xF7)
        len++;
    w.sysex(len, stored);
}

void SmfWriter::gmreset() { storedmessage(*this, gmresetdata); }
void SmfWriter::gsreset() { storedmessage(*this, gsresetdata); }
void SmfWriter::gsexit() { storedmessage(*this, gsexitdata); }
void SmfWriter::xgreset() { storedmessage(*this, xgresetdata); }

// A repeated note status is left out as for noteon(), and only before a proper data byte.
// Without data bytes the status is always written, so the event is never empty. A sysex,
// raw or through sysex(), and an escape get the prefix rule, so that a raw copy is framed
// the same way.
void SmfWriter::rawevent(int code, int32_t length, const uint8_t* data) {
    SEQFILE_REQUIRE(f_ != nullptr);
    SEQFILE_REQUIRE(code >= 0x80 && code <= 0xFF);
    if (length != 0 && data == nullptr) {
        warning("event data missing, event not written");
        return;
    }
    SEQFILE_REQUIRE((code != 0xF0 && code != 0xF7) || (length >= 0 && length <= 0x0FFFFFFF));
    putdelta();
    putstatus((uint8_t)code, length > 0 ? data[0] : 0x80);
    if (code == 0xF0 || code == 0xF7) {
        sysexbody(*this, length, data);
    } else {
        putbytes(length, data);
    }
}

void SmfWriter::error(const char* message) { fprintf(stderr, "midi write error: %s\n", message); }

void SmfWriter::warning(const char* message) {
    fprintf(stderr, "midi write warning: %s\n", message);
}

}  // namespace seqfile
