/*
 * Runs the tool once on the sample file and accepts only status 0 with nothing on standard output.
 */
#include <gtest/gtest.h>

#include "support/program.h"
#include "support/support.h"

TEST(ToolSmoke, SplitsTheShippedSample) {
    ProgramRun r = runprogram(SPLITSEQ_PATH, {"-q", "-prefix", scratchpath("t"),
                                              std::string(SOURCE_DIR) + "/examples/sample.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}
