// Reading one MTrk chunk: the plain readtrack(), the percentage's stretches, the channel
// scan and the pass over channel messages. The track loop itself, with its runs, is the
// decoder's template in the header.
#include <algorithm>
#include <cstdint>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

int16_t SmfReader::Percent::at(int32_t pos) {
    if (holds(pos))
        return value;
    int64_t q = (int64_t)pos * 100 / size;
    // A meta event's data beyond what its decoding reads are skipped unread, so the reader
    // can stand past the end of the input; all of it has been read then.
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

// The plain path of the decoder, whose callbacks go through the virtual table and find every
// field exact; SmfBound has the same loop with runs.
int SmfReader::readtrack(int track) { return decodetrack<SmfReader, false>(*this, track); }

// Looks only at what the window already holds of the chunk, so it costs no read in the
// common case, and consumes nothing. Inside an event's data nothing is taken for an event.
// It reads through peek() alone, never through read(): an item that cannot be skipped
// whole, because the input ends inside it or it cannot be framed, ends the scan without a
// report and without stopping anything, and the reading of the track meets it in turn.
int16_t SmfReader::scanchannel(uint32_t length) {
    int16_t n = (uint32_t)winlen_ < length ? winlen_ : (int16_t)length;
    const uint8_t* shown = peek(n);
    if (shown == nullptr)
        return -1;
    int32_t saved = filepos_;
    int32_t limit = filepos_ + n;
    int32_t end = addpos(filepos_, length);
    int16_t last = -1;
    int16_t result = -1;
    // The items that lie whole in the n bytes shown are walked there, each as the loop below
    // takes it; that loop goes on from the first that does not, or that is a sysex or an
    // escape, which it frames. found is 1 when the walk reached the scan's result.
    int16_t walked = 0;
    bool found = false;
    while (walked < n) {
        int16_t at = walked;
        int16_t used = 0;
        while (used < VARLENSIZE && at < n && shown[at] >= 0x80) {
            at++;
            used++;
        }
        // A delta ends at its first byte below 0x80, or after VARLENSIZE bytes.
        if (used < VARLENSIZE) {
            if (at >= n)
                break;
            at++;
        }
        if (at >= n)
            break;
        int16_t status = shown[at];
        if (status < 0x80 && last >= 0)
            status = last;
        else
            at++;
        if (status < 0x80) {  // a data byte with no running status
            found = true;
            break;
        }
        int32_t skip = 0;
        int ch = -1;
        if (status < 0xF0) {
            ch = status & 0x0F;
            skip = databytes(status);
        } else if (status == 0xFF) {
            if (at >= n)
                break;
            at++;  // the type
            uint32_t len = 0;
            int16_t k = 0;
            while (k < VARLENSIZE && at + k < n) {
                len = len << 7 | (uint32_t)(shown[at + k] & 0x7F);
                if (shown[at + k++] < 0x80)
                    break;
            }
            if (k == 0 || (shown[at + k - 1] >= 0x80 && k < VARLENSIZE))
                break;  // the length runs past the shown bytes
            at = (int16_t)(at + k);
            if (len > WINDOWSIZE) {
                found = true;
                break;
            }
            skip = (int32_t)len;
        } else if (status == 0xF2 || status == 0xF3) {
            skip = status == 0xF2 ? 2 : 1;
        } else if (status == 0xF0 || status == 0xF7) {
            break;
        } else if (status != 0xF6 && status != 0xF8 && status != 0xFA && status != 0xFB &&
                   status != 0xFC && status != 0xFE) {
            found = true;
            break;
        }
        if (at + skip > n)
            break;
        walked = (int16_t)(at + skip);
        if (status < 0xF0)
            last = status;
        if (ch >= 0) {
            if (result < 0) {
                result = (int16_t)ch;
            } else if (ch != result) {
                result = -2;
                found = true;
                break;
            }
        }
    }
    if (found) {
        seek(saved);
        return result;
    }
    consume(walked);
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

// Each step frames one message by its first byte, a status or the running status, as
// decodeevent() takes it, and the delta after it as decodevarlen() does. A stretch under
// running status with one-byte deltas, most of a track, is looked at a fixed stride apart,
// with loads that do not wait for each other: framed message by message, each load would wait
// for the one before it.
int32_t SmfReader::passchannels(int32_t end) {
    // A step looks at DELTAMESSAGESIZE bytes at the most, so the last may start where that
    // many are left in the window and one more in the track.
    int64_t last = std::min((int64_t)winlen_ - DELTAMESSAGESIZE,
                            (int64_t)end - filepos_ - DELTAMESSAGESIZE - 1);
    if (last < 0)
        return 0;
    const uint8_t* const p = peek((int16_t)(last + DELTAMESSAGESIZE));
    const uint8_t* const stop = p + last;
    const uint8_t* q = p;
    unsigned status = (unsigned)runningstatus_;  // none, -1, is above every status
    int16_t width = 0;                           // of the last delta
    uint64_t passed = 0;
    while (q <= stop) {
        unsigned c = q[0];
        unsigned s = c < 0x80 ? status : c;
        // One comparison: a channel status, 0x80 to 0xEF.
        if (s - 0x80 >= 0x70)
            break;
        status = s;
        // The message's data bytes and a one-byte delta.
        const int stride = 1 + databytes((int)s);
        q += (c >> 7) + stride - 1;
        uint32_t delta = decodevarlen(q, width);
        q += width;
        passed += delta;
        const uint8_t* const from = q;
        while (q <= stop && q[0] < 0x80 && q[stride - 1] < 0x80) {
            passed += q[stride - 1];
            q += stride;
        }
        if (q != from)
            width = 1;
    }
    if (q == p)
        return 0;
    consume((int32_t)(q - p));
    runningstatus_ = (int16_t)status;
    varlenbytes_ = (uint8_t)width;
    ahead_ = nullptr;
    ticks_ += passed;
    advancesum(passed, tempo_, msdivisor_, mstime_, msremainder_);
    return (int32_t)(q - p);
}

}  // namespace seqfile
