// infoseq's command line and its run over the files named: one report each, in the order
// given, however many are read at once.
#include "tool/infoseq/infoseq.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

static const char* jobsarg = "1";
static int jsonform = 0;
const ToolCommand infocommand = {
    "infoseq",
    "infoseq tells the facts of midi sequences: length, tempo, notes, names, fingerprints\n"
    "usage: infoseq [-q] [-json] [-j N] file.mid...\n"
    "-q\tbe quiet\n"
    "-json\twrites each report as one line of JSON\n"
    "-j N\treads N files at once\n",
    "-j",
    &jobsarg,
    "-json",
    &jsonform,
    nullptr,
    true};

// The most files read at once.
static const int MAXJOBS = 256;

namespace {

struct Result {
    std::string out;  // for standard output
    std::string err;  // for standard error, before it
    bool whole = false;
    bool done = false;
};

// What the files of a run share: their names and, for "-", the stream of standard input.
struct Run {
    char** names;
    size_t count;
    FILE* in;  // for the name "-"
    uint8_t json;
};

void report(const Run& run, size_t i, Workspace& space, Result& r) {
    const char* name = run.names[i];
    bool stdinput = strcmp(name, "-") == 0;
    if (stdinput && run.in == nullptr) {
        // openstdin() has said why.
        space.facts.reset();
        space.facts.name = name;
        space.facts.status = Facts::UNREADABLE;
        space.facts.addfault(0)->text = "standard input cannot be read";
    } else {
        inspectfile(name, stdinput ? run.in : nullptr, space);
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

// The reports in order: each waits for the one before it, however many threads make them.
// A thread takes the next file only while fewer than WINDOW reports wait to be written, so
// memory stays bounded when one file takes long.
class Workers {
public:
    Workers(const Run& run, int jobs) : run_(run), window_((size_t)jobs * 4), slots_(window_) {
        for (int t = 0; t < jobs; t++) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the threads made so far do the work
            }
        }
    }
    ~Workers() {
        for (std::thread& t : threads_)
            t.join();
    }
    bool running() const { return !threads_.empty(); }
    // The report of file i, once every report before it has been taken.
    void take(size_t i, Result& r) {
        std::unique_lock<std::mutex> lock(mutex_);
        Result& slot = slots_[i % window_];
        ready_.wait(lock, [&] { return slot.done; });
        std::swap(r, slot);
        slot.done = false;
        taken_ = i + 1;
        free_.notify_all();
    }

private:
    const Run& run_;
    const size_t window_;
    std::vector<Result> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ready_, free_;
    size_t next_ = 0;   // the next file to read
    size_t taken_ = 0;  // the reports written so far

    void work() {
        std::unique_ptr<Workspace> space(new Workspace);
        Result r;
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                free_.wait(lock, [&] { return next_ >= run_.count || next_ < taken_ + window_; });
                if (next_ >= run_.count)
                    return;
                i = next_++;
            }
            report(run_, i, *space, r);
            std::lock_guard<std::mutex> lock(mutex_);
            std::swap(slots_[i % window_], r);
            slots_[i % window_].done = true;
            ready_.notify_all();
        }
    }
};

// "N of M files" on standard error, each over the last, when it is a terminal and standard
// output is not: on one terminal the reports show the progress themselves.
class Progress {
public:
    Progress(size_t count)
        : count_(count), shown_(!quiet && count > 1 && isatty(2) && !isatty(1)) {}
    void show(size_t done) {
        if (shown_)
            fprintf(stderr, "%zu of %zu files%s", done, count_, done == count_ ? "\n" : "\r");
    }

private:
    size_t count_;
    bool shown_;
};

// The value of -j: a whole number from 1 to MAXJOBS, or the end of the program.
int jobcount(const char* arg) {
    char* end = nullptr;
    long n = strtol(arg, &end, 10);
    if (arg[0] < '0' || arg[0] > '9' || *end != 0 || n < 1 || n > MAXJOBS) {
        fprintf(stderr, "option -j %s: the files read at once are a number from 1 to %d\n", arg,
                MAXJOBS);
        exit(1);
    }
    return (int)n;
}

}  // namespace

int runinfoseq(int argc, char** argv) {
    int first = parseargs(argc, argv, infocommand);
    int jobs = jobcount(jobsarg);
    Run run = {argv + first, (size_t)(argc - first), nullptr, (uint8_t)jsonform};
    int stdinputs = 0;
    for (size_t i = 0; i < run.count; i++)
        stdinputs += strcmp(run.names[i], "-") == 0;
    if (stdinputs > 1) {
        fputs("- named twice: standard input is read once\n", stderr);
        return 1;
    }
    if (stdinputs == 1)
        run.in = openstdin();
    if ((size_t)jobs > run.count)
        jobs = (int)run.count;

    int status = 0;
    Progress progress(run.count);
    std::unique_ptr<Workers> workers;
    std::unique_ptr<Workspace> space;
    if (jobs > 1)
        workers.reset(new Workers(run, jobs));
    if (workers == nullptr || !workers->running())
        space.reset(new Workspace);
    Result r;
    for (size_t i = 0; i < run.count; i++) {
        if (space != nullptr)
            report(run, i, *space, r);
        else
            workers->take(i, r);
        if (!r.err.empty()) {
            fflush(stdout);
            fputs(r.err.c_str(), stderr);
        }
        fwrite(r.out.data(), 1, r.out.size(), stdout);
        if (!r.whole)
            status = 1;
        progress.show(i + 1);
    }
    workers.reset();
    if (run.in != nullptr && run.in != stdin)
        fclose(run.in);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        perror("standard output");
        status = 1;
    }
    return status;
}
