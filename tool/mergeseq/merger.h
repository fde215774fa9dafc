// The merger's reader: the tracks of a format-1 input become the one track of a format-0
// file, in the merged order of TrackMerger.
#ifndef MERGESEQ_MERGER_H
#define MERGESEQ_MERGER_H

#include "tool/common/cli.h"

// The name of the merged file, "out.mid" unless -o gives one.
extern const char* outputname;
// mergeseq's usage text and its -o option.
extern const ToolCommand mergecommand;

// Every event that SmfCopier copies is forwarded the same way to one writer, with the time
// at which the merger delivers it. Left out: the tracks' own end-of-track events (the
// writer ends the one track at the latest time), and channel prefix and port events,
// which in one merged track would apply to the events of other tracks; a warning says so
// when the input used a channel prefix or named more than one port.
class ToolMerger : public TrackMerger {
public:
    // f is the input, already opened; the merger does not close it.
    ToolMerger(const char* name, FILE* f);
    ~ToolMerger() override;

    // Merges into outputname, which header() creates, and completes it. Returns the exit
    // status: 1 when the input was refused, the output could not be created or written or
    // reading stopped early, else 0. Faults that the reader reports end the program from
    // inside error().
    int merge();

    // Refuses, with its message and before any output exists, an input of format 2 or with
    // a track count the merger refuses; creates the output for any other.
    int header(int format, int ntracks, int division) override;
    int deltatime(uint32_t ticks) override;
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
    // Completes the output with what was merged, then reports and ends the program.
    int error(const char* message) override;
    // The merger's percentages below 100 are shown as they come; 100 is left to merge(),
    // which shows it once the output is complete.
    int progress(int percent) override;

protected:
    // Ends the program with status. The tool exits; a harness that must go on after a
    // stop overrides it and must not return into the reader.
    virtual void quit(int status);

private:
    // Completes and closes the output, if one is open; 0 when a write or the close failed.
    int closeoutput();

    SmfWriter* writer_;
    int16_t firstport_;  // the first port named, -1 none
    uint8_t portwarned_;
    uint8_t prefixwarned_;
};

// Runs mergeseq on inputname after the command line: opens the input, refuses what it
// cannot read or merge with its message, and merges. Returns the exit status.
int runmerger();

#endif
