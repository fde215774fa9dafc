#include <gtest/gtest.h>

#include "support/recorder.h"
#include "support/support.h"

TEST(ReaderCore, FormatTwoHeaderWithNoTracks) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06      // MThd, length 6
        00 02 00 00 00 60            // format 2, no tracks, 96 ticks per quarter
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.log, "header 2 0 96\nprogress 100\nendoffile\n");
    EXPECT_EQ(r.result, 1);
}
