// Reading one MTrk chunk: its channel, its events with their times and the progress, and
// the realignment on the declared end.
#include <cstdint>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

// The percentage of the input before position pos, with the stretch of positions that
// share it, so that the event loop divides only when the percentage can change.
struct Percent {
    int32_t size;
    int64_t from = 0;  // [from, from + span) all give value
    uint64_t span = 0;
    int16_t value = 0;

    explicit Percent(int32_t inputsize) : size(inputsize) {}

    // One comparison: a position before the stretch wraps to a large distance.
    bool holds(int32_t pos) const { return (uint64_t)((int64_t)pos - from) < span; }

    int16_t at(int32_t pos) {
        if (holds(pos))
            return value;
        int64_t q = (int64_t)pos * 100 / size;
        // A meta event's data beyond what its decoding reads are skipped unread, so the
        // reader can stand past the end of the input; all of it has been read then.
        if (q > 100)
            q = 100;
        value = (int16_t)q;
        if (pos >= 0 && q < 100) {
            // The positions p with p * 100 / size == q, in whole numbers.
            from = (q * size + 99) / 100;
            span = (uint64_t)(((q + 1) * size + 99) / 100 - from);
        } else {
            from = 0;
            span = 0;
        }
        return value;
    }
};

int SmfReader::readtrack(int track) {
    stop_ = 0;
    ticks_ = 0;
    mstime_ = 0;
    msremainder_ = 0;
    runningstatus_ = -1;
    eventpos_ = filepos_;
    // An input that ends inside the tag has been reported by read(): that is the fault.
    if (readlong() != 0x4D54726B) {  // "MTrk"
        if (!stop_)
            fault("missing midi track MTrk");
        return 0;
    }
    tracklen_ = readlong();
    trackchannel_ = scanchannel(tracklen_);
    trackstart(track, tracklen_, trackchannel_);

    // A length past what positions can hold reads on until the input ends; it must not
    // wrap to an end before the chunk.
    int32_t end = addpos(filepos_, tracklen_);
    runningstatus_ = -1;

    if (!(flags_ & SKIPEVENTS)) {
        int32_t size = getsize();
        Percent percent(size > 0 ? size : 1);
        while (!stop_ && filepos_ < end) {
            // Inside the stretch of the last percentage, once reported, nothing can change.
            if (!percent.holds(filepos_) || progress_ != percent.value) {
                if (size > 0) {
                    int16_t p = percent.at(filepos_);
                    if (p != progress_) {
                        progress_ = p;
                        progress(p);
                    }
                }
            }
            // With a delta and a channel message's worth in the window, one look covers the
            // delta and the channel message that usually follows, which readevent() then
            // takes from it; the delta is decoded as readvarlen() would, which reads it
            // everywhere else.
            uint32_t d;
            const uint8_t* p = winlen_ >= DELTAMESSAGESIZE ? peek(DELTAMESSAGESIZE) : nullptr;
            if (p != nullptr) {
                int16_t n;
                d = decodevarlen(p, n);
                varlenbytes_ = (uint8_t)n;
                consume(n);
                ahead_ = p + n;
            } else {
                ahead_ = nullptr;
                d = readvarlen();
                // A delta cut by the end of the input has been reported by read(); no
                // event follows it.
                if (stop_)
                    break;
            }
            if (d >= LARGEPAUSE)
                warning("Unrealistic large pause found");
            deltatime(d);
            ticks_ += d;
            advance(d, tempo_, msdivisor_, mstime_, msremainder_);
            // An event that cannot be decoded ends the reading; one inside which the
            // input ends is a track whose data ran out, which ends as below.
            if (readevent(end) <= 0) {
                if (!stop_)
                    return 0;
                break;
            }
        }
        // A meta event's skip can jump over the rest of the input without reading it;
        // the chunk is then no more complete than one whose bytes ran out.
        if (!stop_ && end > size) {
            fault("unexpected end of file");
            stop_ = 1;
        }
    }

    // The input ended inside this track, inside a delta or an event, which may still have
    // been delivered with what was read: the track ends as usual but is not reported as
    // read, and eventpos_ keeps naming where the data ran out.
    uint8_t truncated = stop_;
    stop_ = 0;
    seek(end);
    if (!truncated)
        eventpos_ = filepos_;
    trackend(track);
    return truncated ? 0 : 1;
}

// Looks only at what the window already holds of the chunk, so it costs no read in the
// common case, and consumes nothing. Inside an event's data nothing is taken for an event.
// It reads through peek() alone, never through read(): an item that cannot be skipped
// whole, because the input ends inside it or it cannot be framed, ends the scan without a
// report and without stopping anything, and the reading of the track meets it in turn.
int16_t SmfReader::scanchannel(uint32_t length) {
    int16_t n = (uint32_t)winlen_ < length ? winlen_ : (int16_t)length;
    if (peek(n) == nullptr)
        return -1;
    int32_t saved = filepos_;
    int32_t limit = filepos_ + n;
    int32_t end = addpos(filepos_, length);
    int16_t last = -1;
    int16_t result = -1;
    while (filepos_ < limit) {
        int ch = -1;
        uint32_t unused;
        if (!scanvarlen(unused))
            break;
        const uint8_t* p = peek(1);
        if (p == nullptr)
            break;
        int16_t status = p[0];
        if (continuesstatus(p, last))
            status = last;
        else
            consume(1);
        if (status < 0x80)  // a data byte with no running status
            break;
        // The bytes of the item after its status.
        int64_t skip = 0;
        if (status < 0xF0) {
            ch = status & 0x0F;
            skip = databytes(status);
            last = status;
        } else if (status == 0xF0) {
            // Framed as the event loop frames it, but never copied out of the window.
            skip = scansysex(end - filepos_);
            if (skip == 0 || skip > WINDOWSIZE)
                break;
        } else if (status == 0xF7) {
            uint32_t count = 0;
            int16_t k = peekcount(*this, (int64_t)end - filepos_, count);
            skip = countextent(k, count);
            if (k <= 0 || skip > end - filepos_ || skip > WINDOWSIZE)
                break;
        } else if (status == 0xFF) {
            const uint8_t* type = peek(1);
            uint32_t len;  // at most 28 bits
            if (type == nullptr)
                break;
            consume(1);
            if (!scanvarlen(len) || len > WINDOWSIZE)
                break;
            skip = len;
        } else if (status == 0xF2) {
            skip = 2;
        } else if (status == 0xF3) {
            skip = 1;
        } else if (status != 0xF6 && status != 0xF8 && status != 0xFA && status != 0xFB &&
                   status != 0xFC && status != 0xFE) {
            break;
        }
        if (skip > 0) {
            if (peek((int16_t)skip) == nullptr)
                break;
            consume((int32_t)skip);
        }
        if (ch >= 0) {
            if (result < 0) {
                result = (int16_t)ch;
            } else if (ch != result) {
                result = -2;
                break;
            }
        }
    }
    seek(saved);
    return result;
}

// A variable-length quantity for the scan: its bytes one at a time through peek(), as
// readvarlen() would take them, but false without a report when the input ends inside it.
bool SmfReader::scanvarlen(uint32_t& value) {
    value = 0;
    for (int i = 0; i < VARLENSIZE; i++) {
        const uint8_t* p = peek(1);
        if (p == nullptr)
            return false;
        consume(1);
        value = value << 7 | (uint32_t)(p[0] & 0x7F);
        if (p[0] < 0x80)
            break;
    }
    return true;
}

}  // namespace seqfile
