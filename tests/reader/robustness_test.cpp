// Inputs the fuzz targets found, each kept here at the level of the fault as well as in
// fuzz/crashes/.
#include <gtest/gtest.h>

#include "support/support.h"

namespace {

// A meta event longer than the window is skipped to its declared end without a read, so
// the reader can stand past the end of the input while the chunk goes on. The percentage
// of the input read is then still at most 100: neither 6989 nor a value wrapped to 16
// bits.
TEST(Robustness, ProgressPastTheEndOfTheInputIsAHundred) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 00 00 10 00      // MTrk, 4096 bytes, far more than the input holds
        00 FF 01 8F 50 61 62         // text of 2000 bytes, the input ends after two
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.log,
              "header 2 1 96\n"
              "warning midi event larger than internal bufsize ignored\n"
              "trackstart 1 4096 -1\n"
              "progress 75\n"
              "deltatime 0\n"
              "warning midi event larger than internal bufsize ignored\n"
              "textevent 1 2000 text null\n"
              "progress 100\n"
              "error unexpected end of file\n"  // the delta time, from read and readvarlen
              "error unexpected end of file\n"
              "deltatime 0\n"
              "error unexpected end of file\n");  // the status
}

// With a declared end far past the input, 2027 * 100 / 29 no longer fits 16 bits.
TEST(Robustness, ProgressFarPastTheEndDoesNotWrap) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 02 00 01 00 60
        4D 54 72 6B 7F 00 00 00
        00 FF 7F FF FF 7F 00         // sequencer meta of 2097151 bytes
    )");
    RunResult r = runall(file, 0, 0, true);
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.log.find("progress 100\nerror unexpected end of file\n"), std::string::npos)
        << r.log;
}

}  // namespace
