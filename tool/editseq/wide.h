// Unsigned 128-bit arithmetic, for the exact products of times in ticks and tempos in
// microseconds: a track's time takes up to 59 bits and a tempo 24.
#ifndef EDITSEQ_WIDE_H
#define EDITSEQ_WIDE_H

__extension__ typedef unsigned __int128 Wide;

#endif
