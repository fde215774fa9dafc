// The GoogleTest part of the test support: scratch folders of the running test and runs of
// the recorder over a file written there. The parts without GoogleTest come with it.
#ifndef SEQFILE_TESTS_SUPPORT_H
#define SEQFILE_TESTS_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"
#include "support/recorder.h"

// A path for name inside a scratch folder of the running test, which is made empty on
// first use by each test.
std::string scratchpath(const std::string& name);

struct RunResult {
    std::string log;
    int result;
    int32_t eventpos;
};

// Writes file to the test's scratch folder and runs a Recorder over it.
RunResult runall(const std::vector<uint8_t>& file, uint16_t flags = 0, uint8_t load = 0,
                 bool withprogress = false);
std::string runlog(const std::vector<uint8_t>& file, uint16_t flags = 0, uint8_t load = 0,
                   bool withprogress = false);

#endif
