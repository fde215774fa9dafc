#include "support/recorder.h"

#include "support/support.h"

Recorder::Recorder(const char* name, FILE* f, uint8_t load) : SmfReader(name, f, load) {}

void Recorder::line(const std::string& text, bool event) {
    log += text;
    if (event && showtime)
        log += " @" + std::to_string(ticks_) + " " + std::to_string(mstime_) + " " +
               std::to_string(curtrack_);
    log += "\n";
}

static std::string hexdata(int32_t length, const uint8_t* p) {
    if (p == nullptr)
        return "null";
    if (length > WINDOWSIZE)
        return "overlong";
    return length > 0 ? hexstring(p, (size_t)length) : "empty";
}

static std::string text(const char* s) { return s != nullptr ? s : "null"; }

int Recorder::header(int format, int ntracks, int division) {
    line(std::string("header") + " " + std::to_string(format) + " " + std::to_string(ntracks) +
             " " + std::to_string(division),
         false);
    return 1;
}

int Recorder::trackstart(int track, uint32_t length, int channel) {
    line(std::string("trackstart") + " " + std::to_string(track) + " " + std::to_string(length) +
             " " + std::to_string(channel),
         false);
    return 1;
}

int Recorder::trackend(int track) {
    line(std::string("trackend") + " " + std::to_string(track), false);
    return 1;
}

int Recorder::deltatime(uint32_t ticks) {
    line(std::string("deltatime") + " " + std::to_string(ticks), true);
    return 1;
}

int Recorder::rawevent(int status, int32_t length, const uint8_t* data) {
    line(std::string("rawevent") + " " + std::to_string(status) + " " + std::to_string(length) +
             " " + hexdata(length, data),
         true);
    return 1;
}

int Recorder::metaevent(int type, int32_t length, const uint8_t* data) {
    line(std::string("metaevent") + " " + std::to_string(type) + " " + std::to_string(length) +
             " " + hexdata(length, data),
         true);
    return 1;
}

int Recorder::textevent(int type, int32_t length, const char* name, const uint8_t* data) {
    line(std::string("textevent") + " " + std::to_string(type) + " " + std::to_string(length) +
             " " + text(name) + " " + hexdata(length, data),
         true);
    return 1;
}

int Recorder::endoftrack() {
    line("endoftrack", true);
    return 1;
}

int Recorder::channelprefix(int channel) {
    line(std::string("channelprefix") + " " + std::to_string(channel), true);
    return 1;
}

int Recorder::port(int port) {
    line(std::string("port") + " " + std::to_string(port), true);
    return 1;
}

int Recorder::seqnumber(int number) {
    line(std::string("seqnumber") + " " + std::to_string(number), true);
    return 1;
}

int Recorder::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    line(std::string("smpteoffset") + " " + std::to_string(hours) + " " + std::to_string(minutes) +
             " " + std::to_string(seconds) + " " + std::to_string(frames) + " " +
             std::to_string(fractions),
         true);
    return 1;
}

int Recorder::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    line(std::string("timesig") + " " + std::to_string(numerator) + " " + std::to_string(denom) +
             " " + std::to_string(clocks) + " " + std::to_string(thirtyseconds),
         true);
    return 1;
}

int Recorder::tempo(uint32_t msperbeat) {
    line(std::string("tempo") + " " + std::to_string(msperbeat), true);
    return 1;
}

int Recorder::keysig(int sharps, int minor) {
    line(std::string("keysig") + " " + std::to_string(sharps) + " " + std::to_string(minor), true);
    return 1;
}

int Recorder::program(int channel, int program) {
    line(std::string("program") + " " + std::to_string(channel) + " " + std::to_string(program),
         true);
    return 1;
}

int Recorder::control(int channel, int controller, int value) {
    line(std::string("control") + " " + std::to_string(channel) + " " + std::to_string(controller) +
             " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::bankselect(int channel, int value) {
    line(std::string("bankselect") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::modulation(int channel, int value) {
    line(std::string("modulation") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::breath(int channel, int value) {
    line(std::string("breath") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::foot(int channel, int value) {
    line(std::string("foot") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::portamentotime(int channel, int value) {
    line(
        std::string("portamentotime") + " " + std::to_string(channel) + " " + std::to_string(value),
        true);
    return 1;
}

int Recorder::dataentry(int channel, int value) {
    line(std::string("dataentry") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::volume(int channel, int value) {
    line(std::string("volume") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::pan(int channel, int value) {
    line(std::string("pan") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::expression(int channel, int value) {
    line(std::string("expression") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::banklsb(int channel, int value) {
    line(std::string("banklsb") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::sustain(int channel, int value) {
    line(std::string("sustain") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::reverb(int channel, int value) {
    line(std::string("reverb") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::chorus(int channel, int value) {
    line(std::string("chorus") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::dataincrement(int channel, int value) {
    line(std::string("dataincrement") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::datadecrement(int channel, int value) {
    line(std::string("datadecrement") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::rpnlsb(int channel, int value) {
    line(std::string("rpnlsb") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::rpnmsb(int channel, int value) {
    line(std::string("rpnmsb") + " " + std::to_string(channel) + " " + std::to_string(value), true);
    return 1;
}

int Recorder::bendrange(int channel, int semitones) {
    line(std::string("bendrange") + " " + std::to_string(channel) + " " + std::to_string(semitones),
         true);
    return 1;
}

int Recorder::noteon(int channel, int note, int velocity) {
    line(std::string("noteon") + " " + std::to_string(channel) + " " + std::to_string(note) + " " +
             std::to_string(velocity),
         true);
    return 1;
}

int Recorder::noteoff(int channel, int note, int velocity) {
    line(std::string("noteoff") + " " + std::to_string(channel) + " " + std::to_string(note) + " " +
             std::to_string(velocity),
         true);
    return 1;
}

int Recorder::pitchbend(int channel, int value) {
    line(std::string("pitchbend") + " " + std::to_string(channel) + " " + std::to_string(value),
         true);
    return 1;
}

int Recorder::keypressure(int channel, int note, int pressure) {
    line(std::string("keypressure") + " " + std::to_string(channel) + " " + std::to_string(note) +
             " " + std::to_string(pressure),
         true);
    return 1;
}

int Recorder::chanpressure(int channel, int pressure) {
    line(std::string("chanpressure") + " " + std::to_string(channel) + " " +
             std::to_string(pressure),
         true);
    return 1;
}

int Recorder::songposition(int position) {
    line(std::string("songposition") + " " + std::to_string(position), true);
    return 1;
}

int Recorder::songselect(int song) {
    line(std::string("songselect") + " " + std::to_string(song), true);
    return 1;
}

int Recorder::tunerequest() {
    line("tunerequest", true);
    return 1;
}

int Recorder::timingclock() {
    line("timingclock", true);
    return 1;
}

int Recorder::songstart() {
    line("songstart", true);
    return 1;
}

int Recorder::songcontinue() {
    line("songcontinue", true);
    return 1;
}

int Recorder::songstop() {
    line("songstop", true);
    return 1;
}

int Recorder::activesensing() {
    line("activesensing", true);
    return 1;
}

int Recorder::sysex(int32_t length, const uint8_t* data) {
    line(std::string("sysex") + " " + std::to_string(length) + " " + hexdata(length, data), true);
    return 1;
}

int Recorder::xgreset() {
    line("xgreset", true);
    return 1;
}

int Recorder::gmreset() {
    line("gmreset", true);
    return 1;
}

int Recorder::gsreset() {
    line("gsreset", true);
    return 1;
}

int Recorder::gsexit() {
    line("gsexit", true);
    return 1;
}

int Recorder::endoffile() {
    line("endoffile", false);
    return 1;
}

int Recorder::error(const char* message) {
    line(std::string("error ") + message, false);
    return 1;
}

int Recorder::warning(const char* message) {
    line(std::string("warning ") + message, false);
    return 1;
}

int Recorder::progress(int percent) {
    if (showprogress)
        line("progress " + std::to_string(percent), false);
    return 1;
}

RunResult runall(const std::vector<uint8_t>& file, uint16_t flags, uint8_t load,
                 bool withprogress) {
    std::string path = scratchpath("input.mid");
    writefile(path, file);
    Recorder r(path.c_str(), nullptr, load);
    r.setflags(flags);
    r.showprogress = withprogress;
    int result = r.run();
    return RunResult{r.log, result, r.geteventpos()};
}

std::string runlog(const std::vector<uint8_t>& file, uint16_t flags, uint8_t load,
                   bool withprogress) {
    return runall(file, flags, load, withprogress).log;
}
