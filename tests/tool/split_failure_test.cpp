// The tool on inputs and outputs that go wrong: every file it leaves behind is complete,
// the input is never overwritten, and no failure ends with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "splitfiles.h"

namespace {

// Takes a name inside the scratch directory and gives the file as hex text, so a failed comparison
// shows readable bytes.
std::string filehex(const std::string& name) { return hexstring(readfile(scratchpath(name))); }

// The bad byte comes when out1.mid is complete and out2.mid is begun. The tool still closes
// out2.mid with an end of track, then stops without starting track 3.
TEST(SplitReadError, FinishesTheInterruptedFileFirst) {
    writefile(scratchpath("in.mid"), format2(96, {
                                                     "00 FF 2F 00",
                                                     "00 90 3C 64  // note on\n"
                                                     "60 80 3C 40  // note off\n"
                                                     "30 F1 00     // no such command\n"
                                                     "00 FF 2F 00",
                                                     "00 FF 2F 00",
                                                 }));
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "// error: unexpected command byte F1\n");
    EXPECT_EQ(r.err, "writing out1.mid\nwriting out2.mid\n");
    EXPECT_EQ(filehex("out1.mid"), hexstring(EMPTYOUT));
    // The note off has velocity 40 hex and so keeps its status 80; with velocity 0 it would be
    // written as a note on by running status.
    EXPECT_EQ(filehex("out2.mid"), hexstring(splitout(R"(
        00 90 3C 64
        60 80 3C 40
        30 FF 2F 00                 // with the delta read before the bad event
    )")));
    EXPECT_FALSE(fileexists(scratchpath("out3.mid")));
}

TEST(SplitReadError, ProgressBeforeTheErrorStaysOnStandardError) {
    // 33 bytes: events at 22 and 26 give 66 and 78 per cent.
    writefile(scratchpath("in.mid"), format2(96, {"00 90 3C 64  60 F4 00  00 FF 2F 00"}));
    // The percentage is the event's offset times 100 over the file size, rounded down: 2200 / 33
    // gives 66 and 2600 / 33 gives 78. Offset 26 is where the bad event starts, so its progress is
    // printed before the error stops the run, and no 100% follows.
    ProgramRun r = split({"in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "// error: unexpected command byte F4\n");
    EXPECT_EQ(r.err, "writing out1.mid\n66 %\r78 %\r");
}

TEST(SplitReadError, OtherChunkInPlaceOfATrack) {
    std::vector<uint8_t> file = format2(96, {"00 FF 2F 00", "00 FF 2F 00"});
    // The file header takes 14 bytes and the first chunk 8 plus a body of 4, so the second chunk
    // starts at 26 and this is the last letter of its type.
    file[26 + 3] = 0x01;  // the second chunk's type is no longer four characters
    writefile(scratchpath("in.mid"), file);
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "// error: missing midi track MTrk\n");
    EXPECT_EQ(r.err, "writing out1.mid\n");
    EXPECT_EQ(filehex("out1.mid"), hexstring(EMPTYOUT));
    // The chunk type is checked before the output is opened, so a refused chunk leaves neither a
    // file nor a "writing" line.
    EXPECT_FALSE(fileexists(scratchpath("out2.mid")));
}

TEST(SplitReadError, InputCutShortInsideALongTrack) {
    // 200 notes, 1201 bytes, then a note cut short by the end of the input; the chunk
    // length counts the whole note. The channel scan stops within the first 1024 bytes,
    // so the end of the input is met after the track has started.
    std::string body = "00 90 3C 64  00 3C 00 ";
    for (int i = 1; i < 200; i++)
        body += "00 3C 64  00 3C 00 ";
    std::vector<uint8_t> file = format2(96, {body + "00 3C 64"});
    // The chunk length is already set by now: it promises 1204 bytes, and 1203 are left.
    file.pop_back();  // the velocity
    writefile(scratchpath("in.mid"), file);

    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "// error: unexpected end of file\n");
    EXPECT_EQ(r.err, "writing out1.mid\n");
    // The notes with running status (a note off of velocity 0 after a note on keeps the
    // note-on status).
    std::string expected = "00 90 3C 64  00 3C 00 ";
    for (int i = 1; i < 200; i++)
        expected += "00 3C 64  00 3C 00 ";
    expected += "00 FF 2F 00";
    EXPECT_EQ(filehex("out1.mid"), hexstring(splitout(expected)));
}

// A short last track cut by the end of the input, inside an event or inside a delta, within
// the bytes the channel scan covers: the track's file is written with the events before the
// cut, and the fault is shown once.
TEST(SplitReadError, ShortTrackCutShortKeepsItsEvents) {
    struct Cut {
        const char* name;
        const char* body;  // the second track, whole
        size_t cut;        // bytes the input lacks of it
        const char* kept;  // the second file's events
    };
    const Cut cuts[] = {
        // The delta before the cut event was read: the end of track carries it.
        {"insideanevent", "00 90 3C 64  60 80 3C 40", 1, "00 90 3C 64  60 FF 2F 00"},
        // A delta that is not whole gives no time to anything.
        {"insideadelta", "00 90 3C 64  81 00 80 3C 40", 4, "00 90 3C 64  00 FF 2F 00"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = format2(96, {"00 FF 2F 00", c.body});
        file.resize(file.size() - c.cut);
        writefile(scratchpath("in.mid"), file);
        ProgramRun r = split({"-q", "in.mid"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "// error: unexpected end of file\n");
        EXPECT_EQ(r.err, "writing out1.mid\nwriting out2.mid\n");
        EXPECT_EQ(filehex("out1.mid"), hexstring(EMPTYOUT));
        EXPECT_EQ(filehex("out2.mid"), hexstring(splitout(c.kept)));
    }
}

TEST(SplitOutputName, TooLongStopsBeforeCreatingTheFile) {
    // With "d/" and 248 letters, "...9.mid" takes 255 bytes and fits with its zero;
    // "...10.mid" does not.
    std::vector<std::string> tracks(10, "00 FF 2F 00");
    writefile(scratchpath("in.mid"), format2(96, tracks));
    ASSERT_EQ(system(("mkdir -p '" + scratchdir() + "d'").c_str()), 0);
    // The part after "d/" is at most 254 bytes even for file 10, within the usual limit of 255 for
    // one file name. The refusal therefore comes from the tool's own limit on the whole path and
    // not from the file system.
    std::string prefix = "d/" + std::string(248, 'x');
    ProgramRun r = split({"-q", "-prefix", prefix, "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string err;
    for (int i = 1; i <= 9; i++)
        err += "writing " + prefix + std::to_string(i) + ".mid\n";
    // The tenth name has no "writing" line, because its length is checked before the file is
    // announced.
    EXPECT_EQ(r.err, err + "output file name too long\n");
    for (int i = 1; i <= 9; i++)
        EXPECT_EQ(filehex(prefix + std::to_string(i) + ".mid"), hexstring(EMPTYOUT))
            << "track " << i;
    EXPECT_FALSE(fileexists(scratchpath(prefix + "10.mid")));
}

TEST(SplitOutputName, FarTooLongIsRefusedWithoutOverflow) {
    writefile(scratchpath("in.mid"), format2(96, {"00 FF 2F 00"}));
    ProgramRun r = split({"-q", "-prefix", std::string(1000, 'y'), "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "output file name too long\n");
}

// Without -prefix the first output is out1.mid, here the input itself. Opening it for writing
// would empty the input, so the tool must compare the two files before it opens the output.
TEST(SplitOutputName, InputNamedLikeTheFirstOutput) {
    std::vector<uint8_t> input = format2(96, {"00 FF 2F 00"});
    writefile(scratchpath("out1.mid"), input);
    ProgramRun r = split({"-q", "out1.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "out1.mid: output file is the input file\n");
    EXPECT_EQ(filehex("out1.mid"), hexstring(input));
}

TEST(SplitOutputName, HardLinkToTheInput) {
    std::vector<uint8_t> input = format2(96, {"00 FF 2F 00", "00 FF 2F 00"});
    writefile(scratchpath("in.mid"), input);
    // A second name for the same file, which a comparison of names would not find. As it is the
    // second output, the test also shows that the check is made again after the first file.
    ASSERT_EQ(link(scratchpath("in.mid").c_str(), scratchpath("out2.mid").c_str()), 0);
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "writing out1.mid\nout2.mid: output file is the input file\n");
    EXPECT_EQ(filehex("out1.mid"), hexstring(EMPTYOUT));
    EXPECT_EQ(filehex("in.mid"), hexstring(input));
}

TEST(SplitOutputName, SymbolicLinkToTheInputThroughThePrefix) {
    std::vector<uint8_t> input = format2(96, {"00 FF 2F 00"});
    writefile(scratchpath("in.mid"), input);
    ASSERT_EQ(mkdir(scratchpath("sub").c_str(), 0755), 0);
    // The target is resolved from the link's own directory, so ../in.mid is the input in the
    // scratch directory. The check has to follow the link to see that.
    ASSERT_EQ(symlink("../in.mid", scratchpath("sub/t1.mid").c_str()), 0);
    ProgramRun r = split({"-q", "-prefix", "sub/t", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sub/t1.mid: output file is the input file\n");
    EXPECT_EQ(filehex("in.mid"), hexstring(input));
}

// /dev/full can be opened, but every write to it fails for lack of space. Unlike a bad name, a
// write error does not end the run: the next track is still written, and its success does not
// clear the status of 1.
TEST(SplitWriteError, FullDeviceFailsOneFileAndTheRestAreWritten) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    writefile(scratchpath("in.mid"), format2(96, {"00 FF 2F 00", "00 FF 2F 00"}));
    ASSERT_EQ(symlink("/dev/full", scratchpath("out1.mid").c_str()), 0);
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "writing out1.mid\n"
              "midi write error: write error (maybe disk full)\n"
              "writing out2.mid\n");
    EXPECT_EQ(filehex("out2.mid"), hexstring(EMPTYOUT));
}

// Here no later file follows the failed one, so the error must still be reported, and reach the
// exit status, when the tool has no more tracks to write.
TEST(SplitWriteError, FullDeviceOnTheLastFile) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    writefile(scratchpath("in.mid"), format2(96, {"00 FF 2F 00", "00 FF 2F 00"}));
    ASSERT_EQ(symlink("/dev/full", scratchpath("out2.mid").c_str()), 0);
    ProgramRun r = split({"-q", "in.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "writing out1.mid\n"
              "writing out2.mid\n"
              "midi write error: write error (maybe disk full)\n");
    EXPECT_EQ(filehex("out1.mid"), hexstring(EMPTYOUT));
}

}  // namespace
