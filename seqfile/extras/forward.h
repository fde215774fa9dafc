// The forwarding rule shared by every reader that hands its callbacks on to a writer: the
// copier, the tools' splitter and merger. Not installed.
#ifndef SEQFILE_EXTRAS_FORWARD_H
#define SEQFILE_EXTRAS_FORWARD_H

#include "seqfile/internal.h"
#include "seqfile/seqfile"

// Calls the writer operation op of dest with a callback's arguments unchanged and returns
// what a forwarding callback returns, 1. op names the operation at compile time, so the
// call is as direct as one written out: return forwardto<&SmfWriter::volume>(w, c, v);
// dest must not be null.
template <auto op, typename... Args>
inline int forwardto(SmfWriter* dest, Args... args) {
    (dest->*op)(args...);
    return 1;
}

// forwardto while there is a destination; without one the callback does nothing.
template <auto op, typename... Args>
inline int forwardifdest(SmfWriter* dest, Args... args) {
    return dest == nullptr ? 1 : forwardto<op>(dest, args...);
}

// A channel message through a map of 16 output channels, -1 for one dropped:
// forwardifdest with the mapped channel in front of the other arguments. The reader
// passes the low four bits of a status byte; a subclass that calls a mapped callback
// itself keeps channel to 0..15.
template <auto op, typename... Args>
inline int forwardmapped(SmfWriter* dest, const int16_t* map, int channel, Args... args) {
    SEQFILE_REQUIRE(channel >= 0 && channel < 16);
    int out = map[channel];
    return out < 0 ? 1 : forwardifdest<op>(dest, out, args...);
}

#endif
