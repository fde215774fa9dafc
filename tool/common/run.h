// The run of a tool over one input or over several into a folder (-d): the checks of an
// input before and after it is opened, standard input as "-", and the stop of one input's
// run from inside a callback.
#ifndef SEQTOOL_RUN_H
#define SEQTOOL_RUN_H

#include <cstdio>

#include "tool/common/command.h"

// What a tool that runs through runtool() does with one input: inputname names it, as the
// command line gave it; in is the stream to read, or null for the tool to open inputname
// itself; output names the file to write ("-": standard output). Returns the exit status.
typedef int (*ToolRun)(FILE* in, const char* output);

// The whole main of a tool with command.outdir: parses the command line, then runs each
// input through run, into *command.param or with -d into DIR/<the input's base name> (its
// extension replaced by command.outext when there is one), after
// a FIFO check (checkinputname()). "-" as the input is standard input, copied into a
// temporary file first unless it is a regular file. With -d, DIR must be a folder, the run
// goes on to the next input after one that failed, an output that is one of the inputs or
// that an earlier input of the run created is refused for its input, and every message of
// an input starts with its name (setlabel()). A stop from inside the reader (stoprun())
// ends only the input's run. Returns 1 when any input failed, else 0.
int runtool(int argc, char** argv, const ToolCommand& command, ToolRun run);

// Ends the run with status, for a stop from inside a callback: the program exits, or inside
// runtool() the input's run ends there and the next input follows.
[[noreturn]] void stoprun(int status);

// Whether name may be opened as an input, asked before opening it: 1, or 0 after "%s: input
// is not a seekable file\n" with name on standard error when it is a FIFO, which an open for
// reading would wait on until it had a writer.
int checkinputname(const char* name);
// What checkinputname() says of name, without the name and printing nothing: the text, or
// null when it may be opened.
const char* inputnamefault(const char* name);

// Whether an opened input can be read: 1, or 0 after "%s: Is a directory\n" or "%s: input
// is not a seekable file\n" (a pipe, a FIFO, a terminal) with name on standard error.
int checkinput(const ByteSource& source, const char* name);
// What checkinput() says of source, printing nothing: the text, or null when it can be read.
const char* inputfault(const ByteSource& source);

#endif
