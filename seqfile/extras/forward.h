// The forwarding rule shared by every reader that hands its callbacks on to a writer: the
// copier, the tools' splitter and merger. Not installed.
#ifndef SEQFILE_EXTRAS_FORWARD_H
#define SEQFILE_EXTRAS_FORWARD_H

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

#endif
