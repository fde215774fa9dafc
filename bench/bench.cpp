// Throughput of the reader alone, the writer alone and the whole split, side by side with
// the physical limit: a raw copy of each track chunk into a file of its own, without
// parsing. Inputs are generated into a scratch folder at the start and removed at the end.
//
//   seqfile_bench [benchmark flags] [--mb=16] [--scratch=DIR]
//
// After the table it prints each ratio to the raw copy from the medians of the runs
// (pass --benchmark_repetitions=N for N runs of each).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/generate.h"
#include "bench/rawcopy.h"
#include "seqfile/seqfile"
#include "tool/splitseq/splitseq.h"

namespace {

struct Input {
    std::string name;    // "256tracks", "256tracks/largedelta"
    std::string path;    // the generated file
    std::string prefix;  // output files go to prefix1.mid, prefix2.mid, ...
    GenOptions options;
    int64_t size = 0;
    int64_t events = 0;
    GenStream stream;
};

std::string scratch;
std::vector<std::unique_ptr<Input>> inputs;

// The reader alone: every callback keeps its do-nothing default.
class NullReader : public SmfReader {
public:
    explicit NullReader(const char* name) : SmfReader(name) {}
    int error(const char*) override { return 0; }
    int warning(const char*) override { return 0; }
};

// The same, counting what a check needs; used outside the timed loops.
class CountingReader : public SmfReader {
public:
    explicit CountingReader(const char* name) : SmfReader(name) {}
    int deltatime(uint32_t) override { return deltas_++; }
    int bendrange(int, int) override { return bendranges_++; }
    int error(const char*) override { return problems_++; }
    int warning(const char*) override { return problems_++; }
    int64_t deltas_ = 0, bendranges_ = 0, problems_ = 0;
};

void setcounters(benchmark::State& state, const Input& in) {
    state.SetBytesProcessed(state.iterations() * in.size);
    state.counters["events/s"] =
        benchmark::Counter((double)in.events, benchmark::Counter::kIsIterationInvariantRate);
}

void benchread(benchmark::State& state, const Input* in) {
    CountingReader check(in->path.c_str());
    if (!check.run() || check.problems_ != 0 ||
        check.deltas_ + 2 * check.bendranges_ != in->events) {
        state.SkipWithError("the reader does not read the generated input as generated");
        return;
    }
    for (auto _ : state) {
        NullReader reader(in->path.c_str());
        benchmark::DoNotOptimize(reader.run());
    }
    setcounters(state, *in);
}

// The writer alone, given the events that the split hands it for the same input: the same
// files, headers and starting tempo, and the deltas of dropped events carried on.
void writetracks(const Input& in, char* name, size_t namesize) {
    const GenStream& s = in.stream;
    const uint8_t* pool = s.pool.data();
    for (size_t t = 0; t + 1 < s.trackfirst.size(); t++) {
        snprintf(name, namesize, "%s%d.mid", in.prefix.c_str(), (int)t + 1);
        SmfWriter w(name);
        w.header(0, 1, in.options.division);
        w.trackstart();
        w.tempo(500000);
        for (uint32_t i = s.trackfirst[t]; i < s.trackfirst[t + 1]; i++) {
            const GenEvent& e = s.events[i];
            w.deltatime(e.delta);
            switch (e.kind) {
                case GENNOTEON:
                    w.noteon(e.channel, e.a, e.b);
                    break;
                case GENNOTEOFF:
                    w.noteoff(e.channel, e.a, e.b);
                    break;
                case GENCONTROL:
                    w.control(e.channel, e.a, e.b);
                    break;
                case GENPROGRAM:
                    w.program(e.channel, e.a);
                    break;
                case GENPITCHBEND:
                    w.pitchbend(e.channel, (int)e.value);
                    break;
                case GENCHANPRESSURE:
                    w.chanpressure(e.channel, e.a);
                    break;
                case GENTEXT:
                    w.textevent(e.a, (int32_t)e.value, (const char*)pool + e.offset);
                    break;
                case GENTEMPO:
                    w.tempo(e.value);
                    break;
                case GENTIMESIG:
                    w.timesig(e.a, 1 << e.b, 24, 8);
                    break;
                case GENSYSEX:
                    w.sysex((int32_t)e.value, pool + e.offset);
                    break;
                case GENDROP:
                    break;
            }
        }
        w.trackend();
    }
}

void benchwrite(benchmark::State& state, const Input* in) {
    char name[512];
    for (auto _ : state)
        writetracks(*in, name, sizeof name);
    setcounters(state, *in);
}

// Runs the tool's reader with its console lines sent to path (or discarded).
int runsplit(const Input& in, const char* path) {
    fflush(stderr);
    int saved = dup(2);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    int ok;
    {
        TrackSplitter splitter(in.path.c_str());
        ok = splitter.run();
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ok;
}

// The split as the tool does it; its "writing" line per track goes to /dev/null, which
// still costs the write that the console would get.
void benchsplit(benchmark::State& state, const Input* in) {
    quiet = 1;
    outprefix = in->prefix.c_str();
    std::string log = scratch + "/split.log";
    if (!runsplit(*in, log.c_str())) {
        state.SkipWithError("the split failed");
        return;
    }
    FILE* f = fopen(log.c_str(), "r");
    char line[512];
    int lines = 0;
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "writing ", 8) != 0) {
            fclose(f);
            state.SkipWithError(line);
            return;
        }
        lines++;
    }
    if (f != nullptr)
        fclose(f);
    if (lines != in->options.tracks) {
        state.SkipWithError("the split did not write one file per track");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runsplit(*in, "/dev/null"));
    setcounters(state, *in);
}

// The limit (rawcopy.h).
int rawcopy(const Input& in) { return copychunks(in.path, in.prefix); }

void benchrawcopy(benchmark::State& state, const Input* in) {
    if (rawcopy(*in) != in->options.tracks) {
        state.SkipWithError("the raw copy did not find every track");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rawcopy(*in));
    setcounters(state, *in);
}

// Keeps the real time per iteration of every run, so that ratios can be taken from medians
// once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                times_[name].push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
                repetitions_[name] = (size_t)run.repetitions;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when the benchmark did not run.
    double median(const std::string& name) {
        if (medians_.count(name))
            return medians_[name];
        std::vector<double>& t = times_[name];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    size_t runs(const std::string& name) {
        return std::max<size_t>(std::max<size_t>(times_[name].size(), repetitions_[name]), 1);
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
    std::map<std::string, size_t> repetitions_;
};

void ratio(RatioReporter& r, const char* what, const std::string& a, double asize,
           const std::string& b, double bsize) {
    double ta = r.median(a), tb = r.median(b);
    if (ta > 0 && tb > 0)
        printf("%-44s %6.2f  (median of %zu)\n", what, (ta / asize) / (tb / bsize), r.runs(a));
}

void addinput(const char* name, int tracks, bool large, int64_t size) {
    std::unique_ptr<Input> in(new Input);
    in->name = name;
    in->options.tracks = tracks;
    in->options.largedeltas = large;
    in->options.size = size;
    std::string stem = in->name;
    std::replace(stem.begin(), stem.end(), '/', '-');
    in->path = scratch + "/" + stem + ".mid";
    std::string dir = scratch + "/" + stem;
    mkdir(dir.c_str(), 0755);
    in->prefix = dir + "/out";
    FILE* f = fopen(in->path.c_str(), "wb");
    if (f == nullptr) {
        perror(in->path.c_str());
        exit(1);
    }
    in->events = generatemidi(in->options, f, &in->stream);
    in->size = ftell(f);
    fclose(f);
    const Input* p = in.get();
    std::string n = in->name;
    // Real time: the split and the copy spend part of theirs in the kernel.
    for (auto* b : {benchmark::RegisterBenchmark(("read/" + n).c_str(), benchread, p),
                    benchmark::RegisterBenchmark(("write/" + n).c_str(), benchwrite, p),
                    benchmark::RegisterBenchmark(("split/" + n).c_str(), benchsplit, p),
                    benchmark::RegisterBenchmark(("rawcopy/" + n).c_str(), benchrawcopy, p)})
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    inputs.push_back(std::move(in));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    double megabytes = 16;
    const char* dir = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--mb=", 5) == 0)
            megabytes = atof(argv[i] + 5);
        else if (strncmp(argv[i], "--scratch=", 10) == 0)
            dir = argv[i] + 10;
        else
            return benchmark::ReportUnrecognizedArguments(argc, argv), 1;
    }
    std::string temp;
    if (dir == nullptr) {
        const char* t = getenv("TMPDIR");
        temp = std::string(t != nullptr && *t ? t : "/tmp") + "/seqfile-bench-XXXXXX";
        if (mkdtemp(&temp[0]) == nullptr) {
            perror(temp.c_str());
            return 1;
        }
        dir = temp.c_str();
    }
    scratch = dir;
    int64_t size = (int64_t)(megabytes * (1 << 20));
    addinput("256tracks", 256, false, size);
    addinput("256tracks/largedelta", 256, true, size);
    addinput("4096tracks", 4096, false, size);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\nratios of time per input byte, %.0f MB inputs:\n", megabytes);
    for (const auto& in : inputs) {
        double s = (double)in->size;
        for (const char* stage : {"read", "write", "split"}) {
            std::string what = std::string(stage) + " / rawcopy, " + in->name;
            ratio(reporter, what.c_str(), std::string(stage) + "/" + in->name, s,
                  "rawcopy/" + in->name, s);
        }
    }
    const Input& normal = *inputs[0];
    const Input& large = *inputs[1];
    ratio(reporter, "split largedelta / split normal, 256tracks", "split/" + large.name,
          (double)large.size, "split/" + normal.name, (double)normal.size);

    if (!temp.empty()) {
        std::string rm = "rm -rf '" + temp + "'";
        if (system(rm.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", temp.c_str());
    }
    return 0;
}
