// What the tools that read the merged stream of TrackMerger share, and editseq, which reads
// the tracks one after the other: for a damaged input the report, after the output is
// complete, of each fault and of what was kept, from the outcomes of the tracks; and the
// events that no merged output keeps (the input's ends, channel prefix, port).
#ifndef SEQTOOL_SALVAGE_H
#define SEQTOOL_SALVAGE_H

#include <cstdio>
#include <type_traits>

#include "tool/common/reader.h"

// For a tool's header(): 1 after the message on standard error when the input has no tracks
// or more than most, which the tool takes, else 0. takes ends the message of too many
// tracks, "This file has N tracks; TAKES at most MOST.": "editseq takes"; it may be null
// where most is 65535, which no header's count passes.
int refusetrackcount(int ntracks, int most, const char* takes);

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

// A tool's reader over TrackMerger that salvages a damaged input: a fault ends its track,
// the merge goes on with the other tracks, so that the output holds everything read, and
// the merger keeps each track's outcome. The tool completes its output, then calls
// conclude(), which reports the faults from those outcomes. A fault in the header comes
// before header(), so it leaves no output. Over another reader (Base) that goes on after a
// fault, the tool keeps the outcomes itself and gives them through trackoutcome().
template <bool DIRECT = SMFDIRECT, class Base = TrackMerger>
class SalvagingReader : public ToolReader<Base, DIRECT> {
    using Reader = ToolReader<Base, DIRECT>;

public:
    using Reader::Reader;

    // Nothing is said where a fault is met: the merger keeps it, and conclude() reports it
    // once the output is complete.
    int error(const char*) override { return 0; }

    // The tools start their own output tracks, so an input track's start is not forwarded.
    int trackstart(int track, uint32_t length, int channel) override {
        return Base::trackstart(track, length, channel);
    }

    // The input's ends are left out: the tools end each output track themselves, at the
    // latest time of any input track, with the delta that waited after its last event.
    int endoftrack() override { return 1; }
    // Left out, with a warning when the input used a channel prefix or named more than one
    // port: in a merged track a channel prefix would apply to the events of other tracks,
    // and on a track of one channel it would stand away from the events it was meant for; a
    // port event would name the port of one input track only.
    int channelprefix(int) override {
        leftout_.channelprefix(*this);
        return 1;
    }
    int port(int port) override {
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

    using Outcome = TrackMerger::TrackOutcome;
    // The outcome of track 1..ntracks_, or null when no track was looked for: the merger's.
    virtual const Outcome* trackoutcome(int track) const {
        if constexpr (std::is_base_of<TrackMerger, Base>::value)
            return this->getoutcome(track);
        else
            return nullptr;
    }

private:
    LeftOutEvents leftout_;

    // The faults in track order, then one line of what was kept: the tracks read to their
    // end, how far each damaged one was read, and those the merge never found (see the man
    // pages' DIAGNOSTICS). Without outcomes no track was looked for, and the fault, if any,
    // is the header's. 1 when there was any fault.
    int report() {
        if (trackoutcome(1) == nullptr) {
            if (this->getfault()[0] == 0)
                return 0;
            fprintf(stderr, "%s: %s\n", inputname, this->getfault());
            return 1;
        }
        const int count = this->ntracks_;
        int whole = 0, damaged = 0, missing = 0;
        for (int t = 1; t <= count; t++) {
            const Outcome* o = trackoutcome(t);
            if (o->text[0] != 0) {
                fprintf(stderr, "%s: %s in track %d at byte %ld\n", inputname, o->text, t,
                        (long)o->pos);
                damaged++;
            }
            if (o->state == TrackMerger::TRACKWHOLE)
                whole++;
            if (o->state == TrackMerger::TRACKMISSING && missing == 0)
                missing = t;
        }
        // Tracks missing without a fault are a reading stage that stopped, conclude()'s to
        // say.
        if (damaged == 0)
            return 0;
        fprintf(stderr, "%s: %d of %d tracks whole", inputname, whole, count);
        for (int t = 1; t <= count; t++) {
            const Outcome* o = trackoutcome(t);
            if (o->state == TrackMerger::TRACKFAULTED)
                fprintf(stderr, ", track %d read to tick %llu", t, (unsigned long long)o->tick);
        }
        // The tracks after the first one missing are missing too: none is looked for after it.
        if (missing == count)
            fprintf(stderr, ", track %d missing", count);
        else if (missing > 0)
            fprintf(stderr, ", tracks %d to %d missing", missing, count);
        fputs("\n", stderr);
        return 1;
    }
};

#endif
