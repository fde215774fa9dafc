// The defaults of the callbacks: the per-controller ones reach control(), bendrange()
// re-creates its three messages, error() and warning() print, the rest stay silent.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

// Overrides only control() and deltatime(), so every other callback keeps its default.
class ControlOnly : public SmfReader {
public:
    using SmfReader::SmfReader;
    std::string log;
    int control(int channel, int controller, int value) override {
        log += "control " + std::to_string(channel) + " " + std::to_string(controller) + " " +
               std::to_string(value) + "\n";
        // Differs from the 1 that deltatime() returns, so a test can see this very result passed
        // on by another callback. A run() over such events still ends with 1.
        return 42;
    }
    int deltatime(uint32_t ticks) override {
        log += "deltatime " + std::to_string(ticks) + "\n";
        return 1;
    }
};

// Wraps the events, given as hex text, in a one-track file and returns its path. The name is the
// same each time, so a second call within one scratch directory replaces the earlier file.
std::string writetrack(const char* events) {
    std::string path = scratchpath("input.mid");
    writefile(path, onetrack(hexbytes(events)));
    return path;
}

TEST(CallbackDefaults, EveryControllerReachesControl) {
    // Only the first event carries the status byte B5 (channel 5); the rest use running status, so
    // 00 0A 0A is delta 0, controller 10, value 10. Controllers 100 and 101 come after 6 and with
    // nonzero values, so no bend range forms and each is reported singly.
    std::string path = writetrack(R"(
        00 B5 00 01  00 01 02  00 02 03  00 04 04  00 05 05  00 06 06  00 07 07  00 0A 0A
        00 0B 0B  00 20 20  00 40 40  00 5B 5B  00 5D 5D  00 60 60  00 61 61  00 64 64
        00 65 65  00 03 03  00 7F 7F
    )");
    ControlOnly r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.log,
              "deltatime 0\ncontrol 5 0 1\ndeltatime 0\ncontrol 5 1 2\ndeltatime 0\n"
              "control 5 2 3\ndeltatime 0\ncontrol 5 4 4\ndeltatime 0\ncontrol 5 5 5\n"
              "deltatime 0\ncontrol 5 6 6\ndeltatime 0\ncontrol 5 7 7\ndeltatime 0\n"
              "control 5 10 10\ndeltatime 0\ncontrol 5 11 11\ndeltatime 0\ncontrol 5 32 32\n"
              "deltatime 0\ncontrol 5 64 64\ndeltatime 0\ncontrol 5 91 91\ndeltatime 0\n"
              "control 5 93 93\ndeltatime 0\ncontrol 5 96 96\ndeltatime 0\ncontrol 5 97 97\n"
              "deltatime 0\ncontrol 5 100 100\ndeltatime 0\ncontrol 5 101 101\ndeltatime 0\n"
              "control 5 3 3\ndeltatime 0\ncontrol 5 127 127\n");
}

TEST(CallbackDefaults, PerControllerCallbacksReturnWhatControlReturned) {
    // No file is needed, since the callbacks are called directly and run() never is.
    ControlOnly r(nullptr);
    EXPECT_EQ(r.bankselect(0, 1), 42);
    EXPECT_EQ(r.volume(0, 1), 42);
    EXPECT_EQ(r.rpnmsb(0, 1), 42);
    EXPECT_EQ(r.bendrange(0, 2), 42);
    // bendrange() puts a zero deltatime() before its second and third messages only: the delta
    // time of the first is the caller's to report, and here nobody did.
    EXPECT_EQ(r.log,
              "control 0 0 1\ncontrol 0 7 1\ncontrol 0 101 1\ncontrol 0 101 0\ndeltatime 0\n"
              "control 0 100 0\ndeltatime 0\ncontrol 0 6 2\n");
}

TEST(CallbackDefaults, BendRangeBecomesItsThreeMessagesAgain) {
    // Parameter 0 is selected by 101 and 100, then set to 0C, 12 semitones. The log matches what
    // four separate controllers would give, with one deltatime() each; controller 7 shows that
    // reading resumes at the right byte.
    std::string path = writetrack("00 B3 65 00  00 B3 64 00  00 B3 06 0C  00 B3 07 64");
    ControlOnly r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.log,
              "deltatime 0\ncontrol 3 101 0\ndeltatime 0\ncontrol 3 100 0\ndeltatime 0\n"
              "control 3 6 12\ndeltatime 0\ncontrol 3 7 100\n");
}

// A subclass that overrides the three parameter callbacks sees them, not control().
TEST(CallbackDefaults, BendRangeThroughTheVirtualSlots) {
    struct Parameters : ControlOnly {
        using ControlOnly::ControlOnly;
        int rpnmsb(int channel, int value) override {
            log += "rpnmsb " + std::to_string(channel) + " " + std::to_string(value) + "\n";
            return 1;
        }
        int rpnlsb(int channel, int value) override {
            log += "rpnlsb " + std::to_string(channel) + " " + std::to_string(value) + "\n";
            return 1;
        }
        // Returns 7 where the other two return 1, which shows that bendrange() hands back the
        // result of its last message.
        int dataentry(int channel, int value) override {
            log += "dataentry " + std::to_string(channel) + " " + std::to_string(value) + "\n";
            return 7;
        }
    };
    Parameters r(nullptr);
    EXPECT_EQ(r.bendrange(9, 24), 7);
    EXPECT_EQ(r.log, "rpnmsb 9 0\ndeltatime 0\nrpnlsb 9 0\ndeltatime 0\ndataentry 9 24\n");
}

TEST(CallbackDefaults, EveryNoteOnAfterExactlyOneDeltaTime) {
    struct Notes : SmfReader {
        using SmfReader::SmfReader;
        std::string log;
        int deltatime(uint32_t ticks) override {
            log += "d" + std::to_string(ticks) + " ";
            return 1;
        }
        int noteon(int, int note, int) override {
            log += "n" + std::to_string(note) + " ";
            return 1;
        }
    };
    // Running status 90 outlasts both the real-time byte F8 and the empty text event, so 40 40 and
    // 41 40 are still note-ons. Each of those two events has its own delta time, hence the extra
    // d0 entries. The delta 83 00 is 3 * 128 + 0 = 384.
    std::string path = writetrack(R"(
        00 90 3C 40  10 3E 40  00 F8  00 40 40  00 FF 01 00  83 00 41 40  00 FF 2F 00
    )");
    Notes r(path.c_str());
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.log, "d0 n60 d16 n62 d0 d0 n64 d0 d384 n65 d0 ");
}

TEST(CallbackDefaults, PlainReaderIsSilentOnAValidFile) {
    // Takes in a bend range, a note ended by velocity 0 and a GM reset, besides plain events.
    std::string path = writetrack(R"(
        00 FF 03 01 41  00 C0 05  00 B0 07 64  00 B0 65 00  00 B0 64 00  00 B0 06 02
        00 90 3C 40  60 3C 00  00 F0 05 7E 7F 09 01 F7  00 FF 2F 00
    )");
    SmfReader r(path.c_str());
    testing::internal::CaptureStderr();
    int result = r.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, 1);
}

TEST(CallbackDefaults, ErrorsAndWarningsArePrinted) {
    // The value 80 is above 7F, which only warns and lets reading go on; the status F4 ends the
    // run with 0.
    std::string path = writetrack("00 B0 07 80  00 F4");
    SmfReader r(path.c_str());
    testing::internal::CaptureStderr();
    int result = r.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: invalid control value used\nerror: unexpected command byte F4\n");
    EXPECT_EQ(result, 0);
    // Offset 27 is the F4 byte itself: 14 bytes of file header, 8 of track header, 4 of the first
    // event and 1 of delta time come before it.
    EXPECT_EQ(r.geteventpos(), 0x1B);
}

}  // namespace
