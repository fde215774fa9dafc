#include <cstdlib>
#include <cstring>
#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "seqfile/internal.h"
#include "seqfile/seqfile"

namespace seqfile {

ByteSource::ByteSource(const char* name, FILE* f, uint8_t load)
    : name_(name),
      file_(nullptr),
      data_(nullptr),
      ownsdata_(1),
      ownsfile_(1),
      size_(0),
      streampos_(-1),
      streambuf_(nullptr) {
    if (f != nullptr) {
        file_ = f;
        ownsfile_ = 0;
    } else if (name != nullptr) {
        file_ = fopen(name, "rb");
        streambuf_ = enlargebuffer(file_);
    }
    if (file_ == nullptr)
        return;
    // A caller's stream is measured and covered from byte 0, wherever it stood.
    fseek(file_, 0, SEEK_END);
    long end = ftell(file_);
    size_ = end > INT32_MAX ? INT32_MAX : (int32_t)end;
    fseek(file_, 0, SEEK_SET);
    if (load && size_ > 0 && size_ <= MAXLOAD) {
        data_ = (uint8_t*)malloc((size_t)size_);
        if (data_ != nullptr && fread(data_, (size_t)size_, 1, file_) != 1) {
            free(data_);
            data_ = nullptr;
        }
    }
}

ByteSource::ByteSource(uint8_t* data, int32_t size, uint8_t owns)
    : name_(nullptr),
      file_(nullptr),
      data_(data),
      ownsdata_(owns),
      ownsfile_(0),
      size_(data != nullptr ? size : 0),
      streampos_(-1),
      streambuf_(nullptr) {}

ByteSource::~ByteSource() {
    if (file_ != nullptr && ownsfile_)
        fclose(file_);
    file_ = nullptr;
    free(streambuf_);
    streambuf_ = nullptr;
    if (data_ != nullptr && ownsdata_)
        free(data_);
    data_ = nullptr;
}

int16_t ByteSource::readat(int32_t pos, uint8_t* buf, int16_t count) {
    if (buf == nullptr || count <= 0 || pos < 0 || pos >= size_)
        return 0;
    if (data_ != nullptr) {
        if (count > size_ - pos)
            count = (int16_t)(size_ - pos);
        memcpy(buf, data_ + pos, (size_t)count);
        return count;
    }
    if (file_ == nullptr)
        return 0;
    // A refill that goes on where the last one ended needs no seek, which costs a system
    // call even inside the stream's buffer. A caller's stream may have been moved by the
    // caller, so it is always positioned.
    if (!ownsfile_ || pos != streampos_ || feof(file_)) {
        streampos_ = -1;
        if (fseek(file_, pos, SEEK_SET) != 0)
            return 0;
    }
    size_t n = fread(buf, 1, (size_t)count, file_);
    if (ownsfile_ && !ferror(file_))
        streampos_ = pos + (int32_t)n;
    return (int16_t)n;
}

int16_t ByteSource::readscattered(int32_t pos, uint8_t* buf, int16_t count) {
#if defined(__unix__) || defined(__APPLE__)
    // A stream without a descriptor (one over memory) or a system that refuses the read
    // falls back on the stream.
    int fd = data_ == nullptr && file_ != nullptr ? fileno(file_) : -1;
    if (fd >= 0 && buf != nullptr && count > 0 && pos >= 0 && pos < size_) {
        if (count > size_ - pos)
            count = (int16_t)(size_ - pos);
        int16_t got = 0;
        while (got < count) {
            ssize_t n = pread(fd, buf + got, (size_t)(count - got), (off_t)pos + got);
            if (n <= 0)
                break;
            got = (int16_t)(got + n);
        }
        if (got > 0)
            return got;
    }
#endif
    return readat(pos, buf, count);
}

}  // namespace seqfile
