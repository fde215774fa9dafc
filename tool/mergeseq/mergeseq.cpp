#include "tool/mergeseq/mergeseq.h"

#include <cstdio>
#include <cstdlib>

const char* outputname = "out.mid";
static const char* outputdir = nullptr;
const ToolCommand mergecommand = {
    "mergeseq",
    "mergeseq merges the tracks of a midi1 sequence into one midi0 sequence\n"
    "usage: mergeseq [-q] [-o out.mid] midi1fmt.mid\n"
    "-q\tbe quiet\n"
    "-o out.mid\twrites the merged sequence to out.mid\n"
    "-d DIR\twrites each merged sequence to DIR under its input's name\n",
    "-o",
    &outputname,
    nullptr,
    nullptr,
    &outputdir};

ToolMerger::ToolMerger(const char* name, FILE* f)
    : ToolReader<TrackMerger>(name, f, 0), faults_(), announced_(0) {}

ToolMerger::~ToolMerger() {}

int ToolMerger::merge() {
    if (!inputok())
        return 1;
    int status = 0;
    int ok = run();
    bool output = getdest() != nullptr;
    // The writer ends the one track with the delta that remained after the last event
    // written, so the track lasts until the latest time of any input track; after a fault
    // too, so that the output is complete before the fault is reported.
    if (!closeoutput())
        status = 1;
    // header() has given the message of a refusal; without an output, nothing more is
    // said. With one, a run that failed without a fault is a reading stage that stopped
    // without a report, a failure all the same.
    if (report())
        status = 1;
    else if (!ok && output)
        showreadstopped(*this);
    if (!ok)
        status = 1;
    if (status == 0)
        showprogress(100);
    return status;
}

int ToolMerger::error(const char* message) {
    // curtrack_ is 0 in the header and at most MAXTRACKS once header() accepted the count.
    int track = curtrack_ <= MAXTRACKS ? curtrack_ : 0;
    // The first report names the fault; a later one in the same track is the same fault
    // met again or one that follows from it (the end of the input read by two stages, a
    // chunk missing after it), but it comes where the track was read to.
    Fault& f = faults_[track];
    if (!f.set) {
        snprintf(f.text, sizeof f.text, "%s", message);
        f.pos = geteventpos();
        f.set = 1;
    }
    f.tick = ticks_;
    if (track > 0 && track <= announced_)
        f.ended = 1;
    return 0;
}

int ToolMerger::cutoff() const {
    return curtrack_ >= 1 && curtrack_ <= MAXTRACKS && faults_[curtrack_].ended;
}

// The faults in track order, then one line of what was kept: the tracks read to their
// end, how far each damaged one was read, and those the merge never found.
int ToolMerger::report() {
    if (faults_[0].set) {
        fprintf(stderr, "%s: %s\n", inputname, faults_[0].text);
        return 1;
    }
    const int count = ntracks_ <= MAXTRACKS ? ntracks_ : 0;
    int whole = 0, damaged = 0;
    for (int t = 1; t <= count; t++) {
        if (faults_[t].set) {
            fprintf(stderr, "%s: %s in track %d at byte %ld\n", inputname, faults_[t].text, t,
                    (long)faults_[t].pos);
            damaged++;
        } else if (t <= announced_) {
            whole++;
        }
    }
    // Tracks missing without a fault are a reading stage that stopped, merge()'s to say.
    if (damaged == 0)
        return 0;
    fprintf(stderr, "%s: %d of %d tracks whole", inputname, whole, count);
    for (int t = 1; t <= announced_ && t <= count; t++) {
        if (faults_[t].set)
            fprintf(stderr, ", track %d read to tick %lu", t, (unsigned long)faults_[t].tick);
    }
    if (announced_ + 1 == count)
        fprintf(stderr, ", track %d missing", count);
    else if (announced_ < count)
        fprintf(stderr, ", tracks %d to %d missing", announced_ + 1, count);
    fputs("\n", stderr);
    return 1;
}

int ToolMerger::header(int format, int ntracks, int division) {
    if (refusemerged(format, ntracks, "mergeseq merges"))
        return 0;
    SmfWriter* out = createoutput(getfile(), outputname);
    if (out == nullptr)
        return 0;
    setdest(out);
    out->header(0, 1, division);
    out->trackstart();
    return 1;
}

int ToolMerger::trackstart(int track, uint32_t length, int channel) {
    announced_ = (int16_t)track;
    return TrackMerger::trackstart(track, length, channel);
}

int ToolMerger::trackend(int track) { return TrackMerger::trackend(track); }

int ToolMerger::endoftrack() { return 1; }

int ToolMerger::channelprefix(int) {
    if (!cutoff())
        leftout_.channelprefix(*this);
    return 1;
}

int ToolMerger::port(int port) {
    if (!cutoff())
        leftout_.port(*this, port);
    return 1;
}

int ToolMerger::metaevent(int type, int32_t length, const uint8_t* data) {
    return cutoff() ? 1 : ToolReader<TrackMerger>::metaevent(type, length, data);
}

int ToolMerger::textevent(int type, int32_t length, const char* name, const uint8_t* data) {
    return cutoff() ? 1 : ToolReader<TrackMerger>::textevent(type, length, name, data);
}

int ToolMerger::seqnumber(int number) {
    return cutoff() ? 1 : ToolReader<TrackMerger>::seqnumber(number);
}

int ToolMerger::tempo(uint32_t msperbeat) {
    return cutoff() ? 1 : ToolReader<TrackMerger>::tempo(msperbeat);
}

int ToolMerger::progress(int percent) {
    if (percent < 100)
        showprogress(percent);
    return 1;
}

int runmerger(FILE* in, const char* output) {
    outputname = output;
    ToolMerger merger(inputname, in);
    return merger.merge();
}
