// The tool's program flow, apart from main so that tests can drive a splitter through it.
#ifndef SPLITSEQ_CLI_H
#define SPLITSEQ_CLI_H

#include "tool/splitter.h"

// Sets quiet, outprefix and inputname from the command line (argv[0] is the program's
// name). Ends the program with the usage text, status 1, when no file name is given or an
// option is not known; with the usage text on standard output for --help, and with the
// version line for --version, both status 0.
void parseargs(int argc, char** argv);

// Whether an opened input can be read: 1, or 0 after "%s: Is a directory\n" or "%s: input
// is not a seekable file\n" (a pipe, a FIFO, a terminal) with name on standard error.
int checkinput(const ByteSource& source, const char* name);

// Runs splitter over its input, named inputname, completes the file of a track that
// reading left open, and returns the exit status: 1 when the input could not be opened,
// checkinput refused it, reading stopped early or an output file could not be written,
// else 0. Faults that the reader reports end the program from inside the splitter's error().
int runsplitter(TrackSplitter& splitter);

#endif
