// The channel sorter's reader: a format-0 input (or the merged tracks of a format-1 one)
// becomes a format-1 file with a conductor track and one track per channel.
#ifndef CHANSEQ_CHANSEQ_H
#define CHANSEQ_CHANSEQ_H

#include "tool/common/merging.h"

// chanseq's command line for runtool(): its usage text, -o and -d.
extern const ToolCommand chancommand;

// One channel's track while the input is read: written by the writer's rules (running
// status, the bend-range sequence) into a temporary file from tmpfile(), which goes when the
// track is closed or the process ends, on any path. The file is a whole format-0 file of its
// own, so that the writer keeps its usual frame; what the output takes is the stretch from
// the track's name to its last event, and the delta that waits after it.
class ChannelTrack : public LabelledWriter {
public:
    // Starts the file with "Channel N" as the track's name, N = channel + 1, at time 0.
    // getf() is null when no temporary file could be made.
    ChannelTrack(int channel, int division);
    ~ChannelTrack() override;

    // Whether a channel message was written after the name.
    int used() const { return filesize_ > named_; }
    // The ticks since the last event written, which the output's end-of-track carries.
    uint64_t getpending() const { return pendingdelta_; }
    // deltatime() without its call and its warning of a large pause: the track is open from
    // construction on, so its pending delta is a count of ticks, never the writer's mark of
    // no open track.
    void addticks(uint32_t ticks) { pendingdelta_ += ticks; }
    // Starts a track in out and appends the track's name and events to it: 1. When writing
    // them had failed already or the file cannot be read back from its start, -1 after a
    // message and nothing is started in out; when a read fails partway, 0 after a message,
    // the track started and holding what was read.
    int copyto(SmfWriter& out);

private:
    int32_t start_;  // where the track's name begins, just after the chunk's length
    int32_t named_;  // where the name ends
    uint8_t streambuf_[64 * WINDOWSIZE];
};

// The output is written in one pass over the input without holding events in memory: the
// conductor track goes straight to the output, the destination, since it comes first, and
// each channel's messages go through the forwarder's channel routes to a track of its own
// in a temporary file (ChannelTrack), as the tracks must stand one after the other. At the
// end the tracks that were used are copied after the conductor track in channel order. A
// pass per track instead would read the input seventeen times; the temporary files take as
// much disk as the channel tracks and are read back once.
//
// Every delta reaches every track, so each event keeps its absolute time and each track
// ends at the time of the input's last event. The overrides below are what the sorter
// drops or redirects.
class ChannelSorter : public MergingTool<!SMFDIRECT> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given, as the
    // other tools do. outname is kept, not copied.
    ChannelSorter(const char* name, const char* outname, FILE* f = nullptr);
    ~ChannelSorter() override;

    // Refuses, with its message and before any file exists, an input of format 2 or with a
    // track count the merger refuses; for any other makes the sixteen channel tracks, then
    // creates the output with a header of its own, format 1, and starts the conductor track.
    // The channel tracks are started by their own writers.
    int header(int format, int ntracks, int division) override;
    // The conductor's writer gets the delta, and with it the warning of a large pause, once;
    // each channel track adds it to its pending delta inline, and a delta of 0 goes nowhere.
    // The forwarder's call of the writer's deltatime() for each of the seventeen writers took
    // 42% of a run, and more than doubled its time against mergeseq's.
    int deltatime(uint32_t ticks) override;
    // A channel message delivered raw, which only a subclass's flags bring, goes to its
    // channel's track: the forwarder would send it to the destination, the conductor.
    int rawevent(int status, int32_t length, const uint8_t* data) override;

protected:
    // Ends the conductor track and appends the channel tracks that were used, in channel
    // order, to the output, then releases every channel track; 0 when any of it failed.
    // The output stays open. After a fault too, the channel tracks read so far follow the
    // conductor.
    int endtracks() override;

private:
    void releasetracks();

    ChannelTrack* tracks_[16];
};

#endif
