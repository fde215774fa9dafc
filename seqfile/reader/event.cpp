// Decoding of one event off the fast path: the plain readevent(), the warned or raw control
// and program changes, system messages, sysex recognition, meta events and the faults. The
// decoder's template (the channel messages, their dispatch and the controller callbacks)
// stands in the header.
#include <cstdint>
#include <cstdio>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

static const char* const textnames[8] = {nullptr,      "text",  "copyright", "trackname",
                                         "instrument", "lyric", "marker",    "cuepoint"};

// A sysex whose F0 was consumed; left is what remains of the track. Its extent is found by
// scansysex(): 0 after the error when there is none.
static int systemexclusive(SmfReader& r, int32_t left) {
    int len = r.scansysex(left);
    if (len == 0) {
        r.fault("end of sysex not found or sysex too large");
        return 0;
    }
    const uint8_t* data = r.read(len);
    if (data == nullptr)
        return 0;
    // A count of 0x0FFFFFFF frames a few bytes more than any writer's count can hold: such a
    // message, 256 MiB that are all there, cannot be copied, so it is not delivered.
    if (len > (int)MAXVARLEN) {
        r.fault("end of sysex not found or sysex too large");
        return 0;
    }
    if (r.getflags() & SmfReader::PLAINSYSEX) {
        if (r.getflags() & SmfReader::RAWSYSTEM)
            r.rawevent(0xF0, len, data);
        else
            r.sysex(len, data);
    } else if (data[len - 1] != 0xF7) {  // a packet: no whole message to recognise
        r.sysex(len, data);
    } else if (matchsysex(gmresetdata, data, len)) {
        r.gmreset();
    } else if (matchsysex(gsresetdata, data, len)) {
        r.gsreset();
    } else if (matchsysex(gsexitdata, data, len)) {
        r.gsexit();
    } else if (matchsysex(xgresetdata, data, len)) {
        r.xgreset();
    } else {
        r.sysex(len, data);
    }
    return 1;
}

static int badcommand(SmfReader& r, int status) {
    char text[48];
    snprintf(text, sizeof text, "unexpected command byte %02X", status);
    r.fault(text);
    return 0;
}

// An escape whose F7 was consumed: a count and that many bytes, all inside the track (left
// bytes), delivered raw whatever the flags. 0 after the error when they are not there; -1,
// unreported, when the input ends inside the count.
static int escape(SmfReader& r, int64_t left) {
    uint32_t count = 0;
    int16_t k = peekcount(r, left, count);
    if (k < 0)
        return -1;
    int64_t extent = countextent(k, count);
    if (k == 0 || extent > left)
        return badcommand(r, 0xF7);
    int32_t len = (int32_t)extent;
    const uint8_t* data = r.read(len);
    if (data == nullptr)
        return 0;
    if (len > (int32_t)MAXVARLEN) {  // as for a sysex: more than a writer's count holds
        r.fault("end of sysex not found or sysex too large");
        return 0;
    }
    r.rawevent(0xF7, len, data);
    return 1;
}

// Copied first: the merge's look-ahead may refill the window under d.
[[gnu::noinline]] void SmfReader::warnedorraw(int status, const uint8_t* d) {
    int ch = status & 0x0F;
    int d0 = d[0];
    if ((status & 0xF0) == 0xC0) {
        if (d0 >= 0x80)
            warning("invalid program used");
        if (flags_ & RAWPROGRAM)
            rawevent(status, 1, d);
        else
            program(ch, d0);
        return;
    }
    int d1 = d[1];
    if (d1 >= 0x80)
        warning("invalid control value used");
    if (flags_ & RAWCONTROL)
        rawevent(status, 2, d);
    else
        controlchange(*this, status, d0, d1);
}

// The plain path of the decoder (see readtrack()).
int32_t SmfReader::readevent(int32_t endpos) { return decodeevent(*this, endpos); }

// Any event, read through the primitives: one not whole in the window, a system, meta or
// sysex event, and the faults.
int32_t SmfReader::generalevent(int32_t endpos) {
    eventpos_ = filepos_;
    int16_t status;
    if (continuesstatus(peek(1), runningstatus_)) {
        status = runningstatus_;
    } else {
        status = readbyte();
        if (status < 0)
            return 0;
        if (status < 0x80) {
            char text[48];
            snprintf(text, sizeof text, "illegal midi command %02X", status);
            fault(text);
            return 0;
        }
    }

    if (status < 0xF0) {
        const uint8_t* d = read(databytes(status));
        if (d == nullptr)
            return 0;
        runningstatus_ = status;
        channelmessage(*this, status, d);
        return filepos_ - eventpos_;
    }

    switch (status) {
        case 0xF0: {
            // Wide, so that no end position makes the count wrap.
            int64_t left = (int64_t)endpos - filepos_;
            if (!systemexclusive(*this, left < 0 ? 0 : (int32_t)left))
                return 0;
            break;
        }
        case 0xF7: {
            int escaped = escape(*this, (int64_t)endpos - filepos_);
            if (escaped < 0) {
                fault("unexpected end of file");
                stop_ = 1;
            }
            if (escaped <= 0)
                return 0;
            break;
        }
        case 0xFF: {
            // The declared length is used in full: reading always goes on at the declared
            // end, whatever the decoding consumed. An input that ends inside the type or
            // the length leaves no event to deliver. One that ends inside the data has
            // been reported by read(): the event still makes its call with what the failed
            // primitives gave, unless cutevents_ is clear, when it makes none.
            int32_t typepos = filepos_;
            int16_t type = readbyte();
            uint32_t length = stop_ ? 0 : readvarlen();  // at most 28 bits
            if (stop_)
                return 0;
            int32_t end = addpos(filepos_, length);
            int32_t len = (int32_t)length;
            auto dropped = [this] { return stop_ && !cutevents_; };

            if (flags_ & RAWSYSTEM) {
                // The raw bytes are the type, the length field and the data.
                seek(typepos);
                int32_t total = end - typepos;
                const uint8_t* d = read(total);
                if (dropped())
                    return 0;
                rawevent(0xFF, total, d);
            } else if ((flags_ & PLAINMETA) || (type >= 0x01 && type <= 0x0F)) {
                const uint8_t* d = read(len);
                if (dropped())
                    return 0;
                if (flags_ & PLAINMETA)
                    metaevent(type, len, d);
                else
                    textevent(type, len, type <= 0x07 ? textnames[type] : nullptr, d);
            } else if (type == 0x2F) {
                endoftrack();
            } else if (type == 0x51) {
                // Taken from the three bytes after the length field, whatever the length says.
                uint32_t value = read24();
                if (dropped())
                    return 0;
                tempo_ = value;
                tempo(value);
            } else if ((type == 0x00 && len == 2) || ((type == 0x20 || type == 0x21) && len == 1)) {
                int value = len == 2 ? readword() : readbyte();
                if (dropped())
                    return 0;
                if (type == 0x00)
                    seqnumber(value);
                else if (type == 0x20)
                    channelprefix(value);
                else
                    port(value);
            } else if (type == 0x54 && len == 5) {
                const uint8_t* p = read(5);
                if (p != nullptr)
                    smpteoffset(p[0], p[1], p[2], p[3], p[4]);
            } else if (type == 0x58 && len == 4) {
                // Exponents above 15 have no denominator that an int holds for sure; such an
                // event, and one cut short, goes on undecoded.
                const uint8_t* p = read(4);
                if (dropped())
                    return 0;
                if (p != nullptr && p[1] < 16)
                    timesig(p[0], 1 << p[1], p[2], p[3]);
                else
                    metaevent(type, len, p);
            } else if (type == 0x59 && len == 2) {
                const uint8_t* p = read(2);
                if (dropped())
                    return 0;
                int sharps = p != nullptr ? (int8_t)p[0] : 0;
                int minor = p != nullptr ? (int8_t)p[1] : 0;
                if (p != nullptr && sharps >= -7 && sharps <= 7 && minor >= 0 && minor <= 1)
                    keysig(sharps, minor);
                else
                    metaevent(type, len, p);
            } else {
                const uint8_t* d = read(len);
                if (dropped())
                    return 0;
                metaevent(type, len, d);
            }
            seek(end);
            break;
        }
        case 0xF2:
        case 0xF3: {
            int count = status == 0xF2 ? 2 : 1;
            const uint8_t* d = read(count);
            if (d == nullptr)
                return 0;
            if (flags_ & RAWSYSTEM)
                rawevent(status, count, d);
            else if (status == 0xF2)
                songposition(d[0] + 128 * d[1]);
            else
                songselect(d[0]);
            break;
        }
        case 0xF6:
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
            if (flags_ & RAWSYSTEM) {
                rawevent(status, 0, nullptr);
                break;
            }
            switch (status) {
                case 0xF6:
                    tunerequest();
                    break;
                case 0xF8:
                    timingclock();
                    break;
                case 0xFA:
                    songstart();
                    break;
                case 0xFB:
                    songcontinue();
                    break;
                case 0xFC:
                    songstop();
                    break;
                default:
                    activesensing();
                    break;
            }
            break;
        default:  // F1, F4, F5, F9, FD
            return badcommand(*this, status);
    }
    return filepos_ - eventpos_;
}

}  // namespace seqfile
