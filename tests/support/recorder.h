// A reader that writes one line per callback, so that one comparison checks the order,
// the count and the values of everything a run reports.
#ifndef SEQFILE_TESTS_RECORDER_H
#define SEQFILE_TESTS_RECORDER_H

#include <string>
#include <vector>

#include "seqfile/seqfile"

// Lines are the callback's name and its arguments in decimal, data as hex bytes or
// "null", a name text as it is or "null": "noteon 0 60 100", "sysex 6 05 7E 7F 09 01 F7",
// "textevent 1 3 text 61 62 63", "error unexpected end of file".
class Recorder : public SmfReader {
public:
    explicit Recorder(const char* name, FILE* f = nullptr, uint8_t load = 0);

    std::string log;
    bool showprogress = false;  // progress lines are left out unless asked for
    bool showtime = false;      // event lines end with " @ticks_ mstime_ curtrack_"

    // The protected state, for assertions.
    int16_t gettrackchannel() const { return trackchannel_; }
    uint32_t getticks() const { return ticks_; }
    uint32_t getmstime() const { return mstime_; }
    uint32_t gettempo() const { return tempo_; }
    int32_t getfilepos() const { return filepos_; }
    int16_t getwinlen() const { return winlen_; }
    int16_t getwinpos() const { return winpos_; }
    uint8_t getstop() const { return stop_; }
    uint8_t getvarlenbytes() const { return varlenbytes_; }

    int header(int format, int ntracks, int division) override;
    int trackstart(int track, uint32_t length, int channel) override;
    int trackend(int track) override;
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
    int rpnlsb(int channel, int value) override;
    int rpnmsb(int channel, int value) override;
    int bendrange(int channel, int semitones) override;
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
    int endoffile() override;
    int error(const char* message) override;
    int warning(const char* message) override;
    int progress(int percent) override;

protected:
    void line(const std::string& text, bool event = true);
};

struct RunResult {
    std::string log;
    int result;
    int32_t eventpos;
};

// Writes file to the test's scratch folder and runs a Recorder over it.
RunResult runall(const std::vector<uint8_t>& file, uint16_t flags = 0, uint8_t load = 0,
                 bool withprogress = false);
std::string runlog(const std::vector<uint8_t>& file, uint16_t flags = 0, uint8_t load = 0,
                   bool withprogress = false);

#endif
