// A tool's command line and its console: the options and file names it takes, the names it
// keeps for the whole run, and the forms that its messages on standard error share (the
// input's label in a run of several inputs, the progress display, a system error).
#ifndef SEQTOOL_COMMAND_H
#define SEQTOOL_COMMAND_H

#include <cstdio>

#include "seqfile/seqfile"

using namespace seqfile;

// Set from the command line and shared by main and the callbacks.
extern const char* inputname;  // the file name argument itself, not a copy
extern int quiet;              // -q: no progress display; every message is still printed

// An option of a tool's own: one that takes the argument after it, whatever that is, or a
// flag. Like the others it counts only before the file name, and the last one given wins.
struct ToolOption {
    const char* name;    // "-from"
    const char** param;  // receives the argument after it, the argument itself; null: a flag
    int* flagon;         // a flag's: set to 1 when it is given
};

// One tool's command line: its name, its usage text, its one option that takes a
// parameter and, for a tool that has one, an option without, and any options of its own.
struct ToolCommand {
    const char* name;            // "splitseq", "mergeseq": the start of the --version line
    const char* usage;           // all its lines, each ending in a newline
    const char* option;          // "-prefix", "-o"
    const char** param;          // receives the argument after option, the argument itself
    const char* flag = nullptr;  // "-tempomap", or null: the tool has none
    int* flagon = nullptr;       // set to 1 when flag is given
    // Set by a tool whose option names its one output, and which runs through runtool():
    // receives the argument after -d DIR. Its command line then takes more than one file
    // name with -d and "-" as a file name, and refuses an option after a file name.
    const char** outdir = nullptr;
    // With -d, the extension that replaces the input's in the output's name (".txt"), or
    // null: the output takes the input's base name as it is.
    const char* outext = nullptr;
    // Set by a tool that reads every file named and writes no file (infoseq): its file names
    // are every argument from the first one on, "-" among them, an option after a file name
    // is refused as with outdir, and -h is --help.
    bool filelist = false;
    // The tool's options beyond those above, ended by an entry whose name is null; or null.
    const ToolOption* options = nullptr;
    // -h is --help too.
    bool shorthelp = false;
    // Called once the whole command line is read, before any file is looked at: a tool
    // whose options take values checks them there, and ends the program with status 1
    // after its message on standard error for a bad one. Null: nothing to check.
    void (*checkoptions)() = nullptr;
};

// Sets quiet, *command.param, *command.flagon, the tool's own options and inputname from the
// command line (argv[0] is the program's name) and returns the index in argv of the first
// file name. Options count only before the file name, each a whole argument. Ends the
// program with the usage text, status 1, when no file name is given or an option is not
// known; with the usage text on standard output for --help (and -h with filelist or
// shorthelp), and with the version line for --version, both status 0. With command.outdir
// or command.filelist, the file names are every argument from there on, and it ends the
// program with status 1 after one line on standard error when one of them is an option
// ("option -q after the file name: options come first"); with outdir also when -d comes
// with the tool's option, when there is more than one without -d, and when one is "-" with
// -d: all before any file is looked at. Then command.checkoptions, if any, is called.
int parseargs(int argc, char** argv, const ToolCommand& command);

// The name that every message of an input starts with in a run of several inputs, or null
// (the default) in a run of one, whose messages keep their form. The name is kept, not
// copied.
void setlabel(const char* name);

// "NAME: " on stream with the label set, for a message that does not name its input by
// itself; nothing without one.
void showlabel(FILE* stream);

// "%-3d%%\r" on standard error unless quiet, so that each report overwrites the last.
void showprogress(int percent);

// What perror(name) prints for the error number error, after the label; a name that is
// empty gets no "NAME: " of its own.
void showsystemerror(const char* name, int error);

#endif
