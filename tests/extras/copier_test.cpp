/*
 * Runs standard MIDI files through SmfCopier and SmfForwarder and compares what their writers
 * produce byte for byte. Input is spelled as hex text, stored in a scratch file and read by run(),
 * whose callbacks pass each event through the channel map to the general writer or to the one set
 * for its channel. The output is read back and compared as hex. A writer has to be open when it is
 * set and destroyed before its file is read, so tests that look at output keep the writer in an
 * inner scope or leave that to copyfile(). The death tests cover the preconditions, and the last
 * tests cover readers and copiers derived by the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "seqfile/seqfile"
#include "support/support.h"

// Copies input through a copier that setup may configure first, into a writer that is
// destroyed before the output is read back: its destructor completes the file.
static std::vector<uint8_t> copyfile(const std::vector<uint8_t>& input,
                                     const std::function<void(SmfCopier&)>& setup = nullptr,
                                     int expected = 1) {
    std::string in = scratchpath("in.mid");
    std::string out = scratchpath("out.mid");
    writefile(in, input);
    {
        // The order of these declarations matters: locals are destroyed in reverse, so the writer
        // finishes its file first and the copier, which still points to it, goes right after.
        // Neither outlives the block.
        SmfCopier copier(in.c_str());
        SmfWriter writer(out.c_str());
        // An output that could not be opened has a NULL getf(), which setdest() refuses by ending
        // the process. This check comes first so that the cause is in the test's report.
        EXPECT_NE(writer.getf(), nullptr);
        copier.setdest(&writer);
        // Runs after setdest() and before run(), so a setup can change the map, flags or routes
        // and have them apply from the first event. An empty function, the default, tests false
        // and is skipped.
        if (setup)
            setup(copier);
        // 1 stands for an input read to its end and 0 for a read that failed. A test that expects
        // 0 still gets the bytes written so far.
        EXPECT_EQ(copier.run(), expected);
        // The run leaves the destination in place; only the caller takes it away.
        EXPECT_EQ(copier.getdest(), &writer);
    }
    return readfile(out);
}

// Identity holds only because the input already has the form the writer gives: a repeated note
// status left out, a status on every controller, a note off of velocity 0 written as a note on of
// 0, and an end of track in each chunk. An event added here has to follow that form, or the test
// fails with nothing wrong in the copy.
TEST(CopierIdentity, FileInTheWritersOwnFormComesOutUnchanged) {
    // The chunk lengths count every byte after them, so a changed event line needs a new length:
    // one more three-byte event would turn 8B (139) into 8E (142). Two-byte values come low seven
    // bits first: song position 7F 7F is 127 + 127 * 128 = 16383, and pitch bend 00 40 is 0 + 64 *
    // 128 = 8192. The bend range group has its 16 ticks on its first message, so a copy that put
    // them on a later one would show.
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 02 00 02 00 60   // format 2, 2 tracks, 96 per quarter
        4D 54 72 6B 00 00 00 8B                      // MTrk, 139 bytes
        00 FF 00 02 00 07                            // sequence number 7
        00 FF 03 04 4C 65 61 64                      // track name "Lead"
        00 FF 01 00                                  // empty text
        00 FF 51 03 07 A1 20                         // tempo 500000
        00 FF 58 04 04 02 18 08                      // 4/4
        00 FF 59 02 FD 01                            // three flats, minor
        00 FF 54 05 01 02 03 04 05                   // SMPTE offset
        00 FF 21 01 02                               // port 2
        00 FF 20 01 00                               // channel prefix 0
        00 FF 7F 03 00 00 41                         // sequencer specific
        00 F0 05 7E 7F 09 01 F7                      // GM reset
        00 F0 0A 41 10 42 12 40 00 7F 00 41 F7       // GS reset
        00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7       // GS exit
        00 F0 08 43 10 4C 00 00 7E 00 F7             // XG reset
        00 F0 03 43 12 F7                            // some other sysex
        00 F2 7F 7F                                  // song position 16383
        00 F3 05                                     // song select 5
        00 F6 00 F8 00 FA 00 FB 00 FC 00 FE          // tune request .. active sensing
        60 FF 2F 00                                  // end of track 96 ticks later
        4D 54 72 6B 00 00 00 75                      // MTrk, 117 bytes
        00 C9 00                                     // program 0 on the drum channel
        00 B0 00 01  00 B0 20 02                     // bank select, bank lsb
        00 B0 01 10  00 B0 02 11  00 B0 04 12        // modulation, breath, foot
        00 B0 05 13  00 B0 07 64  00 B0 0A 40        // portamento time, volume, pan
        00 B0 0B 7F  00 B0 40 7F  00 B0 5B 28        // expression, sustain, reverb
        00 B0 5D 08  00 B0 60 00  00 B0 61 00        // chorus, data increment, decrement
        10 B0 65 00  00 B0 64 00  00 B0 06 0C        // bend range 12 after 16 ticks
        00 B0 65 01  00 B0 64 02  00 B0 06 03        // another parameter: no bend range
        00 B0 03 05                                  // an undefined controller
        00 90 3C 40                                  // note on
        60 3C 00                                     // note off as note on 0, no status
        00 A0 3C 20                                  // key pressure
        00 D0 30                                     // channel pressure
        00 E0 00 40                                  // pitch bend 8192
        00 99 24 64                                  // note on, drum channel
        30 89 24 40                                  // note off with velocity
        00 FF 2F 00                                  // end of track
    )");
    EXPECT_EQ(hexstring(copyfile(file)), hexstring(file));
}

// The events and their times survive, but not their exact bytes. This pins which liberties the
// writer takes, and where it takes none: a note off with velocity 40 keeps its 80 status, since a
// note on of 0 could not hold that velocity.
TEST(CopierIdentity, OtherFormsComeOutInTheWritersForm) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 01 E0   // format 1, 3 tracks, 480 per quarter
        4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
        00 FF 51 04 07 A1 20 00                      // tempo 500000 with a fourth byte
        00 FF 2F 00
        4D 54 72 6B 00 00 00 1F                      // MTrk, 31 bytes
        00 90 3C 40                                  // note on
        10 90 3C 00                                  // note on 0 with its status
        10 B0 07 64                                  // volume
        00 07 50                                     // volume by running status
        10 80 3E 40                                  // note off with velocity
        00 90 3E 40                                  // note on
        10 80 3E 00                                  // note off with velocity 0
        00 FF 2F 00
        4D 54 72 6B 00 00 00 03                      // MTrk, 3 bytes
        00 C0 05                                     // program, no end of track
    )");
    // Track 1 loses the fourth tempo byte, 12 - 1 = 11. Track 2 goes from 31 to 30: the second
    // note message loses its status (-1), the running-status volume gains one (+1), and the last
    // note off becomes a note on of 0 under the status before it (-1). Track 3 gains the four
    // bytes of an end of track, 3 + 4 = 7.
    EXPECT_EQ(hexstring(copyfile(file)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 01 E0   // the writer patches in 3 tracks
        4D 54 72 6B 00 00 00 0B                      // MTrk, 11 bytes
        00 FF 51 03 07 A1 20                         // the tempo in its three bytes
        00 FF 2F 00
        4D 54 72 6B 00 00 00 1E                      // MTrk, 30 bytes
        00 90 3C 40
        10 3C 00                                     // repeated note status left out
        10 B0 07 64
        00 B0 07 50                                  // control statuses always written
        10 80 3E 40
        00 90 3E 40
        10 3E 00                                     // note off 0 after a note on
        00 FF 2F 00
        4D 54 72 6B 00 00 00 07                      // MTrk, 7 bytes
        00 C0 05
        00 FF 2F 00                                  // the end of track is added
    )")));
}

// The delta of a dropped event has to be added to that of the next event kept; otherwise
// everything after it would move earlier. The input has a dropped event of every channel message
// kind, plus the channel prefix, so that a callback that skips the map or loses its delta shows.
TEST(CopierMap, DroppedChannelLeavesNoGapInTime) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
        4D 54 72 6B 00 00 00 43                      // MTrk, 67 bytes
        00 FF 20 01 09                               // channel prefix 9     dropped
        00 C9 00                                     // program, channel 9   dropped
        10 C0 05                                     // program, channel 0   @16
        08 99 24 64                                  // note on 9            dropped
        00 B9 07 64                                  // volume 9             dropped
        00 B9 02 40                                  // breath 9             dropped
        08 90 3C 40                                  // note on 0            @32
        04 E9 00 40                                  // pitch bend 9         dropped
        04 A9 24 10                                  // key pressure 9       dropped
        04 D9 10                                     // channel pressure 9   dropped
        04 89 24 00                                  // note off 9           dropped
        04 F0 05 7E 7F 09 01 F7                      // GM reset             @52
        00 FF 20 01 00                               // channel prefix 0     @52
        10 80 3C 40                                  // note off 0           @68
        08 99 26 64                                  // note on 9            dropped
        08 FF 2F 00                                  // end of track         @84
    )");
    // The sums behind the expected deltas: 0 + 0 + 16 = 10 hex before the program, 8 + 0 + 0 + 8 =
    // 10 hex before the note on, five times 4 = 14 hex before the sysex, and 8 + 8 = 10 hex before
    // the end of track. Prefix 9 goes with its channel, while prefix 0 stays.
    EXPECT_EQ(hexstring(copyfile(file, [](SmfCopier& c) { c.dropchannel(9); })),
              hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 1C                      // MTrk, 28 bytes
        10 C0 05                                     // @16
        10 90 3C 40                                  // @32
        14 F0 05 7E 7F 09 01 F7                      // @52
        00 FF 20 01 00                               // @52
        10 80 3C 40                                  // @68
        10 FF 2F 00                                  // @84
    )")));
}

// A moved channel may land on one that is in use: the two streams then share it in file order,
// with nothing to tell their notes apart afterwards.
TEST(CopierMap, MovedChannelMergesWithTheTarget) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 2A                      // MTrk, 42 bytes
        00 C0 05                                     // program 0
        00 B0 01 20                                  // modulation 0
        00 B0 02 21                                  // breath 0
        00 90 3C 40                                  // note on 0
        00 99 24 64                                  // note on 9
        10 80 3C 00                                  // note off 0
        00 89 24 00                                  // note off 9
        00 C1 06                                     // program 1: dropped, then kept again
        00 C3 07                                     // program 3: moved to 4
        00 FF 20 01 00                               // channel prefix 0
        00 FF 2F 00
    )");
    // Each call sets the entry of one input channel, and the last call for a channel wins: mapping
    // 1 to itself undoes the drop before it. Channel 9 has no entry changed here, so its own
    // events stay on 9 and meet those moved from 0.
    auto setup = [](SmfCopier& c) {
        c.mapchannel(0, 9);
        c.dropchannel(1);
        c.mapchannel(1, 1);
        c.mapchannel(3, 4);
    };
    // Running status is worked out from the mapped channel, not from the input's. The last three
    // of the four note messages now follow a 99 status and lose their own, so 42 bytes become 42 -
    // 3 = 39.
    EXPECT_EQ(hexstring(copyfile(file, setup)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 27                      // MTrk, 39 bytes
        00 C9 05
        00 B9 01 20                                  // modulation stays controller 1
        00 B9 02 21                                  // breath stays controller 2
        00 99 3C 40
        00 24 64                                     // both on channel 9 now: no status
        10 3C 00                                     // note off 0 as note on 0
        00 24 00
        00 C1 06
        00 C4 07
        00 FF 20 01 09                               // the prefix follows the map
        00 FF 2F 00
    )")));
}

// With every channel dropped each track is still written, with what carries no channel,
// and a prefix byte outside 0..15 is passed on as it is.
TEST(CopierMap, AllChannelsDroppedKeepsEveryTrack) {
    // Prefix bytes 16 and 255 name no channel, so they must not be looked up in a map of 16
    // channels. They stand beside a clock and a tempo, which also have to pass when every channel
    // is dropped.
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 1F                      // MTrk, 31 bytes
        00 FF 51 03 07 A1 20                         // tempo
        00 90 3C 40                                  // note on 0
        00 FF 20 01 10                               // channel prefix 16
        00 FF 20 01 FF                               // channel prefix 255
        10 F8                                        // timing clock
        10 80 3C 40                                  // note off 0
        00 FF 2F 00
        4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
        00 9F 3C 40                                  // note on 15
        60 8F 3C 40                                  // note off 15
        00 FF 2F 00
    )");
    auto setup = [](SmfCopier& c) {
        for (int channel = 0; channel < 16; channel++)
            c.dropchannel(channel);
    };
    // In track 1 the dropped note off at 32 leaves its 16 ticks to the end of track. In track 2
    // nothing but the end is left, and it takes the 60 hex (96) ticks of the dropped note off.
    EXPECT_EQ(hexstring(copyfile(file, setup)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 02 00 60
        4D 54 72 6B 00 00 00 17                      // MTrk, 23 bytes
        00 FF 51 03 07 A1 20
        00 FF 20 01 10
        00 FF 20 01 FF
        10 F8
        10 FF 2F 00
        4D 54 72 6B 00 00 00 04                      // MTrk, 4 bytes
        60 FF 2F 00                                  // the track keeps its length
    )")));
}

// Raw channel messages carry their channel in the status byte, out of the map's reach. A
// raw end of track stays the track's one end of track.
TEST(CopierMap, RawEventsAreCopiedUnmapped) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 25                      // MTrk, 37 bytes
        00 90 3C 40                                  // note on 0
        00 3E 40                                     // note on 0, running status
        00 B1 07 64                                  // volume 1
        00 C1 05                                     // program 1
        00 A0 3C 10                                  // key pressure 0
        00 D1 20                                     // channel pressure 1
        00 E0 00 40                                  // pitch bend 0
        00 FF 03 02 41 42                            // track name
        00 F8                                        // timing clock
        00 FF 2F 00
    )");
    // The flags make the reader hand these messages over as raw bytes instead of through the
    // per-kind callbacks where the map is applied.
    auto setup = [](SmfCopier& c) {
        c.setflags(SmfReader::RAWNOTES | SmfReader::RAWKEYPRESSURE | SmfReader::RAWCONTROL |
                   SmfReader::RAWPROGRAM | SmfReader::RAWCHANPRESSURE | SmfReader::RAWPITCHBEND |
                   SmfReader::RAWSYSTEM);
        // Both settings would show if they reached raw events: the messages on channel 0 would
        // vanish, and B1, C1 and D1 would become B5, C5 and D5.
        c.dropchannel(0);
        c.mapchannel(1, 5);
    };
    EXPECT_EQ(hexstring(copyfile(file, setup)), hexstring(file));
}

// A copier needs no destination to run: the input is still read to its end and the result is 1.
// The first copier never had a writer; the second had one that was cleared, which must come to the
// same.
TEST(CopierDest, WithoutDestinationNothingIsWritten) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 08
        00 90 3C 40
        00 FF 2F 00
    )");
    std::string in = scratchpath("in.mid");
    std::string out = scratchpath("out.mid");
    writefile(in, file);
    {
        SmfCopier copier(in.c_str());
        EXPECT_EQ(copier.getdest(), nullptr);
        EXPECT_EQ(copier.run(), 1);

        // A second copier on the same input, so the cleared state is not mixed up with that of a
        // copier that has already run.
        SmfCopier cleared(in.c_str());
        SmfWriter writer(out.c_str());
        cleared.setdest(&writer);
        EXPECT_EQ(cleared.getdest(), &writer);
        cleared.cleardest();
        EXPECT_EQ(cleared.getdest(), nullptr);
        EXPECT_EQ(cleared.run(), 1);
    }
    // The file is there because the writer created it. Its size of 0 shows that no header came
    // through the cleared copier, and that the writer's destructor adds nothing to a file that was
    // never begun.
    EXPECT_TRUE(fileexists(out));
    EXPECT_EQ(readfile(out).size(), 0u);
}

// What the reader could read is written, and the writer still completes the file.
TEST(CopierDest, ReadFailureLeavesACompleteFile) {
    // The bad status byte comes 16 ticks after the note on. Those ticks belong to an event that is
    // never delivered, so they do not reach the output.
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 0C
        00 90 3C 40
        10 F4                                        // an undefined status byte
        00 FF 2F 00
    )");
    // The reader reports its error on stderr. Capturing starts before the copy so that the message
    // can be compared whole, and the 0 given to copyfile() is the result expected of run().
    testing::internal::CaptureStderr();
    std::vector<uint8_t> out = copyfile(file, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: unexpected command byte F4\n");
    // The track length of 8 is the note on plus an end of track that the input never got to
    // deliver. Its delta is 00 and not 10.
    EXPECT_EQ(hexstring(out), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 08
        00 90 3C 40
        00 FF 2F 00                                  // at the time of the last event written
    )")));
}

using CopierDeathTest = testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. Each EXPECT_DEATH runs
// its statement in a child process, so the copier here is unchanged from one check to the next.
// The text is a regular expression searched for in the child's stderr, hence the escaped
// parentheses.
TEST_F(CopierDeathTest, PreconditionsStopWithTheirCondition) {
    std::string in = scratchpath("in.mid");
    // An empty input is enough, since run() is never called.
    writefile(in, {});
    SmfCopier copier(in.c_str());
    // A writer built on no name has no file, so its getf() is NULL: a valid pointer that setdest()
    // must still refuse.
    SmfWriter closed(nullptr);
    EXPECT_DEATH(copier.setdest(nullptr), "dest != NULL && dest->getf\\(\\) != NULL");
    EXPECT_DEATH(copier.setdest(&closed), "dest != NULL && dest->getf\\(\\) != NULL");
    // 16 and -1 are the nearest values outside the range on either side, tried for the input
    // channel and then for the new one.
    EXPECT_DEATH(copier.mapchannel(16, 0), "channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.mapchannel(-1, 0), "channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.mapchannel(0, -1), "newchannel >= 0 && newchannel < 16");
    EXPECT_DEATH(copier.mapchannel(0, 16), "newchannel >= 0 && newchannel < 16");
    // The input channel is checked first.
    EXPECT_DEATH(copier.mapchannel(16, 16), ": channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.dropchannel(-1), "channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.dropchannel(16), "channel >= 0 && channel < 16");
    // The callbacks are public: a caller of its own passes channels 0..15 as the reader does.
    EXPECT_DEATH(copier.noteon(16, 60, 64), "channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.control(-1, 7, 100), "channel >= 0 && channel < 16");
}

// A channel with a writer of its own: its messages go there, everything else to the
// destination, and each file gets the header, the track and every delta, so each event
// keeps its absolute time in the file that holds it.
TEST(CopierRoutes, ChannelWithAWriterOfItsOwn) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 17
        00 FF 51 03 07 A1 20     // tempo, at 0
        00 90 3C 64              // channel 0, at 0
        60 91 40 64              // channel 1, at 96
        60 80 3C 40              // channel 0, at 192
        00 FF 2F 00
    )");
    // Three scratch names, because one input gives two complete files here.
    std::string in = scratchpath("in.mid");
    std::string conductor = scratchpath("conductor.mid");
    std::string second = scratchpath("channel1.mid");
    writefile(in, file);
    {
        SmfCopier copier(in.c_str());
        // Both writers are declared after the copier and are gone when the block ends, which
        // completes both files before they are read below.
        SmfWriter main(conductor.c_str()), own(second.c_str());
        copier.setdest(&main);
        copier.setchanneldest(1, &own);
        // A channel without a writer of its own answers with the general destination, so the
        // caller need not tell the two cases apart.
        EXPECT_EQ(copier.getchanneldest(0), &main);
        EXPECT_EQ(copier.getchanneldest(1), &own);
        EXPECT_EQ(copier.run(), 1);
    }
    // The channel 1 event at 96 is missing here, so its delta joins the next: 96 + 96 = 192,
    // written as 81 40, that is 1 * 128 + 64.
    EXPECT_EQ(hexstring(readfile(conductor)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 14
        00 FF 51 03 07 A1 20
        00 90 3C 64
        81 40 80 3C 40           // 192 ticks after the note on
        00 FF 2F 00
    )")));
    // The tempo is not repeated in this file. Its end comes 96 ticks after its only event, since
    // the deltas of events sent elsewhere still count: 96 + 96 = 192.
    EXPECT_EQ(hexstring(readfile(second)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 08
        60 91 40 64              // at 96
        60 FF 2F 00              // its end at 192, as the input's
    )")));
}

TEST_F(CopierDeathTest, ChannelDestinationsStopWithTheirCondition) {
    std::string in = scratchpath("in.mid");
    writefile(in, {});
    SmfCopier copier(in.c_str());
    SmfWriter closed(nullptr);
    // The writer is closed as well, so the message expected here also shows that the channel is
    // checked before the destination.
    EXPECT_DEATH(copier.setchanneldest(16, &closed), "channel >= 0 && channel < 16");
    EXPECT_DEATH(copier.setchanneldest(0, nullptr), "dest != NULL && dest->getf\\(\\) != NULL");
    EXPECT_DEATH(copier.setchanneldest(0, &closed), "dest != NULL && dest->getf\\(\\) != NULL");
    EXPECT_DEATH(copier.getchanneldest(-1), "channel >= 0 && channel < 16");
}

// A reader of one's own under the forwarder: its track callbacks still run, and every event
// is copied.
class TrackCounter : public SmfReader {
public:
    using SmfReader::SmfReader;
    // Public, so that the test can read them through the forwarder, which derives from this
    // reader.
    int starts = 0, ends = 0;
    // These overrides count only and write nothing. The output still has its track chunk, so the
    // forwarder has to do its own part as well as call these.
    int trackstart(int, uint32_t, int) override {
        starts++;
        return 1;
    }
    int trackend(int) override {
        ends++;
        return 1;
    }
};

TEST(CopierRoutes, OverAReaderOfOnesOwn) {
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 0C
        00 90 3C 64
        60 80 3C 40
        00 FF 2F 00
    )");
    std::string in = scratchpath("in.mid");
    std::string out = scratchpath("out.mid");
    writefile(in, file);
    {
        // The forwarder takes the reader as its base class and is built, routed and run like an
        // SmfCopier.
        SmfForwarder<TrackCounter> copier(in.c_str());
        SmfWriter writer(out.c_str());
        copier.setdest(&writer);
        EXPECT_EQ(copier.run(), 1);
        EXPECT_EQ(copier.starts, 1);
        EXPECT_EQ(copier.ends, 1);
    }
    EXPECT_EQ(hexstring(readfile(out)), hexstring(file));
}

// A copier whose destination is set only at the second event of the track: its events
// stand at their times from the track's start all the same.
class LateCopier : public SmfCopier {
public:
    // The writer is only pointed to: the caller owns it and has to keep it alive while the copier
    // can still use it.
    LateCopier(const char* name, SmfWriter* later) : SmfCopier(name), later_(later) {}
    // Comes before the event it belongs to. Setting the writer ahead of the call to the base lets
    // the second event be written, while the first has already gone by with no destination.
    int deltatime(uint32_t ticks) override {
        // Counts first and compares for equality, so the writer is set once, at the second delta,
        // and not again at later ones.
        if (++deltas_ == 2)
            setdest(later_);
        return SmfCopier::deltatime(ticks);
    }

private:
    SmfWriter* later_;
    int deltas_ = 0;
};

// The routed form gives each event its time through settime(): a writer set partway through
// a track places its events at the reader's times, and a large pause is warned about once,
// as a delta of that size is.
TEST(CopierTime, EventsGoAtTheReadersTime) {
    // The large delta 88 80 80 00 is 8 * 128 * 128 * 128 = 16777216, or 2^24 ticks.
    const std::vector<uint8_t> file = hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 13
        00 90 3C 64              // at 0, before the writer is set
        60 90 3E 64              // at 96
        88 80 80 00 80 3C 40     // at 96 + 2^24
        00 FF 2F 00
    )");
    std::string in = scratchpath("in.mid"), out = scratchpath("out.mid");
    writefile(in, file);
    testing::internal::CaptureStderr();
    {
        // Here the writer comes before the copier, which takes its address. The copier is
        // therefore destroyed first, and the writer then completes the file.
        SmfWriter writer(out.c_str());
        // The copier has no destination yet when it reads the header and the track start, so
        // neither would reach the writer. The test begins the file and the track by hand, with the
        // input's format, track count and division.
        writer.header(0, 1, 96);
        writer.trackstart();
        LateCopier copier(in.c_str(), &writer);
        EXPECT_EQ(copier.run(), 1);
    }
    // The first line is the reader's, on meeting the delta; the second is the writer's, on
    // producing one of that size. Each comes once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: Unrealistic large pause found\n"
              "midi write warning: generating unrealistic large pause\n");
    // The note at 0 is lost, but the one at 96 keeps its 60 hex delta rather than starting the
    // track at 0. The length is 4 + 7 + 4 = 15.
    EXPECT_EQ(hexstring(readfile(out)), hexstring(hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 00 00 01 00 60
        4D 54 72 6B 00 00 00 0F
        60 90 3E 64              // at 96 from the track's start
        88 80 80 00 80 3C 40     // 2^24 later
        00 FF 2F 00
    )")));
}
