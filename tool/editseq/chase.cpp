/*
 * Remembers what a track sets before a cut as last values only, and writes them back as a short
 * run of events where the output starts. Editor feeds ChaseState while the tick is below the
 * range's start, then calls write() once when the range opens. NoteTable runs beside it as counts
 * per channel and pitch: pend() moves the open counts to the waiting ones, unpend() takes off
 * those that end at the cut itself, and strike() turns the rest back into open notes, which end()
 * closes. Neither class has a constructor that fills its arrays, so clear() has to come before any
 * other call.
 */
#include "tool/editseq/chase.h"

#include <cstring>
#include <initializer_list>

void ChaseState::clear() {
    for (int c = 0; c < 16; c++)
        clearchannel(c);
    tempo_ = 0;
    hastempo_ = 0;
    reset_ = NORESET;
    timesig_[0] = -1;
    // Flats are negative sharps, so -1 is a real key here and the mark for none has to lie outside
    // the range of keys.
    keysig_[0] = -128;
    port_ = -1;
}

void ChaseState::clearchannel(int channel) {
    Channel& c = channels_[channel];
    for (int16_t& v : c.control)
        v = -1;
    c.program = -1;
    c.pressure = -1;
    c.bend = -1;
    for (int16_t& p : c.param)
        p = -1;
    c.selected = 0;
    c.bendrange[0] = -1;
    c.bendrange[1] = -1;
}

// Tempo, signatures and port belong to no channel and outlive the reset. A later reset replaces an
// earlier one, so at most one is written.
void ChaseState::reset(uint8_t kind) {
    reset_ = kind;
    for (int c = 0; c < 16; c++)
        clearchannel(c);
}

void ChaseState::timesig(int numerator, int denom, int clocks, int thirtyseconds) {
    timesig_[0] = numerator;
    timesig_[1] = denom;
    timesig_[2] = clocks;
    timesig_[3] = thirtyseconds;
}

void ChaseState::keysig(int sharps, int minor) {
    keysig_[0] = (int16_t)sharps;
    keysig_[1] = (int16_t)minor;
}

void ChaseState::control(int channel, int controller, int value) {
    Channel& c = channels_[channel];
    int16_t v = (int16_t)value;
    switch (controller) {
        case 101:
        case 100:
            // 101 goes to param[0] and 100 to param[1]; below, 99 goes to param[2] and 98 to
            // param[3].
            c.param[101 - controller] = v;
            c.selected = 1;
            break;
        case 99:
        case 98:
            c.param[2 + 99 - controller] = v;
            c.selected = 2;
            break;
        case 6:
        case 38:
            // Data entry for any other parameter is dropped here, so only a bend range can come
            // back from write().
            if (c.selected == 1 && c.param[0] == 0 && c.param[1] == 0)
                c.bendrange[controller == 6 ? 0 : 1] = v;
            break;
        case 96:
        case 97:
        case 120:
        case 123:
            break;
        case 121:
            // What a reset of all controllers sets back: modulation, expression, the
            // pedals, the pitch bend, the pressure and the parameter selection.
            for (int k : {1, 11, 64, 65, 66, 67})
                c.control[k] = -1;
            c.bend = -1;
            c.pressure = -1;
            c.selected = 0;
            break;
        default:
            // The controller indexes the array unchecked; Editor passes on only numbers below 128.
            c.control[controller] = v;
            break;
    }
}

void ChaseState::write(SmfWriter& out, int64_t tempo) const {
    // The reset has to go out first, as it would undo any channel values written before it.
    switch (reset_) {
        case GMRESET:
            out.gmreset();
            break;
        case GSRESET:
            out.gsreset();
            break;
        case GSEXIT:
            out.gsexit();
            break;
        case XGRESET:
            out.xgreset();
            break;
        default:
            break;
    }
    if (tempo >= 0)
        out.tempo((uint32_t)tempo);
    if (timesig_[0] >= 0)
        out.timesig(timesig_[0], timesig_[1], timesig_[2], timesig_[3]);
    if (keysig_[0] != -128)
        out.keysig(keysig_[0], keysig_[1]);
    if (port_ >= 0)
        out.port(port_);
    for (int c = 0; c < 16; c++)
        writechannel(out, c);
}

// The bank before the program it selects from, the other controllers in number order, the
// bend range as its parameter sequence, then the selection it leaves, as the input left it.
void ChaseState::writechannel(SmfWriter& out, int channel) const {
    const Channel& c = channels_[channel];
    for (int k : {0, 32}) {
        if (c.control[k] >= 0)
            out.control(channel, k, c.control[k]);
    }
    if (c.program >= 0)
        out.program(channel, c.program);
    // Starts at 1 and skips 32 because the bank pair is already out. The parameter and data entry
    // controllers never got a value in control(), so they stay at -1 and are passed over.
    for (int k = 1; k < 128; k++) {
        if (k != 32 && c.control[k] >= 0)
            out.control(channel, k, c.control[k]);
    }
    bool range = c.bendrange[0] >= 0 || c.bendrange[1] >= 0;
    if (range) {
        out.control(channel, 101, 0);
        out.control(channel, 100, 0);
        if (c.bendrange[0] >= 0)
            out.control(channel, 6, c.bendrange[0]);
        if (c.bendrange[1] >= 0)
            out.control(channel, 38, c.bendrange[1]);
    }
    // The bend range sequence already leaves 0/0 selected, so that selection isn't repeated. With
    // param 0, 1 and a range of 2, the output gets 101=0, 100=0, 6=2, then 101=0, 100=1.
    if (c.selected == 1 && !(range && c.param[0] == 0 && c.param[1] == 0)) {
        for (int i = 0; i < 2; i++) {
            if (c.param[i] >= 0)
                out.control(channel, 101 - i, c.param[i]);
        }
    } else if (c.selected == 2) {
        for (int i = 2; i < 4; i++) {
            if (c.param[i] >= 0)
                out.control(channel, 99 - (i - 2), c.param[i]);
        }
    } else if (c.selected == 0 && range) {
        // The selection was reset after the bend range was set: none, as in the input.
        out.control(channel, 101, 127);
        out.control(channel, 100, 127);
    }
    if (c.bend >= 0)
        out.pitchbend(channel, c.bend);
    if (c.pressure >= 0)
        out.chanpressure(channel, c.pressure);
}

void NoteTable::clear() {
    memset(open_, 0, sizeof open_);
    memset(waiting_, 0, sizeof waiting_);
    memset(velocity_, 0, sizeof velocity_);
    pending_ = 0;
}

void NoteTable::on(int channel, int note, int velocity) {
    uint16_t& n = open_[channel][note];
    // The count stops at 65535 instead of wrapping to 0, which would make a sounding pitch look
    // silent.
    if (n < UINT16_MAX)
        n++;
    velocity_[channel][note] = (uint8_t)velocity;
}

bool NoteTable::off(int channel, int note) {
    uint16_t& n = open_[channel][note];
    if (n == 0)
        return false;
    n--;
    return true;
}

void NoteTable::alloff(int channel) {
    for (uint16_t& n : open_[channel])
        n = 0;
}

void NoteTable::pend() {
    pending_ = 0;
    for (int c = 0; c < 16; c++) {
        for (int k = 0; k < 128; k++) {
            waiting_[c][k] = open_[c][k];
            // Adds one for each pitch, not each note: a pitch struck three times waits as 3 but
            // adds 1 to pending_.
            pending_ += open_[c][k] > 0;
            open_[c][k] = 0;
        }
    }
}

bool NoteTable::unpend(int channel, int note) {
    uint16_t& n = waiting_[channel][note];
    if (n == 0)
        return false;
    // Only the last waiting note of a pitch lowers pending_, in step with how pend() counted it.
    if (--n == 0)
        pending_--;
    return true;
}

void NoteTable::strike(SmfWriter& out) {
    for (int c = 0; c < 16 && pending_ > 0; c++) {
        for (int k = 0; k < 128; k++) {
            if (waiting_[c][k] == 0)
                continue;
            // A count of 2 gives two note-ons and an open count of 2, so it takes two later
            // note-offs to end the pitch.
            for (; waiting_[c][k] > 0; waiting_[c][k]--) {
                out.noteon(c, k, velocity_[c][k]);
                on(c, k, velocity_[c][k]);
            }
            pending_--;
        }
    }
}

void NoteTable::end(SmfWriter& out) {
    for (int c = 0; c < 16; c++) {
        for (int k = 0; k < 128; k++) {
            // Counts down to 0 while writing, so a second call writes nothing more.
            for (; open_[c][k] > 0; open_[c][k]--)
                out.noteoff(c, k, 0);
        }
    }
}
