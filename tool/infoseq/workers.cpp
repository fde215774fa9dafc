#include "tool/infoseq/workers.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

// The counters cross processes only if they need no lock of their own.
static_assert(std::atomic<size_t>::is_always_lock_free, "counters in shared memory");

void report(const Run& run, size_t i, Workspace& space, Result& r) {
    const char* name = run.names[i];
    bool stdinput = strcmp(name, "-") == 0;
    if (stdinput && run.in == nullptr) {
        // openstdin() has said why.
        space.facts.reset();
        space.facts.name = name;
        space.facts.unreadable("standard input cannot be read");
    } else {
        // A small file is read into memory at once: most of a collection is read with one
        // read of the system, not a seek and a read for the window and each track's block.
        inspectfile(name, stdinput ? run.in : nullptr, space, 1);
    }
    r.out.clear();
    r.err.clear();
    if (run.json)
        writejson(space.facts, r.out);
    else
        writetext(space.facts, r.out);
    writemessages(space.facts, r.err);
    r.whole = space.facts.status == Facts::OK;
}

namespace {

// A report on its way from a helper: this header, then the text for standard output and
// that for standard error.
struct Header {
    uint64_t index;
    uint64_t outsize;
    uint64_t errsize;
    uint8_t whole;
};

bool writeall(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t)n;
    }
    return true;
}

}  // namespace

Workers::Workers(const Run& run, int jobs)
    : run_(run), window_((size_t)jobs * 64), slots_(window_) {
    sharedsize_ = sizeof(std::atomic<size_t>) * (2 + (size_t)jobs);
    void* p = mmap(nullptr, sharedsize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    shared_ = p;
    std::atomic<size_t>* counters = static_cast<std::atomic<size_t>*>(p);
    for (size_t k = 0; k < 2 + (size_t)jobs; k++)
        new (&counters[k]) std::atomic<size_t>(k < 2 ? 0 : NOFILE);
    next_ = &counters[0];
    taken_ = &counters[1];
    reading_ = &counters[2];
    // What the caller has buffered is written once, by the caller.
    fflush(stdout);
    fflush(stderr);
    for (size_t k = 1; k < (size_t)jobs; k++) {
        int fds[2];
        if (pipe(fds) != 0)
            break;
        pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            break;  // the helpers made so far do the work, with the caller
        }
        if (pid == 0) {
            close(fds[0]);
            for (const Helper& h : helpers_)
                close(h.fd);
            // Standard input may be the file named "-"; nothing else of the caller's is a
            // helper's.
            close(1);
            close(2);
            serve(k, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        helpers_.push_back({pid, fds[0], std::string(), k});
    }
}

// Every report has come once the run is over, so each helper has closed its last file and
// is ending: the system's teardown of its process is not waited for, which would add to the
// run's time what the run does not need. A helper that has ended is reaped here, the others
// when the caller ends.
Workers::~Workers() {
    for (Helper& h : helpers_) {
        if (h.fd >= 0)
            close(h.fd);
        while (waitpid(h.pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
        }
    }
    if (shared_ != nullptr)
        munmap(shared_, sharedsize_);
}

// A helper's life: the next file, while it lies inside the window, its report through the
// pipe, and so on to the last file. A helper whose parent has ended stops waiting.
void Workers::serve(size_t index, int fd) {
    const pid_t caller = getppid();
    Workspace* space = new (std::nothrow) Workspace;
    if (space == nullptr)
        _exit(1);
    Result r;
    std::string record;
    for (;;) {
        const size_t i = (*next_)++;
        if (i >= run_.count)
            break;
        // Said at once, so that the file is not lost if this helper ends while it waits.
        reading_[index - 1] = i;
        while (i >= *taken_ + window_) {
            if (getppid() != caller)
                _exit(1);
            const timespec pause = {0, 100000};
            nanosleep(&pause, nullptr);
        }
        report(run_, i, *space, r);
        Header h;
        memset(&h, 0, sizeof h);  // its padding too, which goes through the pipe
        h.index = i;
        h.outsize = r.out.size();
        h.errsize = r.err.size();
        h.whole = (uint8_t)r.whole;
        record.assign(reinterpret_cast<const char*>(&h), sizeof h);
        record += r.out;
        record += r.err;
        if (!writeall(fd, record.data(), record.size()))
            _exit(1);
        reading_[index - 1] = NOFILE;
    }
    close(fd);
    delete space;
}

void Workers::place(size_t i, Result& r) {
    Slot& slot = slots_[i % window_];
    std::swap(slot.result, r);
    slot.filled = true;
    slot.index = i;
    // The next report goes into the memory of one written already, not into memory that
    // the caller touches for the first time.
    if (!written_.empty()) {
        std::swap(r, written_.back());
        written_.pop_back();
    }
}

// A helper that ended while it read a file, or waited to, has not sent its report: the
// caller reads that file once it lies inside the window.
void Workers::ended(Helper& h) {
    close(h.fd);
    h.fd = -1;
    const size_t lost = reading_[h.index - 1];
    if (lost != NOFILE) {
        reading_[h.index - 1] = NOFILE;
        lost_.push_back(lost);
    }
}

// A helper can end after its report was sent and before it said so: that file is there.
bool Workers::readlost(Workspace& space) {
    for (size_t k = 0; k < lost_.size(); k++) {
        const size_t i = lost_[k];
        if (i >= *taken_ + window_)
            continue;
        lost_.erase(lost_.begin() + (long)k);
        const Slot& slot = slots_[i % window_];
        if (i < *taken_ || (slot.filled && slot.index == i))
            return true;
        report(run_, i, space, spare_);
        place(i, spare_);
        return true;
    }
    return false;
}

bool Workers::gather(int timeout) {
    fds_.clear();
    for (const Helper& h : helpers_) {
        if (h.fd >= 0)
            fds_.push_back({h.fd, POLLIN, 0});
    }
    if (fds_.empty())
        return false;
    int ready = poll(fds_.data(), fds_.size(), timeout);
    if (ready <= 0)
        return true;
    static char block[64 * 1024];
    for (const pollfd& p : fds_) {
        if (p.revents == 0)
            continue;
        Helper* h = nullptr;
        for (Helper& each : helpers_) {
            if (each.fd == p.fd)
                h = &each;
        }
        ssize_t n = read(p.fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended(*h);
            continue;
        }
        h->buffer.append(block, (size_t)n);
        // Every whole report in what has come.
        size_t at = 0;
        Header head;
        while (h->buffer.size() - at >= sizeof head) {
            memcpy(&head, h->buffer.data() + at, sizeof head);
            size_t size = sizeof head + head.outsize + head.errsize;
            if (h->buffer.size() - at < size)
                break;
            const char* text = h->buffer.data() + at + sizeof head;
            spare_.out.assign(text, head.outsize);
            spare_.err.assign(text + head.outsize, head.errsize);
            spare_.whole = head.whole != 0;
            place(head.index, spare_);
            at += size;
        }
        h->buffer.erase(0, at);
    }
    return true;
}

bool Workers::readnext(Workspace& space) {
    if (next_ == nullptr)
        return false;
    const size_t end = std::min(run_.count, *taken_ + window_);
    size_t k = *next_;
    do {
        if (k >= end)
            return false;
    } while (!next_->compare_exchange_weak(k, k + 1));
    report(run_, k, space, spare_);
    place(k, spare_);
    return true;
}

// The caller waits for a helper only when it can read nothing itself: while it reads, the
// helpers' reports wait in their pipes, and a write to a pipe that the caller does not wait
// on wakes nothing.
void Workers::take(size_t i, Workspace& space, Result& r) {
    Slot& slot = slots_[i % window_];
    while (!slot.filled) {
        const bool helpers = gather(0);
        if (slot.filled || readlost(space) || readnext(space))
            continue;
        if (helpers) {
            gather(-1);
            continue;
        }
        // No helper is left, or none was made, and none sent it; the files after it are the
        // caller's.
        report(run_, i, space, r);
        if (taken_ != nullptr) {
            *taken_ = i + 1;
            if (*next_ <= i)
                *next_ = i + 1;
        }
        return;
    }
    std::swap(r, slot.result);
    slot.filled = false;
    written_.push_back(std::move(slot.result));
    *taken_ = i + 1;
}
