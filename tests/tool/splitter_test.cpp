// TrackSplitter driven in-process: the paths the command line cannot reach, and the stop
// through quit() that a harness turns into an exception.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "tool/splitseq/splitseq.h"

namespace {

struct Stopped {
    int status;
};

// Stops by throwing instead of exiting, as a harness does.
class StoppingSplitter : public TrackSplitter {
public:
    using TrackSplitter::TrackSplitter;

protected:
    void quit(int status) override { throw Stopped{status}; }
};

// Its error() only records, so reading goes on as the reader decides: a failed event
// ends the run with 0 inside the track, without a track end.
class SilentSplitter : public StoppingSplitter {
public:
    using StoppingSplitter::StoppingSplitter;
    std::string errors;
    int error(const char* message) override {
        errors += message;
        errors += "\n";
        return 0;
    }
};

class SplitterClass : public testing::Test {
protected:
    void SetUp() override {
        quiet = 1;
        prefix = scratchpath("out");
        outprefix = prefix.c_str();
    }
    void TearDown() override {
        outprefix = "out";
        quiet = 0;
    }
    std::string prefix;
};

// The header, one track of a note on and a bad command 96 ticks later, in 19 bytes.
const char* const BROKEN = R"(
    4D 54 68 64 00 00 00 06 00 02 00 01 00 60
    4D 54 72 6B 00 00 00 07
    00 90 3C 64     // note on
    60 F1 00        // no such command
)";

// What out1.mid holds once the track broken off above is completed.
const char* const BROKENOUT = R"(
    4D 54 68 64 00 00 00 06 00 00 00 01 00 60
    4D 54 72 6B 00 00 00 0F
    00 FF 51 03 07 A1 20
    00 90 3C 64
    60 FF 2F 00     // the delta read before the bad command
)";

TEST_F(SplitterClass, WriterLeftOpenByRunIsClosedByTheStepAfterIt) {
    std::string in = scratchpath("in.mid");
    writefile(in, hexbytes(BROKEN));
    SilentSplitter splitter(in.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(splitter.run(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "writing " + prefix + "1.mid\n");
    EXPECT_EQ(splitter.errors, "unexpected command byte F1\n");
    ASSERT_NE(splitter.getdest(), nullptr);  // no track end came

    EXPECT_EQ(splitter.closeoutput(), 1);
    EXPECT_EQ(splitter.getdest(), nullptr);
    EXPECT_EQ(splitter.getoutputfailed(), 0);
    EXPECT_EQ(hexstring(readfile(prefix + "1.mid")), hexstring(hexbytes(BROKENOUT)));
}

TEST_F(SplitterClass, ClosingWithNothingOpenDoesNothing) {
    TrackSplitter splitter(scratchpath("in.mid").c_str());
    EXPECT_EQ(splitter.closeoutput(), 1);
    EXPECT_EQ(splitter.getdest(), nullptr);
    EXPECT_EQ(splitter.getoutputfailed(), 0);
}

TEST_F(SplitterClass, ErrorCompletesTheFileBeforeItStops) {
    std::string in = scratchpath("in.mid");
    writefile(in, hexbytes(BROKEN));
    StoppingSplitter splitter(in.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        splitter.run();
    } catch (const Stopped& stop) {
        status = stop.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "writing " + prefix + "1.mid\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "// error: unexpected command byte F1\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(splitter.getdest(), nullptr);
    EXPECT_EQ(hexstring(readfile(prefix + "1.mid")), hexstring(hexbytes(BROKENOUT)));
}

// A refused track start leaves no writer behind when quit() returns control by throwing.
struct RefusalCase {
    const char* name;
    std::string prefix;  // relative to the scratch folder
    bool named;          // the message starts with the output name
    std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SplitterRefusal : public SplitterClass, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SplitterRefusal, LeavesNoWriter) {
    const RefusalCase& c = GetParam();
    std::string in = scratchpath("in.mid");
    writefile(in, hexbytes("4D 54 68 64 00 00 00 06 00 02 00 01 00 60"
                           "4D 54 72 6B 00 00 00 04 00 FF 2F 00"));
    prefix = scratchpath(c.prefix);
    outprefix = prefix.c_str();
    StoppingSplitter splitter(in.c_str());
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        splitter.run();
    } catch (const Stopped& stop) {
        status = stop.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), (c.named ? prefix + "1.mid" : "") + c.err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(splitter.getdest(), nullptr);
}

const RefusalCase refusals[] = {
    {"missingfolder", "nodir/x", true, ": No such file or directory\n"},
    {"nametoolong", std::string(300, 'z'), false, "output file name too long\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitterRefusal, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
