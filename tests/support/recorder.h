// A reader that writes one line per callback, so that one comparison checks the order,
// the count and the values of everything a run reports. Free of GoogleTest: the fuzz
// probe records through it too.
#ifndef SEQFILE_TESTS_RECORDER_H
#define SEQFILE_TESTS_RECORDER_H

#include <initializer_list>
#include <string>

#include "seqfile/seqfile"

using namespace seqfile;

// data as hex bytes, "null", "empty" for a length of 0, or "overlong" past the window.
std::string datatext(int32_t length, const uint8_t* data);
// The log without the lines of the file's frame (header, trackstart, trackend, endoffile),
// for tables whose cases differ only in their events.
std::string eventlines(const std::string& log);

// Lines are the callback's name and its arguments in decimal, data as datatext() gives it,
// a name text as it is or "null": "noteon 0 60 100", "sysex 6 05 7E 7F 09 01 F7",
// "textevent 1 3 text 61 62 63", "error unexpected end of file". Base is SmfReader or one
// of its subclasses; the recorder calls Base's trackstart() and trackend() before it
// records them, which keeps TrackMerger's scan, and no other callback of Base.
template <class Base = SmfReader>
class Recorder : public Base {
public:
    explicit Recorder(const char* name, FILE* f = nullptr, uint8_t load = 0)
        : Base(name, f, load) {}

    std::string log;
    bool showprogress = false;  // progress lines are left out unless asked for
    bool showtime = false;      // event lines end with " @ticks_ mstime_ curtrack_"
    bool showerrorpos = false;  // error lines end with " @" and geteventpos()

    // The protected state, for assertions.
    int16_t gettrackchannel() const { return this->trackchannel_; }
    uint32_t getmstime() const { return this->mstime_; }
    uint32_t gettempo() const { return this->tempo_; }
    int32_t getfilepos() const { return this->filepos_; }
    int16_t getwinlen() const { return this->winlen_; }
    int16_t getwinpos() const { return this->winpos_; }
    uint8_t getstop() const { return this->stop_; }
    uint8_t getvarlenbytes() const { return this->varlenbytes_; }
    uint16_t getntracks() const { return this->ntracks_; }

    int header(int format, int ntracks, int division) override {
        return put("header", {format, ntracks, division}, false);
    }
    int trackstart(int track, uint32_t length, int channel) override {
        Base::trackstart(track, length, channel);
        return put("trackstart", {track, length, channel}, false);
    }
    int trackend(int track) override {
        Base::trackend(track);
        return put("trackend", {track}, false);
    }
    int deltatime(uint32_t ticks) override { return put("deltatime", {ticks}); }
    int rawevent(int status, int32_t length, const uint8_t* data) override {
        return withdata(fields("rawevent", {status, length}), length, data);
    }
    int metaevent(int type, int32_t length, const uint8_t* data) override {
        return withdata(fields("metaevent", {type, length}), length, data);
    }
    int textevent(int type, int32_t length, const char* name, const uint8_t* data) override {
        std::string head = fields("textevent", {type, length});
        return withdata(head + " " + (name != nullptr ? name : "null"), length, data);
    }
    int endoftrack() override { return put("endoftrack", {}); }
    int channelprefix(int channel) override { return put("channelprefix", {channel}); }
    int port(int port) override { return put("port", {port}); }
    int seqnumber(int number) override { return put("seqnumber", {number}); }
    int smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) override {
        return put("smpteoffset", {hours, minutes, seconds, frames, fractions});
    }
    int timesig(int numerator, int denom, int clocks, int thirtyseconds) override {
        return put("timesig", {numerator, denom, clocks, thirtyseconds});
    }
    int tempo(uint32_t msperbeat) override { return put("tempo", {msperbeat}); }
    int keysig(int sharps, int minor) override { return put("keysig", {sharps, minor}); }
    int program(int channel, int program) override { return chan("program", channel, {program}); }
    int control(int channel, int controller, int value) override {
        return chan("control", channel, {controller, value});
    }
    int bankselect(int channel, int value) override { return chan("bankselect", channel, {value}); }
    int modulation(int channel, int value) override { return chan("modulation", channel, {value}); }
    int breath(int channel, int value) override { return chan("breath", channel, {value}); }
    int foot(int channel, int value) override { return chan("foot", channel, {value}); }
    int portamentotime(int channel, int value) override {
        return chan("portamentotime", channel, {value});
    }
    int dataentry(int channel, int value) override { return chan("dataentry", channel, {value}); }
    int volume(int channel, int value) override { return chan("volume", channel, {value}); }
    int pan(int channel, int value) override { return chan("pan", channel, {value}); }
    int expression(int channel, int value) override { return chan("expression", channel, {value}); }
    int banklsb(int channel, int value) override { return chan("banklsb", channel, {value}); }
    int sustain(int channel, int value) override { return chan("sustain", channel, {value}); }
    int reverb(int channel, int value) override { return chan("reverb", channel, {value}); }
    int chorus(int channel, int value) override { return chan("chorus", channel, {value}); }
    int dataincrement(int channel, int value) override {
        return chan("dataincrement", channel, {value});
    }
    int datadecrement(int channel, int value) override {
        return chan("datadecrement", channel, {value});
    }
    int rpnlsb(int channel, int value) override { return chan("rpnlsb", channel, {value}); }
    int rpnmsb(int channel, int value) override { return chan("rpnmsb", channel, {value}); }
    int bendrange(int channel, int semitones) override {
        return chan("bendrange", channel, {semitones});
    }
    int noteon(int channel, int note, int velocity) override {
        return chan("noteon", channel, {note, velocity});
    }
    int noteoff(int channel, int note, int velocity) override {
        return chan("noteoff", channel, {note, velocity});
    }
    int pitchbend(int channel, int value) override { return chan("pitchbend", channel, {value}); }
    int keypressure(int channel, int note, int pressure) override {
        return chan("keypressure", channel, {note, pressure});
    }
    int chanpressure(int channel, int pressure) override {
        return chan("chanpressure", channel, {pressure});
    }
    int songposition(int position) override { return put("songposition", {position}); }
    int songselect(int song) override { return put("songselect", {song}); }
    int tunerequest() override { return put("tunerequest", {}); }
    int timingclock() override { return put("timingclock", {}); }
    int songstart() override { return put("songstart", {}); }
    int songcontinue() override { return put("songcontinue", {}); }
    int songstop() override { return put("songstop", {}); }
    int activesensing() override { return put("activesensing", {}); }
    int sysex(int32_t length, const uint8_t* data) override {
        return withdata(fields("sysex", {length}), length, data);
    }
    int xgreset() override { return put("xgreset", {}); }
    int gmreset() override { return put("gmreset", {}); }
    int gsreset() override { return put("gsreset", {}); }
    int gsexit() override { return put("gsexit", {}); }
    int endoffile() override { return put("endoffile", {}, false); }
    int error(const char* message) override {
        std::string text = std::string("error ") + message;
        if (showerrorpos)
            text += " @" + std::to_string(this->geteventpos());
        line(text, false);
        return 1;
    }
    int warning(const char* message) override {
        line(std::string("warning ") + message, false);
        return 1;
    }
    int progress(int percent) override {
        if (showprogress)
            put("progress", {percent}, false);
        return 1;
    }

protected:
    // Every line passes here on its way into the log; event lines are those of the event
    // callbacks. A subclass may check the state of the reader here.
    virtual void line(const std::string& text, bool event) {
        log += text;
        if (event && showtime)
            log += " @" + std::to_string(this->ticks_) + " " + std::to_string(this->mstime_) + " " +
                   std::to_string(this->curtrack_);
        log += "\n";
    }
    // Every callback with a channel passes it here before its line; the recorder takes any.
    virtual void checkchannel(int channel) { (void)channel; }

private:
    static std::string fields(const char* name, std::initializer_list<long long> values) {
        std::string text = name;
        for (long long v : values)
            text += " " + std::to_string(v);
        return text;
    }
    int put(const char* name, std::initializer_list<long long> values, bool event = true) {
        line(fields(name, values), event);
        return 1;
    }
    int chan(const char* name, int channel, std::initializer_list<long long> values) {
        checkchannel(channel);
        line(fields(name, {channel}) + fields("", values), true);
        return 1;
    }
    int withdata(const std::string& head, int32_t length, const uint8_t* data) {
        line(head + " " + datatext(length, data), true);
        return 1;
    }
};

#endif
