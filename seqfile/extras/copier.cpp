#include "seqfile/internal.h"
#include "seqfile/seqfile"

// Every callback forwards only while there is a destination, and a channel message only
// when the map keeps its channel.

// The output channel for an input channel, or -1 when the map drops it. The reader passes
// the low four bits of a status byte; a subclass that calls these itself keeps to 0..15.
static int lookup(const int16_t* map, int channel) {
    SEQFILE_REQUIRE(channel >= 0 && channel < 16);
    return map[channel];
}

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
    if (dest_ != nullptr)
        dest_->header(format, 0, division);
    return 1;
}

int SmfCopier::trackstart(int, uint32_t, int) {
    if (dest_ != nullptr)
        dest_->trackstart();
    return 1;
}

int SmfCopier::trackend(int) {
    if (dest_ != nullptr)
        dest_->trackend();
    return 1;
}

// Passed on also ahead of an event that the map drops: the writer holds the delta until
// the next event it writes, so every event written keeps its absolute time.
int SmfCopier::deltatime(uint32_t ticks) {
    if (dest_ != nullptr)
        dest_->deltatime(ticks);
    return 1;
}

// Raw channel messages bypass the map: their channel is inside the status byte. A raw end
// of track goes to the writer as one, or it would add another when the track ends.
int SmfCopier::rawevent(int status, int32_t length, const uint8_t* data) {
    if (dest_ == nullptr)
        return 1;
    if (status == 0xFF && length >= 1 && data != nullptr && data[0] == 0x2F)
        dest_->endoftrack();
    else
        dest_->rawevent(status, length, data);
    return 1;
}

int SmfCopier::metaevent(int type, int32_t length, const uint8_t* data) {
    if (dest_ != nullptr)
        dest_->metaevent(type, length, data);
    return 1;
}

int SmfCopier::textevent(int type, int32_t length, const char*, const uint8_t* data) {
    if (dest_ != nullptr)
        dest_->textevent(type, length, reinterpret_cast<const char*>(data));
    return 1;
}

int SmfCopier::endoftrack() {
    if (dest_ != nullptr)
        dest_->endoftrack();
    return 1;
}

// The byte comes from the file unchecked; one outside the map's range names no channel
// the map knows, so it is passed on as it is.
int SmfCopier::channelprefix(int channel) {
    int out = channel >= 0 && channel < 16 ? channelmap_[channel] : channel;
    if (dest_ != nullptr && out >= 0)
        dest_->channelprefix(out);
    return 1;
}

int SmfCopier::port(int port) {
    if (dest_ != nullptr)
        dest_->port(port);
    return 1;
}

int SmfCopier::seqnumber(int number) {
    if (dest_ != nullptr)
        dest_->seqnumber(number);
    return 1;
}

int SmfCopier::smpteoffset(int hours, int minutes, int seconds, int frames, int fractions) {
    if (dest_ != nullptr)
        dest_->smpteoffset(hours, minutes, seconds, frames, fractions);
    return 1;
}

int SmfCopier::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    if (dest_ != nullptr)
        dest_->timesig(numerator, denom, clocks, thirtyseconds);
    return 1;
}

int SmfCopier::tempo(uint32_t msperbeat) {
    if (dest_ != nullptr)
        dest_->tempo(msperbeat);
    return 1;
}

int SmfCopier::keysig(int sharps, int minor) {
    if (dest_ != nullptr)
        dest_->keysig(sharps, minor);
    return 1;
}

int SmfCopier::program(int channel, int program) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->program(out, program);
    return 1;
}

int SmfCopier::control(int channel, int controller, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->control(out, controller, value);
    return 1;
}

int SmfCopier::bankselect(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->bankselect(out, value);
    return 1;
}

int SmfCopier::modulation(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->modulation(out, value);
    return 1;
}

int SmfCopier::breath(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->breath(out, value);
    return 1;
}

int SmfCopier::foot(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->foot(out, value);
    return 1;
}

int SmfCopier::portamentotime(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->portamentotime(out, value);
    return 1;
}

int SmfCopier::dataentry(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->dataentry(out, value);
    return 1;
}

int SmfCopier::volume(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->volume(out, value);
    return 1;
}

int SmfCopier::pan(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->pan(out, value);
    return 1;
}

int SmfCopier::expression(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->expression(out, value);
    return 1;
}

int SmfCopier::banklsb(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->banklsb(out, value);
    return 1;
}

int SmfCopier::sustain(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->sustain(out, value);
    return 1;
}

int SmfCopier::reverb(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->reverb(out, value);
    return 1;
}

int SmfCopier::chorus(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->chorus(out, value);
    return 1;
}

int SmfCopier::dataincrement(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->dataincrement(out, value);
    return 1;
}

int SmfCopier::datadecrement(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->datadecrement(out, value);
    return 1;
}

int SmfCopier::noteon(int channel, int note, int velocity) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->noteon(out, note, velocity);
    return 1;
}

int SmfCopier::noteoff(int channel, int note, int velocity) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->noteoff(out, note, velocity);
    return 1;
}

int SmfCopier::pitchbend(int channel, int value) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->pitchbend(out, value);
    return 1;
}

int SmfCopier::keypressure(int channel, int note, int pressure) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->keypressure(out, note, pressure);
    return 1;
}

int SmfCopier::chanpressure(int channel, int pressure) {
    int out = lookup(channelmap_, channel);
    if (dest_ != nullptr && out >= 0)
        dest_->chanpressure(out, pressure);
    return 1;
}

int SmfCopier::songposition(int position) {
    if (dest_ != nullptr)
        dest_->songposition(position);
    return 1;
}

int SmfCopier::songselect(int song) {
    if (dest_ != nullptr)
        dest_->songselect(song);
    return 1;
}

int SmfCopier::tunerequest() {
    if (dest_ != nullptr)
        dest_->tunerequest();
    return 1;
}

int SmfCopier::timingclock() {
    if (dest_ != nullptr)
        dest_->timingclock();
    return 1;
}

int SmfCopier::songstart() {
    if (dest_ != nullptr)
        dest_->songstart();
    return 1;
}

int SmfCopier::songcontinue() {
    if (dest_ != nullptr)
        dest_->songcontinue();
    return 1;
}

int SmfCopier::songstop() {
    if (dest_ != nullptr)
        dest_->songstop();
    return 1;
}

int SmfCopier::activesensing() {
    if (dest_ != nullptr)
        dest_->activesensing();
    return 1;
}

int SmfCopier::sysex(int32_t length, const uint8_t* data) {
    if (dest_ != nullptr)
        dest_->sysex(length, data);
    return 1;
}

int SmfCopier::xgreset() {
    if (dest_ != nullptr)
        dest_->xgreset();
    return 1;
}

int SmfCopier::gmreset() {
    if (dest_ != nullptr)
        dest_->gmreset();
    return 1;
}

int SmfCopier::gsreset() {
    if (dest_ != nullptr)
        dest_->gsreset();
    return 1;
}

int SmfCopier::gsexit() {
    if (dest_ != nullptr)
        dest_->gsexit();
    return 1;
}
