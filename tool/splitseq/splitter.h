// The splitter's reader: each track of a format-2 input becomes a format-0 file.
#ifndef SPLITSEQ_SPLITTER_H
#define SPLITSEQ_SPLITTER_H

#include "tool/common/cli.h"

// The prefix of the output names, "out" unless -prefix gives one.
extern const char* outprefix;
// Set by -tempomap: a format-1 input is split too, with the conductor's tempo map copied
// into every track (TempoSplitter).
extern int tempomap;
// splitseq's usage text and its -prefix and -tempomap options.
extern const ToolCommand splitcommand;

// The writer of the track being split, from its trackstart() to its trackend(); else null.
extern SmfWriter* curwriter;
// The output name of the current track: outprefix, the track number from 1, ".mid".
extern char outname[256];
// Set when a write or the close of an output file failed; the tool then ends with 1.
extern int outputfailed;

// Completes and closes the file of curwriter, if one is open, and clears curwriter. Used
// at each track end, before a read error ends the program, and by main after run() for a
// track that reading left open. A failed write or close was reported by the writer; it
// sets outputfailed.
void closeoutput();

// Callbacks that are not overridden keep the reader's default and so are dropped: key
// signature, sequence number, SMPTE offset, channel prefix, port and the four reset
// messages. rpnlsb(), rpnmsb() and bendrange() keep their defaults too, which re-issue
// them through control() and dataentry(), so they come out as plain control changes.
class TrackSplitter : public SmfReader {
public:
    explicit TrackSplitter(const char* name);

    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
    int deltatime(uint32_t ticks) override;
    int metaevent(int type, int32_t length, const uint8_t* data) override;
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override;
    // The writer adds its own end-of-track event, with the delta that remained.
    int endoftrack() override;
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;
    int tempo(uint32_t msperbeat) override;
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
    // Completes the file of the interrupted track, then reports and ends the program.
    int error(const char* message) override;
    int progress(int percent) override;

protected:
    // Ends the program with status. The tool exits; a harness that must go on after a
    // stop overrides it and must not return into the reader.
    virtual void quit(int status);
};

// Runs splitter over its input, named inputname, completes the file of a track that
// reading left open, and returns the exit status: 1 when the input could not be opened,
// checkinput refused it, reading stopped early or an output file could not be written,
// else 0. Faults that the reader reports end the program from inside the splitter's error().
int runsplitter(TrackSplitter& splitter);

#endif
