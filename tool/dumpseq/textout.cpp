// The way of a dump's text to its descriptor: written by the caller, or by a thread of its
// own while the caller formats the next block.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tool/dumpseq/dumpseq.h"

namespace {

// Straight to the descriptor, whole; 0 when a write failed.
int writeall(int fd, const char* text, size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, text, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return 0;
        text += put;
        n -= (size_t)put;
    }
    return 1;
}

// The kernel's copy of a block leaves its lines in the cache of the thread's core, and each
// store of the formatting into that block, the next time round, waits until that core gives
// them up: where the two cores share no cache, this doubled the formatting's time, and a
// dump into a file ran slower than without the thread. The thread, which has time to
// spare, gives them up at once.
void releaselines(const char* block, size_t n) {
#if defined(__SSE2__)
    for (size_t i = 0; i < n; i += TextOut::LINE)
        _mm_clflush(block + i);
#else
    (void)block;
    (void)n;
#endif
}

}  // namespace

// The stream's buffer would split each block into a write of what it has room for and one
// of the rest, so it is emptied first and the block goes past it.
void TextOut::write(const char* text, size_t n) {
    if (fflush(f_) != 0 || !writeall(fileno(f_), text, n))
        failed_ = 1;
}

void TextOut::putlong(const char* text, size_t n) {
    while (n > SIZE) {
        memcpy(buf_, text, SIZE);
        len_ = SIZE;
        flush();
        text += SIZE;
        n -= SIZE;
    }
    memcpy(buf_, text, n);
    len_ = n;
}

void TextOut::flush() {
    if (len_ > 0 && f_ != nullptr) {
        if (writer_.joinable() || startwriter())
            handover();
        else if (!failed_)
            write(buf_, len_);
    }
    len_ = 0;
}

void TextOut::finish() {
    if (!writer_.joinable()) {
        if (len_ > 0 && f_ != nullptr && !failed_)
            write(buf_, len_);
        len_ = 0;
        return;
    }
    if (len_ > 0)
        handover();
    len_ = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        done_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

// Only a file or a pipe gains: a terminal takes its text slowly whoever writes it, and
// /dev/null and /dev/full at once. A thread that cannot be made leaves the writing to the
// caller, as for any other stream.
int TextOut::startwriter() {
    if (triedthread_)
        return 0;
    triedthread_ = 1;
    struct stat st;
    if (failed_ || fstat(fileno(f_), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))
        return 0;
    // Nothing else writes to the stream during the dump: what it holds goes first, once.
    if (fflush(f_) != 0) {
        failed_ = 1;
        return 0;
    }
    fd_ = fileno(f_);
    try {
        writer_ = std::thread(&TextOut::writeblocks, this);
    } catch (const std::system_error&) {
        return 0;
    }
    return 1;
}

// Waits until the thread has written the block before, which is then free, hands it this
// one and goes on in the other.
void TextOut::handover() {
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return full_ == nullptr; });
        full_ = buf_;
        fulllen_ = len_;
    }
    changed_.notify_all();
    buf_ = buf_ == blocks_[0] ? blocks_[1] : blocks_[0];
    len_ = 0;
}

// The thread: each block handed over, in turn, until the end; after a failed write the
// others are dropped, as the caller drops them. Only the thread touches failed_ meanwhile.
void TextOut::writeblocks() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return full_ != nullptr || done_; });
        if (full_ == nullptr)
            return;
        const char* block = full_;
        size_t n = fulllen_;
        hold.unlock();
        if (!failed_) {
            if (writeall(fd_, block, n))
                releaselines(block, n);
            else
                failed_ = 1;
        }
        hold.lock();
        full_ = nullptr;
        changed_.notify_all();
    }
}
