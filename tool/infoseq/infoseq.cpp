// infoseq's command line and its run over the files named: one report each, in the order
// given, however many are read at once.
#include "tool/infoseq/infoseq.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "tool/infoseq/workers.h"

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
    nullptr,
    true};

// The most files read at once.
static const int MAXJOBS = 256;

namespace {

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
    // The reports go out in blocks of 64 KiB, a few dozen of them at a time, unless a person
    // reads them as they come.
    static char outbuffer[64 * 1024];
    if (!isatty(1))
        setvbuf(stdout, outbuffer, _IOFBF, sizeof outbuffer);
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
    std::unique_ptr<Workspace> space(new Workspace);
    std::unique_ptr<Workers> workers;
    if (jobs > 1)
        workers.reset(new Workers(run, jobs));
    Result r;
    for (size_t i = 0; i < run.count; i++) {
        if (workers == nullptr)
            report(run, i, *space, r);
        else
            workers->take(i, *space, r);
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
