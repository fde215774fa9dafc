// The channel sorter's reader: a format-0 input (or the merged tracks of a format-1 one)
// becomes a format-1 file with a conductor track and one track per channel.
#ifndef CHANSEQ_CHANSEQ_H
#define CHANSEQ_CHANSEQ_H

#include "tool/common/cli.h"

// chanseq's usage text; main pairs it with the -o option.
extern const char* const CHANUSAGE;

// One channel's track while the input is read: written by the writer's rules (running
// status, the bend-range sequence) into a temporary file from tmpfile(), which goes when the
// track is closed or the process ends, on any path. The file is a whole format-0 file of its
// own, so that the writer keeps its usual frame; what the output takes is the stretch from
// the track's name to its last event, without an end-of-track.
class ChannelTrack : public SmfWriter {
public:
    // Starts the file with "Channel N" as the track's name, N = channel + 1, at time 0.
    // getf() is null when no temporary file could be made.
    ChannelTrack(int channel, int division);
    ~ChannelTrack() override;

    // Appends the track's events to out, which has just started the track. 0 after a
    // message when they could not all be read back, or writing them had failed already.
    int copyto(SmfWriter& out);

private:
    int32_t start_;  // where the track's name begins, just after the chunk's length
    uint8_t streambuf_[64 * WINDOWSIZE];
};

// The output is written in one pass over the input without holding events in memory: the
// conductor track goes straight to the output, since it comes first, and each channel's
// track goes to a temporary file of its own (ChannelTrack), as the tracks must stand one
// after the other. At the end the channel tracks are copied after the conductor track in
// channel order. A pass per track instead would read the input seventeen times; the
// temporary files take as much disk as the channel tracks and are read back once.
//
// Every deltatime() goes to the output's writer, so the conductor's events keep their times
// as the copier keeps those around dropped events. A channel message goes to its channel's
// track with the ticks since that track's last event. The input's end-of-track events are
// left out: every track ends at the time of the input's last event. Channel prefix and port
// events are left out with mergeseq's warnings: in a track of one channel a prefix would
// be moved away from the events it was meant for, and a port event would stand on one
// track only.
class ChannelSorter : public TrackMerger {
public:
    // f is the input, already opened and its header checked; the sorter does not close it.
    // outname is kept, not copied.
    ChannelSorter(const char* name, FILE* f, const char* outname);
    ~ChannelSorter() override;

    // Creates the output, reads the input into it and completes it. Returns the exit status:
    // 1 when the output could not be created or written, a temporary file failed or reading
    // stopped early, else 0. Faults that the reader reports end the program from inside
    // error().
    int sort();

    int deltatime(uint32_t ticks) override;
    // A channel message that reaches here raw goes to its channel's track; the tool sets no
    // raw flag, so only a subclass's flags bring one.
    int rawevent(int status, int32_t length, const uint8_t* data) override;
    int metaevent(int type, int32_t length, const uint8_t* data) override;
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override;
    int endoftrack() override;
    int channelprefix(int channel) override;
    int port(int port) override;
    int seqnumber(int number) override;
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override;
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;
    int tempo(uint32_t msperbeat) override;
    int keysig(int sharps, int minor) override;
    int program(int channel, int program) override;
    int control(int channel, int controller, int value) override;
    int bankselect(int channel, int value) override;
    int modulation(int channel, int value) override;
    int breath(int channel, int value) override;
    int foot(int channel, int value) override;
    int portamentotime(int channel, int value) override;
    int dataentry(int channel, int value) override;
    int volume(int channel, int value) override;
    int pan(int channel, int value) override;
    int expression(int channel, int value) override;
    int banklsb(int channel, int value) override;
    int sustain(int channel, int value) override;
    int reverb(int channel, int value) override;
    int chorus(int channel, int value) override;
    int dataincrement(int channel, int value) override;
    int datadecrement(int channel, int value) override;
    int noteon(int channel, int note, int velocity) override;
    int noteoff(int channel, int note, int velocity) override;
    int pitchbend(int channel, int value) override;
    int keypressure(int channel, int note, int pressure) override;
    int chanpressure(int channel, int pressure) override;
    int songposition(int position) override;
    int songselect(int song) override;
    int tunerequest() override;
    int timingclock() override;
    int songstart() override;
    int songcontinue() override;
    int songstop() override;
    int activesensing() override;
    int sysex(int32_t length, const uint8_t* data) override;
    int xgreset() override;
    int gmreset() override;
    int gsreset() override;
    int gsexit() override;
    // Completes the output with what was read, then reports and ends the program.
    int error(const char* message) override;
    // Shows the reader's percentage below 100; 100 is left to sort(), once on success.
    int progress(int percent) override;

protected:
    // Ends the program with status. The tool exits; a harness that must go on after a
    // stop overrides it and must not return into the reader.
    virtual void quit(int status);

private:
    // The track of channel (0..15), created at its first event and given the ticks since
    // its last event; null when its temporary file could not be made.
    SmfWriter* track(int channel);
    // Ends the conductor track, appends the channel tracks in channel order and closes
    // the output, if one is open; 0 when any of it failed.
    int finish();
    template <auto op, typename... Args>
    int tochannel(int channel, Args... args);

    const char* outname_;
    SmfWriter* out_;
    ChannelTrack* tracks_[16];
    // The input's time as the sum of its deltas, and the time of each channel's last
    // event: 64 bits, so that a difference never wraps.
    uint64_t now_;
    uint64_t last_[16];
    int16_t shown_;      // the percentage shown last, -1 none
    int16_t firstport_;  // the first port named, -1 none
    uint8_t portwarned_;
    uint8_t prefixwarned_;
    uint8_t tempfailed_;  // a temporary file could not be made
};

// Checks the opened input named inputname as the other tools check theirs (checkinput),
// then reads its header and refuses, with the message, what chanseq does not take: a fault
// in the header, format 2, no tracks or more than TrackMerger handles. Returns 1 after the
// message when it refuses, else 0.
int checkchanheader(FILE* in);

// Runs chanseq on inputname after the command line: opens the input, refuses what it cannot
// read or sort with its message, and writes outname. Returns the exit status.
int runchanseq(const char* outname);

#endif
