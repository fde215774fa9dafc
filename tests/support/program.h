// Runs a program as a user would and captures what it printed.
#ifndef SEQFILE_TESTS_PROGRAM_H
#define SEQFILE_TESTS_PROGRAM_H

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRun {
    int status;       // the exit status, or 128 + signal number when it was killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// Where the program's standard input comes from: /dev/null, a file (path), or a pipe that
// the test fills with bytes and closes.
struct ProgramInput {
    enum Kind { NONE, FROMFILE, FROMPIPE } kind = NONE;
    std::string path;
    std::vector<uint8_t> bytes;
};

// Where the program's standard output goes, what it finds in its environment, and how
// long it may take.
struct ProgramSetup {
    // TOFILE: a file, read back after the run. TOPIPE: a pipe that the test empties while
    // the program runs. CLOSEDPIPE: a pipe whose reading end is closed at once, so that a
    // write to it ends the program with SIGPIPE.
    enum Output { TOFILE, TOPIPE, CLOSEDPIPE } output = TOFILE;
    std::vector<std::string> env;  // "NAME=value", added to the test's own
    // A program still running then is killed with SIGKILL (status 137), so that a program
    // that waits forever fails its test instead of stopping the suite.
    int seconds = 60;
};

// Runs path with args (argv[1] on) in folder dir (the current folder when empty), with
// standard input from input.
ProgramRun runprogram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& dir = "", const ProgramInput& input = {},
                      const ProgramSetup& setup = {});

#endif
