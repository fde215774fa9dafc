#include "seqfile/extras/forward.h"
#include "seqfile/internal.h"
#include "seqfile/seqfile"

// Every callback forwards only while there is a destination (forwardifdest), and a channel
// message only when the map keeps its channel (forwardmapped).

SmfCopier::SmfCopier(const char* name, FILE* f) : SmfReader(name, f, 0), dest_(nullptr) {
    for (int c = 0; c < 16; c++)
        channelmap_[c] = (int16_t)c;
}

SmfCopier::~SmfCopier() {}

void SmfCopier::setdest(SmfWriter* dest) {
    SEQFILE_REQUIRE(dest != NULL && dest->getf() != NULL);
    dest_ = dest;
}

void SmfCopier::mapchannel(int channel, int newchannel) {
    SEQFILE_REQUIRE(channel >= 0 && channel < 16);
    SEQFILE_REQUIRE(newchannel >= 0 && newchannel < 16);
    channelmap_[channel] = (int16_t)newchannel;
}

void SmfCopier::dropchannel(int channel) {
    SEQFILE_REQUIRE(channel >= 0 && channel < 16);
    channelmap_[channel] = -1;
}

// The track count is left 0: the writer patches in the number of tracks it wrote.
int SmfCopier::header(int format, int, int division) {
    return forwardifdest<&SmfWriter::header>(dest_, format, 0, division);
}

int SmfCopier::trackstart(int, uint32_t, int) {
    return forwardifdest<&SmfWriter::trackstart>(dest_);
}

int SmfCopier::trackend(int) { return forwardifdest<&SmfWriter::trackend>(dest_); }

// Passed on also ahead of an event that the map drops: the writer holds the delta until
// the next event it writes, so every event written keeps its absolute time.
int SmfCopier::deltatime(uint32_t ticks) {
    return forwardifdest<&SmfWriter::deltatime>(dest_, ticks);
}

// Raw channel messages bypass the map: their channel is inside the status byte. A raw end
// of track goes to the writer as one, or it would add another when the track ends.
int SmfCopier::rawevent(int status, int32_t length, const uint8_t* data) {
    if (status == 0xFF && length >= 1 && data != nullptr && data[0] == 0x2F)
        return forwardifdest<&SmfWriter::endoftrack>(dest_);
    return forwardifdest<&SmfWriter::rawevent>(dest_, status, length, data);
}

int SmfCopier::metaevent(int type, int32_t length, const uint8_t* data) {
    return forwardifdest<&SmfWriter::metaevent>(dest_, type, length, data);
}

int SmfCopier::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    return forwardifdest<&SmfWriter::textevent>(dest_, type, length,
                                                reinterpret_cast<const char*>(data));
}

int SmfCopier::endoftrack() { return forwardifdest<&SmfWriter::endoftrack>(dest_); }

// The byte comes from the file unchecked; one outside the map's range names no channel
// the map knows, so it is passed on as it is.
int SmfCopier::channelprefix(int channel) {
    int out = channel >= 0 && channel < 16 ? channelmap_[channel] : channel;
    return out < 0 ? 1 : forwardifdest<&SmfWriter::channelprefix>(dest_, out);
}

int SmfCopier::port(int port) { return forwardifdest<&SmfWriter::port>(dest_, port); }

int SmfCopier::seqnumber(int number) { return forwardifdest<&SmfWriter::seqnumber>(dest_, number); }

int SmfCopier::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    return forwardifdest<&SmfWriter::smpteoffset>(dest_, hours, minutes, seconds, frames,
                                                  fractions);
}

int SmfCopier::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    return forwardifdest<&SmfWriter::timesig>(dest_, numerator, denom, clocks, thirtyseconds);
}

int SmfCopier::tempo(uint32_t msperbeat) {
    return forwardifdest<&SmfWriter::tempo>(dest_, msperbeat);
}

int SmfCopier::keysig(int sharps, int minor) {
    return forwardifdest<&SmfWriter::keysig>(dest_, sharps, minor);
}

int SmfCopier::program(int channel, int program) {
    return forwardmapped<&SmfWriter::program>(dest_, channelmap_, channel, program);
}

int SmfCopier::control(int channel, int controller, int value) {
    return forwardmapped<&SmfWriter::control>(dest_, channelmap_, channel, controller, value);
}

int SmfCopier::bankselect(int channel, int value) {
    return forwardmapped<&SmfWriter::bankselect>(dest_, channelmap_, channel, value);
}

int SmfCopier::modulation(int channel, int value) {
    return forwardmapped<&SmfWriter::modulation>(dest_, channelmap_, channel, value);
}

int SmfCopier::breath(int channel, int value) {
    return forwardmapped<&SmfWriter::breath>(dest_, channelmap_, channel, value);
}

int SmfCopier::foot(int channel, int value) {
    return forwardmapped<&SmfWriter::foot>(dest_, channelmap_, channel, value);
}

int SmfCopier::portamentotime(int channel, int value) {
    return forwardmapped<&SmfWriter::portamentotime>(dest_, channelmap_, channel, value);
}

int SmfCopier::dataentry(int channel, int value) {
    return forwardmapped<&SmfWriter::dataentry>(dest_, channelmap_, channel, value);
}

int SmfCopier::volume(int channel, int value) {
    return forwardmapped<&SmfWriter::volume>(dest_, channelmap_, channel, value);
}

int SmfCopier::pan(int channel, int value) {
    return forwardmapped<&SmfWriter::pan>(dest_, channelmap_, channel, value);
}

int SmfCopier::expression(int channel, int value) {
    return forwardmapped<&SmfWriter::expression>(dest_, channelmap_, channel, value);
}

int SmfCopier::banklsb(int channel, int value) {
    return forwardmapped<&SmfWriter::banklsb>(dest_, channelmap_, channel, value);
}

int SmfCopier::sustain(int channel, int value) {
    return forwardmapped<&SmfWriter::sustain>(dest_, channelmap_, channel, value);
}

int SmfCopier::reverb(int channel, int value) {
    return forwardmapped<&SmfWriter::reverb>(dest_, channelmap_, channel, value);
}

int SmfCopier::chorus(int channel, int value) {
    return forwardmapped<&SmfWriter::chorus>(dest_, channelmap_, channel, value);
}

int SmfCopier::dataincrement(int channel, int value) {
    return forwardmapped<&SmfWriter::dataincrement>(dest_, channelmap_, channel, value);
}

int SmfCopier::datadecrement(int channel, int value) {
    return forwardmapped<&SmfWriter::datadecrement>(dest_, channelmap_, channel, value);
}

int SmfCopier::noteon(int channel, int note, int velocity) {
    return forwardmapped<&SmfWriter::noteon>(dest_, channelmap_, channel, note, velocity);
}

int SmfCopier::noteoff(int channel, int note, int velocity) {
    return forwardmapped<&SmfWriter::noteoff>(dest_, channelmap_, channel, note, velocity);
}

int SmfCopier::pitchbend(int channel, int value) {
    return forwardmapped<&SmfWriter::pitchbend>(dest_, channelmap_, channel, value);
}

int SmfCopier::keypressure(int channel, int note, int pressure) {
    return forwardmapped<&SmfWriter::keypressure>(dest_, channelmap_, channel, note, pressure);
}

int SmfCopier::chanpressure(int channel, int pressure) {
    return forwardmapped<&SmfWriter::chanpressure>(dest_, channelmap_, channel, pressure);
}

int SmfCopier::songposition(int position) {
    return forwardifdest<&SmfWriter::songposition>(dest_, position);
}

int SmfCopier::songselect(int song) { return forwardifdest<&SmfWriter::songselect>(dest_, song); }

int SmfCopier::tunerequest() { return forwardifdest<&SmfWriter::tunerequest>(dest_); }

int SmfCopier::timingclock() { return forwardifdest<&SmfWriter::timingclock>(dest_); }

int SmfCopier::songstart() { return forwardifdest<&SmfWriter::songstart>(dest_); }

int SmfCopier::songcontinue() { return forwardifdest<&SmfWriter::songcontinue>(dest_); }

int SmfCopier::songstop() { return forwardifdest<&SmfWriter::songstop>(dest_); }

int SmfCopier::activesensing() { return forwardifdest<&SmfWriter::activesensing>(dest_); }

int SmfCopier::sysex(int32_t length, const uint8_t* data) {
    return forwardifdest<&SmfWriter::sysex>(dest_, length, data);
}

int SmfCopier::xgreset() { return forwardifdest<&SmfWriter::xgreset>(dest_); }

int SmfCopier::gmreset() { return forwardifdest<&SmfWriter::gmreset>(dest_); }

int SmfCopier::gsreset() { return forwardifdest<&SmfWriter::gsreset>(dest_); }

int SmfCopier::gsexit() { return forwardifdest<&SmfWriter::gsexit>(dest_); }
