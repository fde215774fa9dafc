// What every tool shares: the command-line rules, the opening of the input, the progress
// display, the messages of a read that failed, the check that an output is not the input,
// the creation of an output file, and the reader that forwards to it (ToolReader). A tool
// that writes one output per input also shares its main, runtool(): a run over several
// inputs (-d), standard input and output as "-", and outputs that cannot seek.
#ifndef SEQTOOL_CLI_H
#define SEQTOOL_CLI_H

#include <cstdio>
#include <cstdlib>

#include "seqfile/seqfile"

using namespace seqfile;

// Set from the command line and shared by main and the callbacks.
extern const char* inputname;  // the file name argument itself, not a copy
extern int quiet;              // -q: no progress display; every message is still printed

// One tool's command line: its name, its usage text, its one option that takes a
// parameter and, for a tool that has one, an option without.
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
    // Set by a tool that reads every file named and writes no file (infoseq): its file names
    // are every argument from the first one on, "-" among them, an option after a file name
    // is refused as with outdir, and -h is --help.
    bool filelist = false;
};

// Sets quiet, *command.param, *command.flagon and inputname from the command line (argv[0]
// is the program's name) and returns the index in argv of the first file name. Options
// count only before the file name, each a whole argument. Ends the program with the usage
// text, status 1, when no file name is given or an option is not known; with the usage text
// on standard output for --help, and with the version line for --version, both status 0.
// With command.outdir or command.filelist, the file names are every argument from there on,
// and it ends the program with status 1 after one line on standard error when one of them
// is an option ("option -q after the file name: options come first"); with outdir also when
// -d comes with the tool's option, when there is more than one without -d, and when one is
// "-" with -d: all before any file is looked at.
int parseargs(int argc, char** argv, const ToolCommand& command);

// What a tool that runs through runtool() does with one input: inputname names it, as the
// command line gave it; in is the stream to read, or null for the tool to open inputname
// itself; output names the file to write ("-": standard output). Returns the exit status.
typedef int (*ToolRun)(FILE* in, const char* output);

// The whole main of a tool with command.outdir: parses the command line, then runs each
// input through run, into *command.param or with -d into DIR/<the input's base name>, after
// a FIFO check (checkinputname()). "-" as the input is standard input, copied into a
// temporary file first unless it is a regular file. With -d, DIR must be a folder, the run
// goes on to the next input after one that failed, an output that is one of the inputs or that an
// earlier input of the run created is refused for its input, and every message of an input
// starts with its name (showlabel()). A stop from inside the reader (ToolReader's quit())
// ends only the input's run. Returns 1 when any input failed, else 0.
int runtool(int argc, char** argv, const ToolCommand& command, ToolRun run);

// In a run of several inputs (-d), "NAME: " on stream with inputname, for a message that
// does not name its input by itself; nothing otherwise, so a single run's messages keep
// their form.
void showlabel(FILE* stream);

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

// Standard input for the reader, which measures its input and seeks in it: a regular file
// as it is, anything else (a pipe, a terminal) copied to its end into a temporary file
// first, which has no name. Null after the message when that failed.
FILE* openstdin();

// "%-3d%%\r" on standard error unless quiet, so that each report overwrites the last.
void showprogress(int percent);

// "// error: TEXT" on standard output: a fault that the reader found in the input.
void showreaderror(const char* message);

// "NAME: midi read error at XXXX" on standard error, with inputname and the reader's event
// position in hexadecimal: reading stopped early without reporting a fault.
void showreadstopped(const SmfReader& reader);

// 1 when name is the file that in reads (same device and inode), which opening name for
// writing would truncate. Without a stream, the file named inputname is compared. The name
// "-" stands for standard output.
int isinputfile(FILE* in, const char* name);

// A writer on name, announced with "writing NAME" on standard error, -q or not. Null after
// the message when name is the input file, memory ran out or the file cannot be created.
// For a tool that runs through runtool(), "-" is standard output, and an output that cannot
// seek (standard output, a FIFO, a terminal) is written to a temporary file, which has no
// name once the writer has opened it, and copied to its destination when finishoutput()
// completes it; for the others an output is always the file of that name.
SmfWriter* createoutput(FILE* in, const char* name);

// createoutput() without its check and its announcement: the writer, or null after the
// message when memory ran out or name or a temporary file cannot be created.
SmfWriter* openoutput(const char* name);

// A new empty temporary file in TMPDIR, or /tmp when that is not set, opened for reading
// and writing: its descriptor, with its name in path, or -1 after "temporary file in DIR:
// TEXT" on standard error. The caller removes the name as soon as it has opened it, so the
// file goes with the last descriptor however the program ends.
int maketemp(char* path, size_t size);

// Completes and closes out as close() does, then copies it to its destination when it went
// through a temporary file; 1 when all of it succeeded, else 0 after the message. The copy
// is made only of a complete file: after a failed write nothing reaches the destination.
int finishoutput(SmfWriter* out);

// For a tool that reads the merged stream of TrackMerger, from its header(): 1 after the
// message on standard error when the input is of format 2 or has a track count the merger
// refuses, else 0. takes ends the message of too many tracks, "This file has N tracks;
// TAKES at most 255.": "mergeseq merges", "chanseq takes".
int refusemerged(int format, int ntracks, const char* takes);

// The channel prefix and port events that a tool leaves out of its tracks, each kind warned
// about once through the reader's warning(): the first channel prefix, and a port other
// than the first one named. Port events that all name one port are left out silently.
class LeftOutEvents {
public:
    void channelprefix(SmfReader& reader);
    void port(SmfReader& reader, int port);

private:
    int16_t firstport_ = -1;  // the first port named, -1 none
    uint8_t portwarned_ = 0;
    uint8_t prefixwarned_ = 0;
};

// A tool's reader: every event goes to the tool's output, the destination, through
// SmfForwarder (the direct form unless the tool routes channels to writers of their own),
// and a fault that the reader reports completes that output and ends the program (the
// merging tools salvage instead: salvage.h). A tool derives from it and overrides only what
// it drops or redirects.
template <class Base, bool DIRECT = SMFDIRECT>
class ToolReader : public SmfForwarder<Base, DIRECT> {
public:
    using SmfForwarder<Base, DIRECT>::SmfForwarder;
    ~ToolReader() override { closeoutput(); }

    // Completes and closes the destination, if one is open, deletes it and clears every
    // destination; 0 when a write, the close or the copy out of a temporary file failed
    // (each is reported), which also sets getoutputfailed(). Writers set for single
    // channels are the tool's to close.
    int closeoutput() {
        SmfWriter* out = this->getdest();
        if (out == nullptr)
            return 1;
        this->cleardest();
        int ok = finishoutput(out);
        delete out;
        if (!ok)
            outputfailed_ = 1;
        return ok;
    }
    int getoutputfailed() const { return outputfailed_; }

    // In a run of several inputs the reader's text follows the input's name.
    int warning(const char* message) override {
        showlabel(stderr);
        return Base::warning(message);
    }

    // Whether the input opened and can be read: 1, or 0 after the system's message for a
    // file that could not be opened (perror()) or checkinput()'s.
    int inputok() {
        if (this->getfile() == nullptr) {
            perror(inputname);
            return 0;
        }
        return checkinput(*this, inputname);
    }

    // splitseq's: the output keeps the events read so far and gets its end-of-track event
    // and lengths, so no malformed file is left behind; then the fault is shown and the
    // program ends. The merging tools salvage instead (salvage.h).
    int error(const char* message) override {
        closeoutput();
        showreaderror(message);
        quit(1);
        return 0;  // an override of quit() may not be declared to end the program
    }

protected:
    // Ends the program with status, or the input's run inside runtool() (stoprun()); a
    // harness that must go on after a stop overrides it and must not return into the
    // reader.
    virtual void quit(int status) { stoprun(status); }

private:
    int outputfailed_ = 0;
};

#endif
