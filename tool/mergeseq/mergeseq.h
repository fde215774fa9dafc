// The merger's reader: the tracks of a format-1 input become the one track of a format-0
// file, in the merged order of TrackMerger.
#ifndef MERGESEQ_MERGESEQ_H
#define MERGESEQ_MERGESEQ_H

#include "tool/common/cli.h"

// The name of the merged file, "out.mid" unless -o gives one.
extern const char* outputname;
// mergeseq's usage text and its -o option.
extern const ToolCommand mergecommand;

// Every event is forwarded to the one output, the destination, with the time at which the
// merger delivers it; the overrides below are what it drops or redirects.
class ToolMerger : public ToolReader<TrackMerger> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given: the
    // same way of opening as splitseq's.
    explicit ToolMerger(const char* name, FILE* f = nullptr);
    ~ToolMerger() override;

    // Checks the input as every tool does (checkinput), merges it into outputname, which
    // header() creates, and completes it. Returns the exit status: 1 when the input could
    // not be opened, checkinput or header() refused it, the output could not be created or
    // written, reading stopped early or the input was damaged, else 0. A damaged input is
    // merged as far as it can be read, the output completed, and then each fault and what
    // was kept reported on standard error (see report()).
    int merge();

    // A fault in the input: kept, with its track, position and time, for report(); the
    // merger goes on with the other tracks. A fault in the header leaves no output.
    int error(const char* message) override;

    // Refuses, with its message and before any output exists, an input of format 2 or with
    // a track count the merger refuses; creates the output for any other, with a header of
    // its own, format 0 with one track, and starts its one track: the input's own header is
    // not the output's.
    int header(int format, int ntracks, int division) override;
    // The one output track was started by header(), so a track's start and end are not
    // forwarded.
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
    // The tracks' own ends are left out: the writer ends the one track at the latest time
    // of any track, with the delta that remained after the last event written.
    int endoftrack() override;
    // Channel prefix and port events would apply to the events of other tracks in one
    // merged track, so they are left out, with a warning when the input used a channel
    // prefix or named more than one port.
    int channelprefix(int channel) override;
    int port(int port) override;
    // The merger's percentages below 100 are shown as they come; 100 is left to merge(),
    // which shows it once the output is complete.
    int progress(int percent) override;
    // A meta event cut short by the end of the input is still delivered after its fault,
    // with zero values or no data; it was not read, so these leave it out, as
    // channelprefix() and port() do. No other event comes after a fault of its track.
    int metaevent(int type, int32_t length, const uint8_t* data) override;
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override;
    int seqnumber(int number) override;
    int tempo(uint32_t msperbeat) override;

private:
    // The first fault reported in a track, or in the header for track 0.
    struct Fault {
        char text[64];
        int32_t pos;    // geteventpos() then
        uint32_t tick;  // the merged time at the last report: the track was read up to it
        uint8_t set;
        uint8_t ended;  // met after the track's trackstart(): no more of it is read
    };
    Fault faults_[MAXTRACKS + 1];
    int16_t announced_;  // the last track that had its trackstart()
    LeftOutEvents leftout_;
    // 1 while the current event belongs to a track that has met its fault.
    int cutoff() const;
    // On standard error, after the output is complete, each fault recorded, then for a
    // damaged track what was kept (see the man page's DIAGNOSTICS); 1 when there was any.
    int report();
};

// Runs mergeseq on inputname, read from in unless in is null, into output, for runtool():
// opens the input, refuses what it cannot read or merge with its message, and merges.
// Returns the exit status.
int runmerger(FILE* in, const char* output);

#endif
