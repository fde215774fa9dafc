// A tool's output files and its temporary files: the check that an output is not the
// input, the creation of an output's writer, whose reports follow the input's label, and
// its completion; the spool, where every temporary file is made; an output that cannot
// seek written through one, and standard input read through one.
#ifndef SEQTOOL_OUTPUT_H
#define SEQTOOL_OUTPUT_H

#include <cstdio>

#include "tool/common/command.h"

// A tool's writer: in a run of several inputs its reports follow the input's name, as the
// reader's do.
class LabelledWriter : public SmfWriter {
public:
    using SmfWriter::SmfWriter;
    void error(const char* message) override {
        showlabel(stderr);
        SmfWriter::error(message);
    }
    void warning(const char* message) override {
        showlabel(stderr);
        SmfWriter::warning(message);
    }
};

// Set by runtool() before it runs an input, for the tools that run through it: "-" then
// names standard output, and an output that cannot seek (standard output, a FIFO, a
// terminal) is written through a temporary file. Clear, an output is always the file of
// that name.
extern int streamoutput;

// 1 when name is the file that in reads (same device and inode), which opening name for
// writing would truncate. Without a stream, the file named inputname is compared. The name
// "-" stands for standard output.
int isinputfile(FILE* in, const char* name);

// A writer on name, announced with "writing NAME" on standard error, -q or not. Null after
// the message when name is the input file, memory ran out or the file cannot be created.
// With streamoutput, an output that cannot seek is written to the spool (openspool()) and
// copied to its destination when finishoutput() completes it.
SmfWriter* createoutput(FILE* in, const char* name);

// createoutput() without its check and its announcement: the writer, or null after the
// message when memory ran out or name or its spool cannot be created.
SmfWriter* openoutput(const char* name);

// A text output, for a tool whose output is not a MIDI file (dumpseq): name opened for
// writing, made as an output of openoutput() is, so that a run over several inputs knows it
// made it. Null, with errno set and nothing printed, when it cannot be created.
FILE* opentextoutput(const char* name);

// How many outputs openoutput() and opentextoutput() have made: a run over several inputs
// compares the count before and after an input's run to know whether that input made its
// output.
int getoutputsmade();

// Completes and closes out as close() does, then copies it to its destination when it went
// through a temporary file; 1 when all of it succeeded, else 0 after the message. The copy
// is made only of a complete file: after a failed write nothing reaches the destination.
int finishoutput(SmfWriter* out);

// Closes out and leaves nothing of it: a temporary file is not copied to its destination,
// and a file created by its name is removed. For an output found to be wrong before it was
// complete.
void discardoutput(SmfWriter* out);

// The spool, where every temporary file of a tool is made: an empty file in TMPDIR, or
// /tmp when that is not set, opened for reading and writing, whose name is removed at
// once, so that it goes with its stream however the program ends. Its stream, for the
// caller to close, or null after "temporary file in DIR: TEXT" on standard error.
FILE* openspool();
// "temporary file: TEXT" for error on standard error, after the label: a read or a write
// of a spool that failed.
void showspoolerror(int error);

// Standard input for the reader, which measures its input and seeks in it: a regular file
// as it is, anything else (a pipe, a terminal) copied to its end into the spool first. Null
// after the message when that failed.
FILE* openstdin();

#endif
