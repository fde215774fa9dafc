// A seeded generator of format-2 inputs that look like real sequences: one channel per track
// (a drum track on 9), notes under running status with note-offs as velocity-0 note-ons,
// controllers, program changes, pitch bend, some text and tempo events and short sysex.
// The same seed and sizes give the same bytes on every machine.
#ifndef SEQFILE_BENCH_GENERATE_H
#define SEQFILE_BENCH_GENERATE_H

#include <cstdint>
#include <cstdio>
#include <vector>

// The events that a split writes, in the order of the input, so that the writer can be
// timed alone on the same stream. Events that the split drops (key signature, the GM
// reset, the end of track) are kept as GENDROP so that their deltas still count.
enum GenKind : uint8_t {
    GENNOTEON,
    GENNOTEOFF,
    GENCONTROL,
    GENPROGRAM,
    GENPITCHBEND,
    GENCHANPRESSURE,
    GENTEXT,
    GENTEMPO,
    GENTIMESIG,
    GENSYSEX,
    GENDROP,
};

struct GenEvent {
    uint32_t delta;
    GenKind kind;
    uint8_t channel;
    uint8_t a;        // note, controller, program, pressure, text type, numerator
    uint8_t b;        // velocity, value, denominator exponent
    uint32_t value;   // pitch bend 0..16383, tempo, or the length of the data
    uint32_t offset;  // of the data (text, or sysex after its F0) in the pool
};

struct GenOptions {
    uint32_t seed = 1;
    int64_t size = 16 << 20;  // bytes of the whole file, approximately
    int tracks = 256;         // 1..32767
    int division = 480;
    // Every nonzero delta becomes one of 2^20..16777215 ticks: large, but below the
    // pause that draws a warning.
    bool largedeltas = false;
    // The tempo and time-signature events stand in track 1 alone, as in most songs: each
    // other track holds a text event of the same size in the place of each.
    bool conductor = false;
};

struct GenStream {
    std::vector<GenEvent> events;      // all tracks, each ending with its end of track
    std::vector<uint32_t> trackfirst;  // index of each track's first event, then the count
    std::vector<uint8_t> pool;
};

// Writes the file to out and returns the number of events in it (every delta time with its
// event; the three messages of a bend-range setting count as three). With stream not null,
// the events are also kept there.
int64_t generatemidi(const GenOptions& options, FILE* out, GenStream* stream);

// A format-1 file of a long tempo map for splitseq -tempomap: tempi tempo events shared
// among the tracks (1..32767), the first tracks taking one more when they do not divide
// evenly, each on a tick of its own with a note on and its note off at that tick after it.
// Returns the number of events, the ends of the tracks included.
int64_t generatetempi(int64_t tempi, int tracks, int division, FILE* out);

#endif
