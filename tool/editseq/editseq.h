// The editor's reader: each track of the input that is kept becomes a track of the output,
// of the same format and division, cut to the range of -from and -to with the state at the
// cut given again at its start, its channels selected and moved, its notes transposed and
// their velocities changed, its tempo changed.
#ifndef EDITSEQ_EDITSEQ_H
#define EDITSEQ_EDITSEQ_H

#include <cstdint>
#include <cstdio>
#include <memory>

#include "tool/common/salvage.h"
#include "tool/common/timemap.h"
#include "tool/editseq/chase.h"
#include "tool/editseq/options.h"
#include "tool/editseq/timing.h"

// editseq's command line for runtool(): its usage text, -o, -d and its own options, whose
// texts go to editargs and whose values, once checked, to editoptions.
extern const ToolCommand editcommand;
extern EditArgs editargs;
extern EditOptions editoptions;

// Reads the input's tracks one after the other, as SmfReader does, and writes each kept one
// as it reads it: every event at its new time with the writer's settime(), so that whatever
// is left out between keeps nothing else from its time. A track that is not kept is passed
// over by its chunk's length, unread. Where the times need the tempo map (bars and beats,
// seconds, -tempo), the map of the whole input is gathered first, before the output exists.
//
// The range: events before -from set the state (ChaseState, NoteTable) and are not written;
// the first event at or after it writes that state at time 0, and the first after it strikes
// again the notes that sound at -from and did not end there; from -to on nothing is written,
// and the notes still sounding end at -to. Every track ends at the time of its last event or
// at -to, whichever comes first, and at the output's time of -from when it ends before it.
// A -from in seconds whose tick comes after the second puts -from at 1 in the output, with
// a first tick as long as that lateness (see Range), or with -tempo as late as it is: the
// notes are then struck at 0, before the events of -from.
//
// A damaged input is salvaged as the merging tools salvage theirs: a track ends at its fault
// with what was read, and the next track is read from its chunk's end when the chunk lies
// inside the input; the output is completed, then the faults reported (conclude()).
//
// Memory: the fixed tables of the state and the notes, the tempo map's (see TimeMap), and an
// outcome of sizeof(Outcome) bytes per track of the input, taken once its count is read.
class Editor : public SalvagingReader<SMFDIRECT, SmfReader> {
public:
    // Opens name itself unless f, a stream the caller opened and closes, is given, as the
    // other tools do. outname is kept, not copied.
    Editor(const char* name, const char* outname, FILE* f = nullptr);
    ~Editor() override;

    // Checks the input as every tool does (inputok()), reads it into outname and completes the
    // output. Returns the exit status: 1 when the input could not be opened or was refused
    // (its header, its track count, an option it cannot take), the output could not be
    // created or written, reading stopped early or the input was damaged, else 0.
    int convert();

    // The header, the tracks from the first, each as its own reader would read it, and on
    // after a fault where the next track can be found; 1 when all of it was read.
    int run() override;
    // Refuses, with its message and before any output exists, a track count of 0, an input
    // whose tracks' outcomes find no memory, and the options that the input cannot take; then
    // gathers the tempo map where the times need it, works out the range of each track, and
    // creates the output with the input's format and division.
    int header(int format, int ntracks, int division) override;
    // Starts the output's track for a kept track: its range, and with -tempo its one tempo.
    int trackstart(int track, uint32_t length, int channel) override;
    // The output's track is ended by run(), also for a track that ends at a fault.
    int trackend(int track) override;
    // Events are placed by their time, not by deltas.
    int deltatime(uint32_t ticks) override;
    // A fault is kept as the first of its track, with the place and the track's time, for
    // the report once the output is complete; the reading of that track ends there.
    int error(const char* message) override;

    int rawevent(int status, int32_t length, const uint8_t* data) override {
        return other<&SmfWriter::rawevent>(DROPSYSEX, status, length, data);
    }
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        return other<&SmfWriter::metaevent>(DROPMETA, type, length, data);
    }
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override;
    int channelprefix(int channel) override;
    int port(int port) override;
    int seqnumber(int number) override;
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override {
        return other<&SmfWriter::smpteoffset>(DROPMETA, hours, minutes, seconds, frames, fractions);
    }
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;
    int tempo(uint32_t msperbeat) override;
    int keysig(int sharps, int minor) override;
    // The channel messages, inline, so that a bound run holds them. Once the start of the
    // range is written in a track that is not cut, without -tempo (plain_), each is written
    // at once at the reader's time; the others take the timed path, which places them by the
    // range and keeps the state of the cut.
    [[gnu::always_inline]] int program(int channel, int program) override {
        if (!keeps(channel, DROPPROGRAM))
            return 1;
        if (!plain_)
            return timedprogram(channel, program);
        placed()->program(editoptions.map[channel], program);
        return 1;
    }
    // Every control change comes here (NOCONTROLSPLIT).
    [[gnu::always_inline]] int control(int channel, int controller, int value) override {
        if (!keeps(channel, DROPCONTROL))
            return 1;
        if (!plain_)
            return timedcontrol(channel, controller, value);
        placed()->control(editoptions.map[channel], controller, value);
        return 1;
    }
    [[gnu::always_inline]] int noteon(int channel, int note, int velocity) override {
        if (!keeps(channel, DROPNOTE))
            return 1;
        int n = pitch(channel, note);
        if (!plain_ || n < 0)
            return timednoteon(channel, n, velocity);
        placed()->noteon(editoptions.map[channel], n, this->velocity(velocity));
        return 1;
    }
    [[gnu::always_inline]] int noteoff(int channel, int note, int velocity) override {
        if (!keeps(channel, DROPNOTE))
            return 1;
        int n = pitch(channel, note);
        if (n < 0)
            return 1;
        if (!plain_)
            return timednoteoff(channel, n, velocity);
        placed()->noteoff(editoptions.map[channel], n, velocity);
        return 1;
    }
    [[gnu::always_inline]] int pitchbend(int channel, int value) override {
        if (!keeps(channel, DROPBEND))
            return 1;
        if (!plain_)
            return timedpitchbend(channel, value);
        placed()->pitchbend(editoptions.map[channel], value);
        return 1;
    }
    [[gnu::always_inline]] int keypressure(int channel, int note, int pressure) override {
        if (!keeps(channel, DROPPRESSURE))
            return 1;
        int n = pitch(channel, note);
        if (n < 0)
            return 1;
        if (!plain_)
            return timedkeypressure(channel, n, pressure);
        placed()->keypressure(editoptions.map[channel], n, pressure);
        return 1;
    }
    [[gnu::always_inline]] int chanpressure(int channel, int pressure) override {
        if (!keeps(channel, DROPPRESSURE))
            return 1;
        if (!plain_)
            return timedchanpressure(channel, pressure);
        placed()->chanpressure(editoptions.map[channel], pressure);
        return 1;
    }
    int songposition(int position) override {
        return other<&SmfWriter::songposition>(DROPSYSTEM, position);
    }
    int songselect(int song) override { return other<&SmfWriter::songselect>(DROPSYSTEM, song); }
    int tunerequest() override { return other<&SmfWriter::tunerequest>(DROPSYSTEM); }
    int timingclock() override { return other<&SmfWriter::timingclock>(DROPSYSTEM); }
    int songstart() override { return other<&SmfWriter::songstart>(DROPSYSTEM); }
    int songcontinue() override { return other<&SmfWriter::songcontinue>(DROPSYSTEM); }
    int songstop() override { return other<&SmfWriter::songstop>(DROPSYSTEM); }
    int activesensing() override { return other<&SmfWriter::activesensing>(DROPSYSTEM); }
    int sysex(int32_t length, const uint8_t* data) override {
        return other<&SmfWriter::sysex>(DROPSYSEX, length, data);
    }
    int xgreset() override { return reset(ChaseState::XGRESET, &SmfWriter::xgreset); }
    int gmreset() override { return reset(ChaseState::GMRESET, &SmfWriter::gmreset); }
    int gsreset() override { return reset(ChaseState::GSRESET, &SmfWriter::gsreset); }
    int gsexit() override { return reset(ChaseState::GSEXIT, &SmfWriter::gsexit); }

protected:
    const Outcome* trackoutcome(int track) const override;

private:
    // A track's range in its own ticks: from, inclusive, to to, exclusive (NEVER: no end).
    // A -from in seconds that falls between two ticks gives the output an extra first tick
    // that lasts from that second to the tick from: lead is the tempo that gives one tick
    // that length, restore the tempo in force at from, which follows it (lead 0: none).
    struct Range {
        uint64_t from;
        uint64_t to;
        uint32_t lead;
        uint32_t restore;
    };

    const char* outname_;
    TimeMap map_;
    MapClock clock_;  // with -tempo, the time of the current track's events
    Range range_;     // of every track in formats 0 and 1; in format 2 each track's own
    uint8_t refused_;
    uint8_t writing_;    // a kept track is being read into the output
    uint8_t started_;    // the state of the cut is written
    uint8_t ended_;      // -to is reached
    uint8_t settled_;    // the start of the range is written: see inrange()
    uint8_t plain_;      // settled_, in a track that is not cut, without -tempo
    uint8_t cutting_;    // -from or -to given: the notes sounding are kept in notes_
    uint8_t needtempo_;  // -speed: a tempo at 0 is still to come in this output track
    uint8_t anyoutput_;  // an output track was started
    uint16_t keep_;      // the input channels kept
    int8_t shift_[16];   // each input channel's transposition
    int64_t chunkend_;   // where the current track's chunk ends, -1 before its start
    uint64_t from_;      // the current track's range
    uint64_t to_;
    uint64_t start_;  // the output's time of from_: 1 after an extra first tick, else 0
    uint32_t lead_;   // range_.lead, in the track that gives the tempo (0 in the others)
    uint8_t early_;   // from_ comes after 0 in the output: the notes are struck before it
    Wide base_;       // with -tempo, the time of the start, times baseden_
    uint64_t baseden_;
    uint64_t lost_;  // notes that -transpose took outside 0..127
    ChaseState chase_;
    NoteTable notes_;
    // What became of each track, one per track from the moment the count is accepted; null
    // before.
    std::unique_ptr<Outcome[]> outcomes_;

    int refuse();
    // An option that the input cannot take: its message, after the input's label.
    bool fail(const char* option, const char* value, const char* why);
    bool checkfile(int ntracks, int division);
    bool resolve();
    bool resolvetrack(int track, Range& range);
    void resolvelead(int track, Range& range);
    bool kept(int track) const;
    void begintrack(int track);
    void endtrack();
    void startrange();
    void endrange();
    void strike();
    uint32_t speeded(uint32_t msperbeat) const;
    // The output's time of ticks, an input time at or after -from; with -tempo rescaled.
    uint64_t outtime(uint64_t ticks) {
        return editoptions.tempo == 0 ? ticks - from_ + start_ : rescaled(ticks);
    }
    uint64_t rescaled(uint64_t ticks);
    // Moves the output to time, after the tempo that -speed gives a track without one at 0.
    void moveto(uint64_t time) {
        if (needtempo_ && time > 0)
            addtempo();
        getdest()->settime(time);
    }
    void addtempo();
    // The note's pitch in the output, -1 when transposing takes it outside 0..127; a pitch of
    // 128 or more that the input holds stays as it is unless transposed.
    int pitch(int channel, int note) const {
        int n = note + shift_[channel];
        return shift_[channel] != 0 && (n < 0 || n > 127) ? -1 : n;
    }
    // A note-on's velocity with -velocity.
    int velocity(int velocity) const {
        return editoptions.velocity == EditOptions::KEEPVELOCITY ? velocity : scaled(velocity);
    }
    int scaled(int velocity) const;

    // The writer for an event at the reader's time, placed at its time in the output: null
    // from -to on. Only for an event at or after -from. Once the start of the range is
    // written, a time is all it takes.
    SmfWriter* inrange() {
        if (ticks_ < to_ && settled_) {
            SmfWriter* out = getdest();
            out->settime(outtime(ticks_));
            return out;
        }
        // Once -to is reached, nothing more of the track is written.
        return ended_ ? nullptr : unsettled();
    }
    // The writer at the reader's time, which is the output's in the plain case: from_ is 0
    // and the ticks are not rescaled.
    SmfWriter* placed() {
        SmfWriter* out = getdest();
        out->settime(ticks_);
        return out;
    }
    // inrange() from -to on, and while the start of the range is still to be written: the
    // state of the cut, the notes struck again, the tempo of -speed at 0.
    SmfWriter* unsettled();
    // For an event of a kind that is not kept from before the cut: its writer, or null when
    // it is left out, by -drop or by its time.
    SmfWriter* place(uint32_t kind) {
        if ((editoptions.drop & kind) || ticks_ < from_)
            return nullptr;
        return inrange();
    }
    // An event of a kind that is not kept from before the cut, written by op.
    template <auto op, typename... Args>
    int other(uint32_t kind, Args... args) {
        if (SmfWriter* out = place(kind))
            (out->*op)(args...);
        return 1;
    }
    // A reset message of kind, written by write.
    int reset(uint8_t kind, void (SmfWriter::*write)());
    // For an event of a kind that names or numbers the track (names, sequence number,
    // channel prefix): from before the cut it comes at time 0.
    SmfWriter* placeearly(uint32_t kind);
    // Whether a channel message of the input channel is kept, by the channel and by -drop.
    bool keeps(int channel, uint32_t kind) const {
        return (keep_ >> channel & 1) && !(editoptions.drop & kind);
    }
    // The channel messages when they are not plain_, kept, a note's pitch transposed (n).
    int timedprogram(int channel, int program);
    int timedcontrol(int channel, int controller, int value);
    int timednoteon(int channel, int n, int velocity);
    int timednoteoff(int channel, int n, int velocity);
    int timedpitchbend(int channel, int value);
    int timedkeypressure(int channel, int n, int pressure);
    int timedchanpressure(int channel, int pressure);
};

// The ToolRun of editseq: an Editor on inputname, read from in unless in is null, into
// output. Returns the exit status.
int runeditor(FILE* in, const char* output);

#endif
