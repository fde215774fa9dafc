// Runs a program as a user would and captures what it printed.
#ifndef SEQFILE_TESTS_PROGRAM_H
#define SEQFILE_TESTS_PROGRAM_H

#include <string>
#include <vector>

struct ProgramRun {
    int status;       // the exit status, or 128 + signal number when it was killed
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs path with args (argv[1] on) in folder dir (the current folder when empty), with
// standard input closed.
ProgramRun runprogram(const std::string& path, const std::vector<std::string>& args,
                      const std::string& dir = "");

#endif
