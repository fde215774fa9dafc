// The run of infoseq over its files: one report each, in the order given, however many
// are read at once.
#ifndef INFOSEQ_WORKERS_H
#define INFOSEQ_WORKERS_H

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/infoseq/infoseq.h"

// One file's report as the run writes it.
struct Result {
    std::string out;  // for standard output
    std::string err;  // for standard error, just before it
    bool whole = false;
};

// What the files of a run share: their names and, for "-", the stream of standard input.
struct Run {
    char** names;
    size_t count;
    FILE* in;  // for the name "-"; null when it could not be opened
    uint8_t json;
};

// Reads file i of run into r, with space for its facts.
void report(const Run& run, size_t i, Workspace& space, Result& r);

// Workers reads the files of a run jobs at once: in jobs - 1 helper processes, forked at its
// construction, each with its own memory, and in the caller, which writes the reports in
// order. Processes, not threads: the reading of a small file is mostly the system's and the
// C library's work on it (an open, a few looks at its size, a read, a close), and threads
// contend in both for the one table of open files and the one list of streams of their
// process. Over a thousand small files eight threads gained little on one, eight processes
// far more (bench/README.md).
//
// A file is taken by the first reader free, counted out through a counter in shared memory,
// and only while fewer than a window of reports wait to be written, so that memory stays
// bounded when one file takes long. A helper sends each report through a pipe of its own.
// The caller takes what has come without waiting and reads a file itself while any is left
// to take; it waits for the helpers only once none is, so that a helper's report seldom has
// to wake it, which costs the helper more than the report's write. A helper that ended
// without sending the report of a file it took leaves that file to the caller. The helpers
// write nothing on standard output or error, and end with _exit(), so that nothing the
// caller has buffered is written twice.
class Workers {
public:
    // jobs is 2 or more. With no shared memory or no process to be had, the caller reads the
    // files itself.
    Workers(const Run& run, int jobs);
    // Closes the pipes; the helpers end by themselves (see there).
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The report of file i, once every report before it has been taken; space is the
    // caller's, for the files it reads itself.
    void take(size_t i, Workspace& space, Result& r);

private:
    struct Helper {
        pid_t pid;
        int fd;              // the reading end of its pipe, -1 once it has ended
        std::string buffer;  // what it has sent of a report not yet whole
        size_t index;        // its number, from 1
    };
    struct Slot {
        Result result;
        bool filled = false;
        size_t index = 0;  // the file whose report it holds
    };

    const Run& run_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::vector<Helper> helpers_;
    // In memory shared with the helpers: the next file to read, the reports written so
    // far, and the file each helper reads (NOFILE none).
    void* shared_ = nullptr;
    size_t sharedsize_ = 0;
    std::atomic<size_t>* next_ = nullptr;
    std::atomic<size_t>* taken_ = nullptr;
    std::atomic<size_t>* reading_ = nullptr;
    Result spare_;
    std::vector<Result> written_;  // reports written, whose memory the next ones take
    std::vector<size_t> lost_;     // files taken by helpers that ended without their report
    std::vector<pollfd> fds_;      // gather()'s, kept from one call to the next

    static constexpr size_t NOFILE = ~(size_t)0;

    void serve(size_t index, int fd);
    void place(size_t i, Result& r);
    // Takes in what the helpers have sent, waiting up to timeout ms for it (-1: as long as it
    // takes, 0: not at all); false when no helper is left to send anything.
    bool gather(int timeout);
    void ended(Helper& h);
    // Reads one of the files in lost_ that lies inside the window: false when none does.
    bool readlost(Workspace& space);
    // Takes and reads the next file that no reader has taken, when it lies inside the
    // window: false when none is left there.
    bool readnext(Workspace& space);
};

#endif
