// The fuzz targets' entry points, compiled into the libFuzzer targets and into the replay
// runner alike. Each takes one input of any bytes and stops the process with abort() and a
// line that starts with "finding:" when the library or the tool misbehaves on it.
#ifndef SEQFILE_FUZZ_HARNESS_H
#define SEQFILE_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>

// SmfReader over the bytes with several option words, each from a caller's stream and
// again with the whole input loaded; both runs must report the same.
void fuzzreader(const uint8_t* data, size_t size);
// TrackMerger over the bytes, with the same pairs of runs.
void fuzzmerger(const uint8_t* data, size_t size);
// The tool's TrackSplitter over the bytes as an input file in a scratch folder, or its
// TempoSplitter for a share of the inputs; every output is read back and must hold the
// events of its input track, with -tempomap the tempo map of every other track as well.
void fuzzsplit(const uint8_t* data, size_t size);
// The merge tool over the bytes as an input file in a scratch folder: its input check, then
// its merger. The input must stay as it was, and an accepted input must leave a complete
// format-0 file of one track, whatever follows the header.
void fuzzmerge(const uint8_t* data, size_t size);
// The channel tool over the bytes as an input file in a scratch folder: its input check,
// then its sorter. The input must stay as it was, no temporary file may stay open, and an
// accepted input must leave a complete format-1 file whose tracks after the first hold one
// channel each.
void fuzzchanseq(const uint8_t* data, size_t size);
// The edit tool over the bytes as an input file in a scratch folder, with options chosen
// from a hash of the bytes: the input must stay as it was, a refused input must leave no
// file, and an accepted one a complete file of its format and division that holds nothing
// the options leave out, with a cut every note ended.
void fuzzeditseq(const uint8_t* data, size_t size);

// dumpseq over the bytes as an input file, in both forms; a file that the plain reader reads
// without a fault must come back byte for byte from undumpseq of its text.
void fuzzdump(const uint8_t* data, size_t size);
// undumpseq over the bytes as a text, in both forms: a fault refused with its line, or a
// file that the plain reader reads without a fault and that dumpseq dumps whole.
void fuzzundump(const uint8_t* data, size_t size);
// infoseq's report of the bytes as an input file in a scratch folder, read from the file and
// again with the whole input loaded: both the same, the JSON form one line of valid JSON
// whose status agrees with the facts, and the facts in agreement with each other.
void fuzzinfoseq(const uint8_t* data, size_t size);

// Names the input in finding reports (the replay runner passes the file name).
void setinputname(const char* name);

#endif
