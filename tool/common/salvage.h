// What the tools that read the merged stream of TrackMerger share: for a damaged input the
// faults kept as the merger reports them, the events cut short after a fault left out, and
// the report, after the output is complete, of each fault and of what was kept; and the
// events that no merged output keeps (the input's ends, channel prefix, port).
#ifndef SEQTOOL_SALVAGE_H
#define SEQTOOL_SALVAGE_H

#include <cstdio>
#include <vector>

#include "tool/common/reader.h"

// The channel prefix and port events that a tool leaves out of its tracks, each kind warned
// about once through the reader's warning(): the first channel prefix, and a port other
// than the first one named. Port events that all name one port are left out silently.
class LeftOutEvents {
public:
    void channelprefix(SmfReader& reader);
    void port(SmfReader& reader, int port);

private:
    int16_t firstport_ = -1;  // the first port named, -1 none
    uint8_t portwarned_ = 0;
    uint8_t prefixwarned_ = 0;
};

// A tool's reader over TrackMerger that salvages a damaged input: a fault is kept, with its
// track, position and time, and the merge goes on with the other tracks, so that the output
// holds everything read. The tool completes its output, then calls conclude(). A fault in
// the header comes before header(), so it leaves no output.
template <bool DIRECT = SMFDIRECT>
class SalvagingReader : public ToolReader<TrackMerger, DIRECT> {
    using Reader = ToolReader<TrackMerger, DIRECT>;

public:
    using Reader::Reader;

    // Keeps the first fault of its track, or of the header for track 0, for report().
    int error(const char* message) override {
        // curtrack_ is 0 in the header and names a track of the header's count after it.
        int track = this->curtrack_;
        // An entry per track from the first fault on: an input read without one takes none.
        if (faults_.size() <= (size_t)track)
            faults_.resize((size_t)(track > this->ntracks_ ? track : this->ntracks_) + 1);
        // The first report names the fault; a later one in the same track is the same fault
        // met again or one that follows from it (the end of the input read by two stages, a
        // chunk missing after it), but it comes where the track was read to.
        Fault& f = faults_[track];
        if (!f.set) {
            snprintf(f.text, sizeof f.text, "%s", message);
            f.pos = this->geteventpos();
            f.set = 1;
        }
        f.tick = this->ticks_;
        if (track > 0 && track <= announced_)
            f.ended = 1;
        return 0;
    }

    // The tools start their own output tracks, so an input track's start is not forwarded.
    int trackstart(int track, uint32_t length, int channel) override {
        announced_ = track;
        return TrackMerger::trackstart(track, length, channel);
    }

    // A meta event cut short by the end of the input is still delivered after its fault,
    // with zero values or no data; it was not read, so these leave it out. No other event
    // comes after a fault of its track.
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        return pastfault() ? 1 : Reader::metaevent(type, length, data);
    }
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override {
        return pastfault() ? 1 : Reader::textevent(type, length, name, data);
    }
    int seqnumber(int number) override { return pastfault() ? 1 : Reader::seqnumber(number); }
    int tempo(uint32_t msperbeat) override { return pastfault() ? 1 : Reader::tempo(msperbeat); }

    // The input's ends are left out: the tools end each output track themselves, at the
    // latest time of any input track, with the delta that waited after its last event.
    int endoftrack() override { return 1; }
    // Left out, with a warning when the input used a channel prefix or named more than one
    // port: in a merged track a channel prefix would apply to the events of other tracks,
    // and on a track of one channel it would stand away from the events it was meant for; a
    // port event would name the port of one input track only. After a fault of their track,
    // silently.
    int channelprefix(int) override {
        if (!pastfault())
            leftout_.channelprefix(*this);
        return 1;
    }
    int port(int port) override {
        if (!pastfault())
            leftout_.port(*this, port);
        return 1;
    }
    // The merger's percentages below 100 are shown as they come; 100 is left to
    // conclude(), which shows it once the output is complete.
    int progress(int percent) override {
        if (percent < 100)
            showprogress(percent);
        return 1;
    }

protected:
    // 1 while the current event belongs to a track that has met its fault: a tool's own
    // overrides of the events above leave it out too.
    int pastfault() const {
        return this->curtrack_ >= 1 && (size_t)this->curtrack_ < faults_.size() &&
               faults_[this->curtrack_].ended;
    }

    // The exit status once the output is complete, from ok, the result of run(), output,
    // whether header() had created the output, and written, whether the output was
    // completed and closed without a failure. Each fault and what was kept are reported on
    // standard error (report()); a run that failed without a fault, with an output, is a
    // reading stage that stopped without a report, a failure all the same. header() has
    // given the message of a refusal; without an output, nothing more is said.
    int conclude(int ok, bool output, int written) {
        int status = written ? 0 : 1;
        if (report())
            status = 1;
        else if (!ok && output)
            this->showstopped();
        if (!ok)
            status = 1;
        if (status == 0)
            showprogress(100);
        return status;
    }

private:
    // The first fault reported in a track, or in the header for track 0.
    struct Fault {
        char text[64];
        int32_t pos;    // geteventpos() then
        uint64_t tick;  // the merged time at the last report: the track was read up to it
        uint8_t set;
        uint8_t ended;  // met after the track's trackstart(): no more of it is read
    };
    // Indexed by track, 0 the header; empty until the first fault, then one per track.
    std::vector<Fault> faults_;
    int announced_ = 0;  // the last track that had its trackstart()
    LeftOutEvents leftout_;

    // The faults in track order, then one line of what was kept: the tracks read to their
    // end, how far each damaged one was read, and those the merge never found (see the man
    // pages' DIAGNOSTICS). 1 when there was any fault.
    int report() {
        if (faults_.empty())
            return 0;
        if (faults_[0].set) {
            fprintf(stderr, "%s: %s\n", inputname, faults_[0].text);
            return 1;
        }
        // Every track has its entry, since a track's fault comes after header() set the count.
        const int count = this->ntracks_;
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
        // Tracks missing without a fault are a reading stage that stopped, conclude()'s to
        // say.
        if (damaged == 0)
            return 0;
        fprintf(stderr, "%s: %d of %d tracks whole", inputname, whole, count);
        for (int t = 1; t <= announced_ && t <= count; t++) {
            if (faults_[t].set)
                fprintf(stderr, ", track %d read to tick %llu", t,
                        (unsigned long long)faults_[t].tick);
        }
        if (announced_ + 1 == count)
            fprintf(stderr, ", track %d missing", count);
        else if (announced_ < count)
            fprintf(stderr, ", tracks %d to %d missing", announced_ + 1, count);
        fputs("\n", stderr);
        return 1;
    }
};

#endif
