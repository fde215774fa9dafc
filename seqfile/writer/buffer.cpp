// The writer's output buffer: a window of WINDOWSIZE bytes over a contiguous stretch of the
// file, which the write position can move about in freely. Every byte the writer produces
// goes into the buffer through reserve() and commit(), from putbytes() or from the one-step
// stores of a channel message and a short meta event, except a block larger than the buffer,
// which is written through; both count what they wrote into the file with extend(). flush()
// and that write-through are the only places that touch the stream while the file is open.
#include <cstdint>
#include <cstring>

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

void SmfWriter::writefailed(uint8_t point) {
    if ((failed_ & point) == 0)
        error("write error (maybe disk full)");
    failed_ |= point;
}

void SmfWriter::putbytes(int32_t count, const uint8_t* data) {
    SEQFILE_REQUIRE(f_ != nullptr);
    if (count <= 0 || data == nullptr)
        return;
    uint8_t* p = count <= WINDOWSIZE ? reserve(count) : nullptr;
    // Positions are 32-bit signed; a file that would grow past them is refused rather
    // than left to wrap.
    if (p == nullptr && (int64_t)curpos_ + count > INT32_MAX) {
        writefailed(SIZEFAILED);
        return;
    }
    if (count > WINDOWSIZE) {
        // Too big for any buffer: empty it, then write the block through at curpos_, so
        // the new (empty) buffer starts right after it. As in flush(), a stream already
        // there is not sought: blocks in a row then fill the stream's own buffer.
        flush();
        if ((curpos_ != streampos_ && fseek(f_, curpos_, SEEK_SET) != 0) ||
            fwrite(data, 1, (size_t)count, f_) != (size_t)count || ferror(f_)) {
            writefailed(BLOCKFAILED);
            streampos_ = -1;
        } else {
            streampos_ = curpos_ + count;
        }
        extend(count);
        return;
    }
    if (p == nullptr) {  // only the buffer lacked room, and an empty one has it
        flush();
        p = reserve(count);
    }
    memcpy(p, data, (size_t)count);
    commit(count);
}

void SmfWriter::putbyte(int byte) {
    uint8_t b = (uint8_t)byte;
    putbytes(1, &b);
}

// The stream is positioned afresh on every flush, so its position between flushes never
// matters. A failed block is lost; the buffer is emptied all the same and writing goes on.
void SmfWriter::flush() {
    SEQFILE_REQUIRE(f_ != nullptr);
    if (buflen_ <= 0)
        return;
    // Sequential flushes find the stream where it must be; a seek there would cost a system
    // call and empty the stream's own buffer.
    int32_t base = curpos_ - bufpos_;
    if ((base != streampos_ && fseek(f_, base, SEEK_SET) != 0) ||
        fwrite(buf_, 1, (size_t)buflen_, f_) != (size_t)buflen_ || ferror(f_)) {
        writefailed(FLUSHFAILED);
        streampos_ = -1;
    } else {
        streampos_ = base + buflen_;
    }
    bufpos_ = 0;
    buflen_ = 0;
}

// A target inside the buffered stretch, its end included, costs nothing; any other target
// writes the buffer out, and the next bytes start a new buffer there.
void SmfWriter::seek(int32_t pos) {
    SEQFILE_REQUIRE(f_ != nullptr);
    SEQFILE_REQUIRE(pos >= 0 && pos <= filesize_);
    // What is written from here on may change the header's track count.
    if (pos < HEADERSIZE)
        headercount_ = -1;
    if (pos == curpos_)
        return;
    int32_t base = curpos_ - bufpos_;
    if (pos >= base && pos <= base + buflen_)
        bufpos_ = pos - base;
    else
        flush();
    curpos_ = pos;
}

}  // namespace seqfile
