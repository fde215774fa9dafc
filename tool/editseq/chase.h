// What a track has set before the cut, kept to be given again at the start of the output,
// and the notes sounding across the edges of the range. Both are fixed arrays: memory is the
// same for any input.
#ifndef EDITSEQ_CHASE_H
#define EDITSEQ_CHASE_H

#include <cstdint>

#include "seqfile/seqfile"

using namespace seqfile;

// The state that one track's events set before -from, on the output's channels: the last
// reset message, tempo, time and key signature and port; per channel the bank and program,
// every controller's last value, the bend range (registered parameter 0/0), the parameter
// selected last, the pitch bend and the channel pressure. Values are kept as the reader
// gives them, data bytes of 0x80 or more too.
class ChaseState {
public:
    enum : uint8_t { NORESET, GMRESET, GSRESET, GSEXIT, XGRESET };

    // Nothing set: at each track's start.
    void clear();

    // A reset message sets every channel back to its defaults, so what came before it on
    // the channels is forgotten; the reset itself is given again first.
    void reset(uint8_t kind);
    void tempo(uint32_t msperbeat) {
        tempo_ = msperbeat;
        hastempo_ = 1;
    }
    void timesig(int numerator, int denom, int clocks, int thirtyseconds);
    void keysig(int sharps, int minor);
    void port(int port) { port_ = (int16_t)port; }
    // controller 0..127. The parameter controllers are kept as a selection and the bend
    // range, not as values: a data entry means nothing without the parameter it sets. A
    // reset of all controllers (121) forgets the values it resets; all sound off (120) and
    // all notes off (123) end notes, which NoteTable does, and are not kept.
    void control(int channel, int controller, int value);
    void program(int channel, int program) { channels_[channel].program = (int16_t)program; }
    void pitchbend(int channel, int value) { channels_[channel].bend = value; }
    void chanpressure(int channel, int pressure) {
        channels_[channel].pressure = (int16_t)pressure;
    }

    // Whether a tempo was kept, and which.
    bool hastempo() const { return hastempo_ != 0; }
    uint32_t gettempo() const { return tempo_; }

    // Writes the state to out at its current time: the reset, tempo (the caller's, which
    // -speed and -tempo change: -1 for none), the time and key signatures and the port, then
    // each channel in order.
    void write(SmfWriter& out, int64_t tempo) const;

private:
    struct Channel {
        int16_t control[128];  // -1: not set, as in the others
        int16_t program;
        int16_t pressure;
        int32_t bend;
        // The registered (101, 100) and non-registered (99, 98) parameter numbers last set,
        // and which of the two was selected last: 0 none, 1 registered, 2 non-registered.
        int16_t param[4];
        uint8_t selected;
        int16_t bendrange[2];  // semitones (data entry 6) and cents (38) of parameter 0/0
    };
    Channel channels_[16];
    uint32_t tempo_;
    uint8_t hastempo_;
    uint8_t reset_;
    int32_t timesig_[4];  // numerator -1: none; the denominator is the power itself, up to 32768
    int16_t keysig_[2];   // sharps -128: none
    int16_t port_;        // -1: none

    void clearchannel(int channel);
    void writechannel(SmfWriter& out, int channel) const;
};

// The notes sounding on each output channel and pitch: how many note-ons have had no
// note-off yet, the velocity of the last, and how many of them sounded at -from and have not
// ended at it. A note-on of a pitch that sounds already counts as one more, and each
// note-off ends one; the notes that still sound once the events at -from are written are
// struck again, each of them, so that the note-offs after the cut end them as they would
// have in the input.
class NoteTable {
public:
    void clear();
    void on(int channel, int note, int velocity);
    // Ends one note of the pitch: false when none sounds.
    bool off(int channel, int note);
    // Ends every note of the channel.
    void alloff(int channel);
    // At -from: the notes sounding become the notes to strike again, and none sounds.
    void pend();
    // A note-off at -from itself ends a note before it is struck again: true when one was
    // waiting, which is then one fewer.
    bool unpend(int channel, int note);
    bool pending() const { return pending_ != 0; }
    // Writes a note-on for every note waiting to be struck again, with its pitch's last
    // velocity, at out's current time; they sound from then on.
    void strike(SmfWriter& out);
    // Writes a note-off for every note sounding, at out's current time.
    void end(SmfWriter& out);

private:
    uint16_t open_[16][128];
    uint16_t waiting_[16][128];
    uint8_t velocity_[16][128];
    uint32_t pending_;  // how many pitches have notes waiting in waiting_
};

#endif
