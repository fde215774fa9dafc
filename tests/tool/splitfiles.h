// How the tool's tests run it: in the test's scratch folder, on inputs that the support
// builds (format2() and the others in support/bytes.h).
#ifndef SEQFILE_TESTS_TOOL_SPLITFILES_H
#define SEQFILE_TESTS_TOOL_SPLITFILES_H

#include <string>
#include <vector>

#include "support/program.h"
#include "support/support.h"

// The scratch folder the tool runs in, so that the default names land there.
inline std::string scratchdir() { return scratchpath(""); }

inline ProgramRun split(const std::vector<std::string>& args) {
    return runprogram(SPLITSEQ_PATH, args, scratchdir());
}

#endif
