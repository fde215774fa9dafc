// The defaults of the reader's callbacks: nothing, except that each per-controller
// callback forwards to control() with its own number, bendrange() re-creates the
// registered-parameter sequence, and error() and warning() print.
#include "seqfile/seqfile"

namespace seqfile {

// Called by readheader() once parseheader() has succeeded. The result is dropped there, so
// returning 0 does not stop the reading.
int SmfReader::header(int, int, int) { return 1; }
int SmfReader::trackstart(int, uint32_t, int) { return 1; }
int SmfReader::trackend(int) { return 1; }
int SmfReader::deltatime(uint32_t) { return 1; }
// The pointer is null with a count of 0 for one-byte system messages, and also when a raw meta
// event runs past the input, so an override must test it before use.
int SmfReader::rawevent(int, int32_t, const uint8_t*) { return 1; }
int SmfReader::metaevent(int, int32_t, const uint8_t*) { return 1; }
// Types 0x08 to 0x0F come with a null name. The text is not terminated, so only the length bounds
// it.
int SmfReader::textevent(int, int32_t, const char*, const uint8_t*) { return 1; }
int SmfReader::endoftrack() { return 1; }
int SmfReader::channelprefix(int) { return 1; }
int SmfReader::port(int) { return 1; }
int SmfReader::seqnumber(int) { return 1; }
int SmfReader::smpteoffset(int, int, int, int, int) { return 1; }
// Takes the denominator itself, not the stored exponent: data bytes 6 and 3 arrive as 6 and 1 << 3
// = 8.
int SmfReader::timesig(int, int, int, int) { return 1; }
int SmfReader::tempo(uint32_t) { return 1; }
int SmfReader::keysig(int, int) { return 1; }
int SmfReader::program(int, int) { return 1; }
int SmfReader::control(int, int, int) { return 1; }

int SmfReader::bankselect(int channel, int value) { return control(channel, 0, value); }
int SmfReader::modulation(int channel, int value) { return control(channel, 1, value); }
int SmfReader::breath(int channel, int value) { return control(channel, 2, value); }
int SmfReader::foot(int channel, int value) { return control(channel, 4, value); }
int SmfReader::portamentotime(int channel, int value) { return control(channel, 5, value); }
int SmfReader::dataentry(int channel, int value) { return control(channel, 6, value); }
int SmfReader::volume(int channel, int value) { return control(channel, 7, value); }
int SmfReader::pan(int channel, int value) { return control(channel, 10, value); }
int SmfReader::expression(int channel, int value) { return control(channel, 11, value); }
int SmfReader::banklsb(int channel, int value) { return control(channel, 32, value); }
int SmfReader::sustain(int channel, int value) { return control(channel, 64, value); }
int SmfReader::reverb(int channel, int value) { return control(channel, 91, value); }
int SmfReader::chorus(int channel, int value) { return control(channel, 93, value); }
int SmfReader::dataincrement(int channel, int value) { return control(channel, 96, value); }
int SmfReader::datadecrement(int channel, int value) { return control(channel, 97, value); }
int SmfReader::rpnlsb(int channel, int value) { return control(channel, 100, value); }
int SmfReader::rpnmsb(int channel, int value) { return control(channel, 101, value); }

// Replays the three messages that controlchange() merged. The deltatime(0) calls replace the two
// zero deltas consumed with them, so an override that records events still sees a delta between
// messages. A range of 2 on channel 0 ends in control(0, 6, 2), whose result alone is returned.
int SmfReader::bendrange(int channel, int semitones) {
    rpnmsb(channel, 0);
    deltatime(0);
    rpnlsb(channel, 0);
    deltatime(0);
    return dataentry(channel, semitones);
}

int SmfReader::noteon(int, int, int) { return 1; }
// Also receives a note-on with velocity 0: bytes 90 3C 00 arrive as noteoff(0, 60, 0).
int SmfReader::noteoff(int, int, int) { return 1; }
// The value is the low byte plus 128 times the high byte, so 00 40 gives 128 * 64 = 8192.
int SmfReader::pitchbend(int, int) { return 1; }
int SmfReader::keypressure(int, int, int) { return 1; }
int SmfReader::chanpressure(int, int) { return 1; }
int SmfReader::songposition(int) { return 1; }
int SmfReader::songselect(int) { return 1; }
int SmfReader::tunerequest() { return 1; }
int SmfReader::timingclock() { return 1; }
int SmfReader::songstart() { return 1; }
int SmfReader::songcontinue() { return 1; }
int SmfReader::songstop() { return 1; }
int SmfReader::activesensing() { return 1; }
int SmfReader::sysex(int32_t, const uint8_t*) { return 1; }
int SmfReader::xgreset() { return 1; }
int SmfReader::gmreset() { return 1; }
int SmfReader::gsreset() { return 1; }
int SmfReader::gsexit() { return 1; }
int SmfReader::endoffile() { return 1; }

// The message may sit in a local buffer of the caller, as in badcommand(), so an override that
// keeps it must copy it.
int SmfReader::error(const char* message) {
    fprintf(stderr, "error: %s\n", message);
    return 1;
}

int SmfReader::warning(const char* message) {
    fprintf(stderr, "warning: %s\n", message);
    return 1;
}

int SmfReader::progress(int) { return 1; }

}  // namespace seqfile
