// The file as the text says it, byte for byte, with the checks that it reads back so.
#include <algorithm>
#include <cstring>

#include "tool/undumpseq/undumpseq.h"

namespace {

constexpr uint32_t MAXVARLEN = SmfBuilder::MAXVARLEN;
constexpr int SYSEXWINDOW = WINDOWSIZE;  // the reader looks this far for a sysex's F7
constexpr size_t MAXWAITING = 16;

void putvarlen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t b[4];
    out.insert(out.end(), b, b + SmfBuilder::varlen(b, value));
}

// Whether bytes are a variable-length quantity of value as the reader takes one: every byte
// but the last with its high bit set, and the last without it unless it is the fourth, which
// ends the quantity whatever its high bit.
bool isvarlen(const std::vector<uint8_t>& bytes, uint32_t value) {
    size_t n = bytes.size();
    if (n < 1 || n > 4)
        return false;
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) {
        if ((i + 1 < n) != (bytes[i] >= 0x80) && !(i == 3))
            return false;
        v = v << 7 | (bytes[i] & 0x7F);
    }
    return v == value;
}

}  // namespace

// The item that comes: an alien chunk ends there, and so does the header's own data.
void SmfBuilder::outside(const char* item) {
    if (intrack_)
        lines_.fail(std::string(item) + " inside a track: the track does not end");
    if (trailing_)
        lines_.fail(std::string(item) + " after the trailing bytes");
    if (headerpos_ < 0)
        lines_.fail(std::string(item) + " before the header");
    endchunk();
}

// An alien chunk's length, or the header's after the data past its six bytes, is known
// when the next item comes.
void SmfBuilder::endchunk() {
    int32_t end = writer().getfilesize();
    if (chunkpos_ >= 0) {
        writer().seek(chunkpos_ + 4);
        writer().putlong((uint32_t)(end - chunkpos_ - 8));
        chunkpos_ = -1;
    }
    if (headeropen_) {
        writer().seek(headerpos_ + 4);
        writer().putlong((uint32_t)(end - headerpos_ - 8));
        headeropen_ = 0;
    }
    writer().seek(end);
}

void SmfBuilder::lead(const std::vector<uint8_t>& bytes) {
    if (headerpos_ >= 0)
        lines_.fail("lead after the header");
    // The reader takes the first "MThd" anywhere for the header, across two lines too.
    std::vector<uint8_t> all(tail_, tail_ + taillen_);
    all.insert(all.end(), bytes.begin(), bytes.end());
    for (size_t i = 0; i + 4 <= all.size(); i++) {
        if (memcmp(all.data() + i, "MThd", 4) == 0)
            lines_.fail("lead holds MThd, which the reader would take for the header");
    }
    taillen_ = (int)std::min<size_t>(3, all.size());
    for (int i = 0; i < taillen_; i++)
        tail_[i] = all[all.size() - (size_t)taillen_ + (size_t)i];
    writer().putbytes((int32_t)bytes.size(), bytes.data());
}

void SmfBuilder::header(int format, int division) {
    if (headerpos_ >= 0)
        lines_.fail("a second header");
    headerpos_ = writer().getfilesize();
    headeropen_ = 1;
    const uint8_t head[14] = {'M',
                              'T',
                              'h',
                              'd',
                              0,
                              0,
                              0,
                              6,
                              (uint8_t)(format >> 8),
                              (uint8_t)format,
                              0,
                              0,
                              (uint8_t)(division >> 8),
                              (uint8_t)division};
    writer().putbytes(14, head);
}

void SmfBuilder::headerdata(const std::vector<uint8_t>& bytes) {
    if (!headeropen_)
        lines_.fail("headerdata away from the header");
    writer().putbytes((int32_t)bytes.size(), bytes.data());
}

void SmfBuilder::chunk(const uint8_t* type) {
    outside("chunk");
    if (memcmp(type, "MTrk", 4) == 0)
        lines_.fail("chunk \"MTrk\": a track chunk is written with its track line");
    for (int i = 0; i < 4; i++) {
        if (type[i] < 0x20 || type[i] > 0x7E)
            lines_.fail("chunk type of other than four printable characters");
    }
    chunkpos_ = writer().getfilesize();
    writer().putbytes(4, type);
    writer().putlong(0);
}

void SmfBuilder::chunkdata(const std::vector<uint8_t>& bytes) {
    if (chunkpos_ < 0)
        lines_.fail("chunkdata outside a chunk");
    writer().putbytes((int32_t)bytes.size(), bytes.data());
}

void SmfBuilder::trailing(const std::vector<uint8_t>& bytes) {
    if (!trailing_) {
        outside("trailing");
        trailing_ = 1;
    }
    writer().putbytes((int32_t)bytes.size(), bytes.data());
}

void SmfBuilder::trackstart() {
    outside("track");
    if (tracks_ == 0xFFFF)
        lines_.fail("more than 65535 tracks, which the header cannot count");
    tracks_++;
    intrack_ = 1;
    tick_ = 0;
    running_ = -1;
    last_ = -1;
    omit_ = 1;
    writer().trackstart();
}

void SmfBuilder::trackend() {
    settle(1);
    intrack_ = 0;
    writer().trackend();
    writer().seek(writer().getfilesize());
}

void SmfBuilder::finish() {
    if (intrack_)
        lines_.fail("the text ends inside a track: the track does not end");
    if (headerpos_ < 0)
        lines_.fail("no header");
    endchunk();
    if (needsize_ > writer().getfilesize()) {
        TextError e{needline_,
                    "tempo event of fewer than three bytes at the end of the file, "
                    "where the reader takes three"};
        throw e;
    }
    int32_t end = writer().getfilesize();
    writer().seek(headerpos_ + 10);
    writer().putword(tracks_);
    writer().seek(end);
}

// The shortest form unless the given bytes are the delta's own.
void SmfBuilder::delta(uint64_t tick, const std::vector<uint8_t>* given) {
    if (!intrack_)
        lines_.fail("event outside a track");
    if (tick < tick_)
        lines_.fail("time goes backwards: tick " + std::to_string(tick) + " after " +
                    std::to_string(tick_));
    if (tick - tick_ > MAXVARLEN)
        lines_.fail("a delta of " + std::to_string(tick - tick_) +
                    " ticks, more than four bytes hold");
    uint32_t d = (uint32_t)(tick - tick_);
    tick_ = tick;
    ev_.clear();
    if (given != nullptr && isvarlen(*given, d))
        ev_.insert(ev_.end(), given->begin(), given->end());
    else
        putvarlen(ev_, d);
}

void SmfBuilder::anymessage(uint64_t tick, const std::vector<uint8_t>* given, uint8_t status,
                            const uint8_t* data, int running, int keepstatus) {
    delta(tick, given);
    if (!leaveout(status, data[0], running, keepstatus))
        ev_.push_back(status);
    ev_.insert(ev_.end(), data, data + ((status & 0xE0) == 0xC0 ? 1 : 2));
    emit();
}

void SmfBuilder::sync() {
    w_.putbytes(pendlen_, pend_);
    pendlen_ = 0;
}

void SmfBuilder::system(uint64_t tick, const std::vector<uint8_t>* given, uint8_t status,
                        const uint8_t* data, int len) {
    delta(tick, given);
    ev_.push_back(status);
    ev_.insert(ev_.end(), data, data + len);
    last_ = -1;
    emit();
}

void SmfBuilder::meta(uint64_t tick, const std::vector<uint8_t>* given, uint8_t type,
                      const std::vector<uint8_t>& data, const std::vector<uint8_t>* length) {
    if (data.size() > MAXVARLEN)
        lines_.fail("meta event of more than 0x0FFFFFFF bytes");
    delta(tick, given);
    ev_.push_back(0xFF);
    ev_.push_back(type);
    uint32_t len = (uint32_t)data.size();
    if (length != nullptr && isvarlen(*length, len))
        ev_.insert(ev_.end(), length->begin(), length->end());
    else
        putvarlen(ev_, len);
    // The reader takes a tempo's three bytes whatever the length says: they must be there.
    if (type == 0x51 && len < 3) {
        int64_t need = (int64_t)writer().getfilesize() + (int64_t)ev_.size() + 3;
        if (need > needsize_) {
            needsize_ = need;
            needline_ = lines_.getline();
        }
    }
    ev_.insert(ev_.end(), data.begin(), data.end());
    last_ = -1;
    emit();
}

void SmfBuilder::counted(uint64_t tick, const std::vector<uint8_t>* given, uint8_t status,
                         const std::vector<uint8_t>& data, const std::vector<uint8_t>* count) {
    delta(tick, given);
    size_t at = ev_.size();
    ev_.push_back(status);
    if (count != nullptr)
        ev_.insert(ev_.end(), count->begin(), count->end());
    else if (data.size() <= MAXVARLEN)
        putvarlen(ev_, (uint32_t)data.size());
    ev_.insert(ev_.end(), data.begin(), data.end());
    size_t n = ev_.size() - at - 1;
    if (n > MAXVARLEN)
        lines_.fail("sysex or escape of more than 0x0FFFFFFF bytes");
    if (status == 0xF7) {
        // An escape is read by its count alone, which must end and count the bytes after it.
        if (count != nullptr && !isvarlen(*count, (uint32_t)data.size()))
            lines_.fail("escape count that does not count its bytes");
        if (count != nullptr && count->size() == 4 && (*count)[3] >= 0x80)
            lines_.fail("escape count that does not count its bytes");
    } else {
        // F0 alone would take the bytes after it for its count.
        if (n == 0)
            lines_.fail("sysex without a count or bytes");
        Framing f;
        f.line = lines_.getline();
        f.start = (int64_t)writer().getfilesize() + (int64_t)at + 1;
        f.d.assign(ev_.begin() + (long)at + 1, ev_.end());
        f.afterlen = 0;
        f.atlast = -1;
        f.lastoff = -1;
        // The count's extent, when it is complete, may end past the bytes given: its last
        // byte, written later, decides.
        uint32_t value = 0;
        for (size_t i = 0; i < 4 && i < n; i++) {
            value = value << 7 | (f.d[i] & 0x7F);
            if (f.d[i] < 0x80) {
                uint64_t ext = i + 1 + (uint64_t)value;
                if (ext > n)
                    f.lastoff = (int64_t)ext - 1;
                break;
            }
        }
        int v = frame(f, (int64_t)n, 0);
        if (v == 0)
            lines_.fail("sysex that the reader would end elsewhere: see its count and its F7");
        if (v < 0) {
            if (waiting_.size() >= MAXWAITING)
                lines_.fail("too many sysex in a row whose ends wait for the bytes after them");
            waiting_.push_back(std::move(f));
        }
    }
    last_ = -1;
    emit();
}

void SmfBuilder::emit() {
    int64_t pos = writer().getfilesize();
    for (Framing& f : waiting_) {
        for (size_t i = 0; i < ev_.size(); i++) {
            int64_t off = pos + (int64_t)i - f.start;
            int64_t n = (int64_t)f.d.size();
            if (off >= n && off < n + 4 && off - n == f.afterlen)
                f.after[f.afterlen++] = ev_[i];
            if (off == f.lastoff)
                f.atlast = ev_[i];
        }
    }
    writer().putbytes((int32_t)ev_.size(), ev_.data());
    if (!waiting_.empty())
        settle(0);
}

void SmfBuilder::settle(int final) {
    int64_t end = writer().getfilesize();
    for (size_t i = 0; i < waiting_.size();) {
        const Framing& f = waiting_[i];
        int v = frame(f, end - f.start, final);
        if (v == 0) {
            TextError e{f.line,
                        "sysex that the reader would end elsewhere: see its count and "
                        "the bytes after it"};
            throw e;
        }
        if (v > 0 || final)
            waiting_.erase(waiting_.begin() + (long)i);
        else
            i++;
    }
}

// The reader's rule for a sysex's extent (SmfReader::sysex()), over the bytes after F0 and
// those written after them, with remaining the bytes from there to the track's end, or so
// far when not final. The count decides when it is complete within four bytes and its
// extent lies in the track; then an F7 right after the extent, or an F7 inside it after
// only data bytes, moves the end, unless the extent ends with F7. Otherwise the first F7
// within the reader's window ends it.
int SmfBuilder::frame(const Framing& f, int64_t remaining, int final) const {
    const int64_t n = (int64_t)f.d.size();
    auto at = [&](int64_t off) -> int {
        if (off < n)
            return f.d[(size_t)off];
        if (off - n < f.afterlen)
            return f.after[off - n];
        if (off == f.lastoff && f.atlast >= 0)
            return f.atlast;
        return -1;
    };
    // The F7 search: the first F7 among the bytes given must be their last, within the window.
    const uint8_t* first = (const uint8_t*)memchr(f.d.data(), 0xF7, f.d.size());
    int bysearch = n <= SYSEXWINDOW && first != nullptr && first - f.d.data() == n - 1;

    // The count, from up to four bytes of the track.
    int64_t k = 0;
    uint32_t count = 0;
    for (int64_t i = 0; i < 4; i++) {
        if (i >= remaining) {
            if (!final)
                return -1;
            break;
        }
        int b = at(i);
        if (b < 0)
            return -1;
        count = count << 7 | (uint32_t)(b & 0x7F);
        if (b < 0x80) {
            k = i + 1;
            break;
        }
    }
    if (k == 0)
        return bysearch;
    int64_t ext = k + (int64_t)count;
    // Whether the count's extent lies in the track; unknown until the track ends or its
    // bytes are written.
    int inside = ext <= remaining ? 1 : final ? 0 : -1;
    if (inside == 0)
        return bysearch;

    int bycount;
    int64_t j = k;
    int c = 0;
    while (j < ext && j < n && (c = at(j)) < 0x80)
        j++;
    if (j >= n && ext > n) {
        bycount = 0;  // no end among the bytes given: the extent or more
    } else {
        int last;
        if (j >= ext)
            last = 0;
        else if (j == ext - 1)
            last = c;
        else
            last = at(ext - 1);
        if (last < 0) {
            bycount = -1;
        } else {
            int64_t len = ext;
            if (last != 0xF7) {
                if (j < ext - 1 && c == 0xF7) {
                    len = j + 1;
                } else if (ext < n) {
                    if (at(ext) == 0xF7)
                        len = ext + 1;
                } else if (ext == n) {
                    // The byte after them: an F7 there would be taken in.
                    if (ext < remaining) {
                        int after = at(ext);
                        if (after < 0)
                            return -1;
                        if (after == 0xF7)
                            len = ext + 1;
                    } else if (!final) {
                        return -1;
                    }
                }
            }
            bycount = len == n;
        }
    }
    if (inside == 1)
        return bycount;
    // Not yet known which rule decides: only an answer both give stands.
    return bycount == bysearch ? bycount : -1;
}
