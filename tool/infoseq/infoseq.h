// infoseq: the facts of MIDI files, one report per file as text or as a line of JSON, with
// two fingerprints of how each plays.
#ifndef INFOSEQ_INFOSEQ_H
#define INFOSEQ_INFOSEQ_H

#include <cstdio>
#include <string>

#include "tool/common/command.h"
#include "tool/common/output.h"
#include "tool/common/run.h"
#include "tool/infoseq/facts.h"
#include "tool/infoseq/fingerprint.h"

// infoseq's command line: its usage text, -json, -j N and its file names.
extern const ToolCommand infocommand;

// Inspector reads one file in one pass and keeps its facts. Formats 0 and 1 go through
// TrackMerger, so that every track's events come in time order and the tempo map times
// them all; the tracks of format 2 are sequences of their own, each read with its own clock
// from 0 at 120 bpm. Time runs in exact integers: microseconds and a remainder carried in
// units of 1/divisor of one, so no sum of deltas drifts.
//
// Channel messages come raw (the RAW bits), with their bytes as read, so that the play
// fingerprint takes them as a player would send them. A fault ends its track, as the
// merger ends it; the other tracks are read on, and in format 2 the tracks after one that
// failed inside its chunk too.
class Inspector : public TrackMerger {
public:
    // Reads name, or f when f is not null (a stream the caller opened and closes), into
    // facts, which the caller has reset, with notes as its note table. load is the reader's.
    Inspector(const char* name, FILE* f, Facts& facts, NoteTable& notes, uint8_t load = 0);
    ~Inspector() override;

    // Reads the whole input; facts then hold everything read and its status. The input
    // must have opened and be one the reader can read (inputfault()).
    void inspect();

    // Takes formats 0 and 1 with any track count, and sets the clock from the
    // division. Format 2 is refused on the merger's first look, so that inspect() reads it
    // track by track; a count of 0 leaves nothing to read.
    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    // A delta that moves time on ends the moment before it: the notes sounding then count
    // for the most at once, and the clock moves.
    int deltatime(uint32_t ticks) override;
    // Channel messages, raw by the flags, and escapes.
    int rawevent(int status, int32_t length, const uint8_t* data) override;
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override;
    int tempo(uint32_t msperbeat) override;
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override;
    int keysig(int sharps, int minor) override;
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
    // Kept, not printed: the first fault of each track, and each warning text with its count.
    int error(const char* message) override;
    int warning(const char* message) override;

private:
    Facts& facts_;
    NoteTable& notes_;
    PlayPrint play_;

    // The clock of the current sequence: its ticks, and its microseconds with a remainder in
    // 1/divisor_ of one; every tick adds pertick_ such units (the tempo for a division in
    // ticks per quarter). A divisor_ of 0 measures no time.
    uint64_t clockticks_ = 0;
    uint64_t micros_ = 0;
    uint64_t remainder_ = 0;
    uint64_t pertick_ = 0;
    uint64_t divisor_ = 0;
    bool smpte_ = false;
    uint16_t sequence_ = 0;
    bool anysequence_ = false;

    // 1 once header() has refused format 2 for readsequences(), 2 while that reads it.
    uint8_t sequential_ = 0;
    int32_t reading_ = 0;    // readsequences(): the track it reads
    bool started_ = false;   // readsequences(): that track had its start
    int64_t chunkend_ = 0;   // readsequences(): where that track's chunk ends
    int32_t announced_ = 0;  // the last track that had its start
    uint8_t program_[16] = {};

    int readsequences();
    void startsequence(uint16_t number);
    // The sequence has left time 0, or ends there: the settings at its start are known.
    void settle();
    void endsequence();
    void advance(uint32_t ticks);
    void startnote(int channel, int key, int velocity);
    // The track whose event or fault this is, 0 outside a track.
    int32_t currenttrack() const;
    // A system-exclusive message after its F0, its count left out as the writer would
    // leave it out.
    void sendsysex(const uint8_t* data, int32_t length);
};

// What one worker keeps from one file to the next: the facts and the note table, the most
// of its memory, made once.
struct Workspace {
    Facts facts;
    NoteTable notes;
};

// Reads the file named name, from in unless in is null, into space.facts, and sets their
// status: unreadable with the system's text when it cannot be opened, is a folder or cannot
// be measured. Touches nothing outside space. load is the reader's whole-input load.
void inspectfile(const char* name, FILE* in, Workspace& space, uint8_t load = 0);

// The report of facts: a few lines a person reads at a glance, or one line of JSON.
void writetext(const Facts& facts, std::string& out);
void writejson(const Facts& facts, std::string& out);
// The lines for standard error of a file not read whole, as the other tools word them.
void writemessages(const Facts& facts, std::string& err);

// infoseq's main: the command line, then a report of each file in the order given.
int runinfoseq(int argc, char** argv);

#endif
