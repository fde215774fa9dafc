// The event operations, each case the exact bytes of a one-track file after its chunk head.
#include <gtest/gtest.h>

#include <functional>

#include "support/support.h"
#include "writer/logwriter.h"

namespace {

// Writes a format-0 file with one track holding what write() produces and returns the
// track's data; the header and the patched chunk length are checked on the way.
std::vector<uint8_t> trackdata(const std::function<void(SmfWriter&)>& write, std::string* log) {
    // Each call writes to the same scratch name, so the bytes read back below have to come from
    // this run's writer.
    std::string path = scratchpath("out.mid");
    LogWriter w(path);
    // The order is fixed: the header, then the track, then the events. The expected bytes take it
    // for granted that write() starts inside an open track with no event before it, so its first
    // channel message has no running status to go on from.
    w.header(0, 1, 96);
    w.trackstart();
    write(w);
    // close() has to come before the file is read. It ends the track with 00 FF 2F 00 if write()
    // did not, which is why nearly all expected strings finish with those four bytes.
    EXPECT_EQ(w.close(), 1);
    *log = w.log;
    std::vector<uint8_t> file = readfile(path);
    // 22 is the 14-byte MThd chunk plus the 8-byte MTrk head. Without this check the indexing and
    // begin() + 22 below would run past a short file. ADD_FAILURE with a return stands in for an
    // ASSERT, which gtest allows only in functions returning void.
    if (file.size() < 22) {
        ADD_FAILURE() << "short file: " << hexstring(file);
        return {};
    }
    // These are the 14 bytes of MThd (length 6, format 0, 1 track, 0x60 = 96 ticks) and the four
    // letters of MTrk. The length that follows varies with the case and is checked separately.
    EXPECT_EQ(hexstring(file.data(), 18), "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 4D 54 72 6B");
    // The chunk length is stored big-endian. The first byte is cast because a uint8_t promotes to
    // a signed int, where a value of 0x80 or more shifted by 24 would reach the sign bit; the
    // other shifts fit.
    uint32_t len = (uint32_t)file[18] << 24 | file[19] << 16 | file[20] << 8 | file[21];
    // Equality also shows that nothing follows the track, since the length must reach exactly to
    // the end of the file.
    EXPECT_EQ(len, file.size() - 22) << "chunk length";
    return std::vector<uint8_t>(file.begin() + 22, file.end());
}

// One row of the tables below. The name becomes part of a gtest test name, so it may hold only
// letters, digits and underscores and must be unique within its table. The bytes are hex text in
// which spacing is free, starting at the first delta time, and the log is the complete expected
// text, with "" demanding that no warning came.
struct EventCase {
    const char* name;
    std::function<void(SmfWriter&)> write;
    const char* bytes;
    const char* log;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of EventCase.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state. Each table below hands its rows to the one TEST_P, and a row gets
// its own writer and file inside trackdata().
class Events : public testing::TestWithParam<EventCase> {};

TEST_P(Events, WriteTheirExactBytes) {
    const EventCase& c = GetParam();
    std::string log;
    std::vector<uint8_t> data = trackdata(c.write, &log);
    // The expected text is parsed and formatted again so that both sides have the same spacing.
    // Comparing text rather than vectors makes a failure readable as hex.
    EXPECT_EQ(hexstring(data), hexstring(hexbytes(c.bytes)));
    EXPECT_EQ(log, c.log);
}

// Takes the place of gtest's default numbering, so a test is called
// Notes/Events.WriteTheirExactBytes/noteonrunning. The same name may appear in two tables, as
// metaevent does in Meta and Missing, because the table's prefix keeps them apart.
std::string casename(const testing::TestParamInfo<EventCase>& i) { return i.param.name; }

// The form sysex() takes: a length prefix, here 05, then that many data bytes with the closing F7
// counted among them.
const uint8_t gmbody[6] = {0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
// The same message with its status byte in front. The leadingf0 case expects output identical to
// that for gmbody, so the F0 must not be written twice.
const uint8_t gmwhole[7] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const uint8_t noteC[2] = {0x3C, 0x64};
// The first data byte has its top bit set, so a reader would take it for a status byte if the real
// status were left out before it.
const uint8_t noteHigh[2] = {0xC8, 0x64};

// These cases pin down running status, which here covers note on and note off. Each expected
// string reads as delta, status if written, then data; 00 3E 64 in the first one is a delta and
// two data bytes with the status 90 left out.
INSTANTIATE_TEST_SUITE_P(
    Notes, Events,
    testing::Values(EventCase{"noteonrunning",
                              [](SmfWriter& w) {
                                  w.noteon(0, 60, 100);
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 3E 64  00 FF 2F 00", ""},
                    // A left-out status before C8 would read back as a program change.
                    EventCase{"noteonhighdata",
                              [](SmfWriter& w) {
                                  w.noteon(0, 60, 100);
                                  w.noteon(0, 0xC8, 100);
                              },
                              "00 90 3C 64  00 90 C8 64  00 FF 2F 00", ""},
                    EventCase{"noteonotherchannel",
                              [](SmfWriter& w) {
                                  // The channel is the low half of the status byte, so 90 and 91
                                  // are different statuses and the second must be written out.
                                  w.noteon(0, 60, 100);
                                  w.noteon(1, 60, 100);
                              },
                              "00 90 3C 64  00 91 3C 64  00 FF 2F 00", ""},
                    EventCase{"noteoffaszero",
                              [](SmfWriter& w) {
                                  // A note off with velocity 0 means the same as a note on with
                                  // velocity 0. After a note on of the same channel it is written
                                  // in that form, which lets the status be dropped: 00 3C 00
                                  // instead of 00 80 3C 00.
                                  w.noteon(0, 60, 100);
                                  w.noteoff(0, 60, 0);
                              },
                              "00 90 3C 64  00 3C 00  00 FF 2F 00", ""},
                    EventCase{"noteofffirst", [](SmfWriter& w) { w.noteoff(0, 60, 0); },
                              "00 80 3C 00  00 FF 2F 00", ""},
                    EventCase{"noteoffvelocity",
                              [](SmfWriter& w) {
                                  // Velocity 64 would be lost in the note-on form, where only
                                  // velocity 0 means off, so a real 80 status is written.
                                  w.noteon(0, 60, 100);
                                  w.noteoff(0, 60, 64);
                              },
                              "00 90 3C 64  00 80 3C 40  00 FF 2F 00", ""},
                    EventCase{"noteoffafterotherchannel",
                              [](SmfWriter& w) {
                                  // The note-on form is used after a note on of another channel
                                  // too, though there it saves nothing: the status changes from 91
                                  // to 90 and is written in full.
                                  w.noteon(1, 60, 100);
                                  w.noteoff(0, 60, 0);
                              },
                              "00 91 3C 64  00 90 3C 00  00 FF 2F 00", ""},
                    EventCase{"noteoffaftercontrol",
                              [](SmfWriter& w) {
                                  // The event before is no note, so there is no note status to
                                  // match and the note off keeps its own status 80.
                                  w.control(0, 7, 100);
                                  w.noteoff(0, 60, 0);
                              },
                              "00 B0 07 64  00 80 3C 00  00 FF 2F 00", ""},
                    EventCase{"noteoffrunning",
                              [](SmfWriter& w) {
                                  // Note offs share running status among themselves as well: the
                                  // second has the same status 82, so only its delta and data are
                                  // written.
                                  w.noteoff(2, 60, 64);
                                  w.noteoff(2, 61, 64);
                              },
                              "00 82 3C 40  00 3D 40  00 FF 2F 00", ""},
                    EventCase{"noteoffhighdata",
                              [](SmfWriter& w) {
                                  // Both rules meet here: velocity 0 after a note on selects
                                  // status 90, and the data byte C8 then forces that status to be
                                  // written out.
                                  w.noteon(0, 60, 100);
                                  w.noteoff(0, 0xC8, 0);
                              },
                              "00 90 3C 64  00 90 C8 00  00 FF 2F 00", ""},
                    EventCase{"noteoncontrolnoteon",
                              [](SmfWriter& w) {
                                  // A status in between ends the run. If the last 90 were left
                                  // out, a reader would take 3E 64 as another control change on
                                  // channel 0.
                                  w.noteon(0, 60, 100);
                                  w.control(0, 7, 100);
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 B0 07 64  00 90 3E 64  00 FF 2F 00", ""},
                    EventCase{"noteonmetanoteon",
                              [](SmfWriter& w) {
                                  // A meta event cancels running status in a MIDI file, even one
                                  // with no data such as this empty text, so the next note has to
                                  // carry its status again.
                                  w.noteon(0, 60, 100);
                                  w.textevent(1, 0, "");
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 FF 01 00  00 90 3E 64  00 FF 2F 00", ""},
                    EventCase{"noteonsysexnoteon",
                              [](SmfWriter& w) {
                                  // A sysex cancels running status in the same way.
                                  w.noteon(0, 60, 100);
                                  w.gmreset();
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 F0 05 7E 7F 09 01 F7  00 90 3E 64  00 FF 2F 00", ""},
                    EventCase{"noteonclocknoteon",
                              [](SmfWriter& w) {
                                  // The clock is a single byte, F8, after its delta. The note
                                  // behind it repeats its status just as after the longer events.
                                  w.noteon(0, 60, 100);
                                  w.timingclock();
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 F8  00 90 3E 64  00 FF 2F 00", ""}),
    casename);

// Running status is not used for these messages: two in a row with the same status write it both
// times, unlike the notes above.
INSTANTIATE_TEST_SUITE_P(
    Channel, Events,
    testing::Values(EventCase{"keypressure",
                              [](SmfWriter& w) {
                                  w.keypressure(3, 60, 20);
                                  w.keypressure(3, 61, 21);
                              },
                              "00 A3 3C 14  00 A3 3D 15  00 FF 2F 00", ""},
                    EventCase{"controltwice",
                              [](SmfWriter& w) {
                                  // An exact repeat is neither merged nor dropped; both messages
                                  // appear in full.
                                  w.control(0, 7, 100);
                                  w.control(0, 7, 100);
                              },
                              "00 B0 07 64  00 B0 07 64  00 FF 2F 00", ""},
                    EventCase{"program",
                              [](SmfWriter& w) {
                                  w.program(15, 5);
                                  w.program(15, 6);
                              },
                              "00 CF 05  00 CF 06  00 FF 2F 00", ""},
                    EventCase{"chanpressure", [](SmfWriter& w) { w.chanpressure(4, 99); },
                              "00 D4 63  00 FF 2F 00", ""},
                    EventCase{"pitchbend",
                              [](SmfWriter& w) {
                                  // The 14-bit value is split into two 7-bit bytes, low part
                                  // first. 8192 is 0x2000, so its low seven bits are 0 and the
                                  // rest is 0x40, giving 00 40; 0x3FFF gives 7F 7F, and 1 gives 01
                                  // 00.
                                  w.pitchbend(2, 8192);
                                  w.pitchbend(2, 0x3FFF);
                                  w.pitchbend(2, 1);
                              },
                              "00 E2 00 40  00 E2 7F 7F  00 E2 01 00  00 FF 2F 00", ""},
                    EventCase{"lowbits",
                              [](SmfWriter& w) {
                                  // Data arguments are cut to their low eight bits, not to seven:
                                  // 0x107 becomes 07, and 0x1FF becomes FF rather than 7F. Unlike
                                  // a channel, a data value out of range is not refused.
                                  w.control(0, 0x107, 0x1FF);
                                  w.program(0, 0x105);
                              },
                              "00 B0 07 FF  00 C0 05  00 FF 2F 00", ""},
                    EventCase{"bendrange",
                              [](SmfWriter& w) {
                                  // The bend range takes three control changes: 65 and 64 (hex)
                                  // select registered parameter 0, then 06 sets it to 12 (0C). The
                                  // pending delta of 96 (60 hex) is spent on the first, and the
                                  // other two follow at delta 0.
                                  w.deltatime(96);
                                  w.bendrange(0, 12);
                              },
                              "60 B0 65 00  00 B0 64 00  00 B0 06 0C  00 FF 2F 00", ""}),
    casename);

// A few rules in this table are easy to miss. A null pointer is accepted when the length is 0; a
// negative text length means measure the string (5 for "Piano"), while a given one cuts it.
// Numbers are stored high byte first, the tempo keeps its low 24 bits, the denominator 8 becomes
// the exponent 3, and the key -3 becomes the two's complement byte FD.
INSTANTIATE_TEST_SUITE_P(
    Meta, Events,
    testing::Values(EventCase{"metaevent",
                              [](SmfWriter& w) {
                                  // The length 3 is written by metaevent() itself, so the data
                                  // passed holds no prefix. That differs from sysex() and
                                  // rawevent().
                                  const uint8_t d[3] = {1, 2, 3};
                                  w.metaevent(0x7F, 3, d);
                              },
                              "00 FF 7F 03 01 02 03  00 FF 2F 00", ""},
                    EventCase{"metaeventempty", [](SmfWriter& w) { w.metaevent(0x06, 0, nullptr); },
                              "00 FF 06 00  00 FF 2F 00", ""},
                    EventCase{"textnegative", [](SmfWriter& w) { w.textevent(3, -1, "Piano"); },
                              "00 FF 03 05 50 69 61 6E 6F  00 FF 2F 00", ""},
                    EventCase{"textgiven", [](SmfWriter& w) { w.textevent(1, 2, "Piano"); },
                              "00 FF 01 02 50 69  00 FF 2F 00", ""},
                    EventCase{"textemptynegative", [](SmfWriter& w) { w.textevent(5, -1, ""); },
                              "00 FF 05 00  00 FF 2F 00", ""},
                    EventCase{"channelprefix", [](SmfWriter& w) { w.channelprefix(5); },
                              "00 FF 20 01 05  00 FF 2F 00", ""},
                    EventCase{"port", [](SmfWriter& w) { w.port(2); },
                              "00 FF 21 01 02  00 FF 2F 00", ""},
                    EventCase{"seqnumber", [](SmfWriter& w) { w.seqnumber(0x1234); },
                              "00 FF 00 02 12 34  00 FF 2F 00", ""},
                    EventCase{"smpteoffset", [](SmfWriter& w) { w.smpteoffset(1, 2, 3, 4, 5); },
                              "00 FF 54 05 01 02 03 04 05  00 FF 2F 00", ""},
                    EventCase{"timesig", [](SmfWriter& w) { w.timesig(6, 8, 24, 8); },
                              "00 FF 58 04 06 03 18 08  00 FF 2F 00", ""},
                    EventCase{"tempo", [](SmfWriter& w) { w.tempo(500000); },
                              "00 FF 51 03 07 A1 20  00 FF 2F 00", ""},
                    EventCase{"tempolow24", [](SmfWriter& w) { w.tempo(0x12345678); },
                              "00 FF 51 03 34 56 78  00 FF 2F 00", ""},
                    EventCase{"keysig", [](SmfWriter& w) { w.keysig(-3, 1); },
                              "00 FF 59 02 FD 01  00 FF 2F 00", ""},
                    EventCase{"endoftrackonce",
                              [](SmfWriter& w) {
                                  // The first endoftrack() takes the delta of 5 and the second
                                  // writes nothing. A later note is still written, and close()
                                  // adds no further end, so the track's last bytes here are the
                                  // note's.
                                  w.deltatime(5);
                                  w.endoftrack();
                                  w.endoftrack();
                                  w.noteon(0, 60, 100);
                              },
                              "05 FF 2F 00  00 90 3C 64", ""}),
    casename);

INSTANTIATE_TEST_SUITE_P(
    System, Events,
    testing::Values(EventCase{"songposition",
                              [](SmfWriter& w) {
                                  // The position is split like a pitch bend, low seven bits first:
                                  // 0x2000 gives 00 40.
                                  w.songposition(0x3FFF);
                                  w.songposition(0x2000);
                              },
                              "00 F2 7F 7F  00 F2 00 40  00 FF 2F 00", ""},
                    EventCase{"songselect",
                              [](SmfWriter& w) {
                                  w.songselect(3);
                                  w.songselect(3);
                              },
                              "00 F3 03  00 F3 03  00 FF 2F 00", ""},
                    EventCase{"singlebytes",
                              [](SmfWriter& w) {
                                  // Each of these is one status byte without data behind a delta
                                  // of its own. The doubled clock shows that a repeat is written
                                  // again.
                                  w.tunerequest();
                                  w.timingclock();
                                  w.timingclock();
                                  w.songstart();
                                  w.songcontinue();
                                  w.songstop();
                                  w.activesensing();
                              },
                              "00 F6  00 F8  00 F8  00 FA  00 FB  00 FC  00 FE  00 FF 2F 00", ""}),
    casename);

// The first two cases feed the same message without and with its F0 and must give the same bytes.
// The raw cases show that rawevent() follows the same running-status rules as the dedicated calls.
INSTANTIATE_TEST_SUITE_P(
    Sysex, Events,
    testing::Values(EventCase{"body", [](SmfWriter& w) { w.sysex(6, gmbody); },
                              "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00", ""},
                    EventCase{"leadingf0", [](SmfWriter& w) { w.sysex(7, gmwhole); },
                              "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00", ""},
                    EventCase{"gmreset", [](SmfWriter& w) { w.gmreset(); },
                              "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00", ""},
                    EventCase{"gsreset", [](SmfWriter& w) { w.gsreset(); },
                              "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7  00 FF 2F 00", ""},
                    EventCase{"gsexit", [](SmfWriter& w) { w.gsexit(); },
                              "00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7  00 FF 2F 00", ""},
                    EventCase{"xgreset", [](SmfWriter& w) { w.xgreset(); },
                              "00 F0 08 43 10 4C 00 00 7E 00 F7  00 FF 2F 00", ""},
                    EventCase{"rawnoterunning",
                              [](SmfWriter& w) {
                                  // A raw 90 takes part in running status like noteon(), so the
                                  // repeated event loses its status.
                                  w.rawevent(0x90, 2, noteC);
                                  w.rawevent(0x90, 2, noteC);
                              },
                              "00 90 3C 64  00 3C 64  00 FF 2F 00", ""},
                    EventCase{"rawnotehighdata",
                              [](SmfWriter& w) {
                                  // The running status set by noteon() also counts for rawevent(),
                                  // so only the high data byte C8 makes the second 90 appear.
                                  w.noteon(0, 60, 100);
                                  w.rawevent(0x90, 2, noteHigh);
                              },
                              "00 90 3C 64  00 90 C8 64  00 FF 2F 00", ""},
                    EventCase{"rawnotenodata",
                              [](SmfWriter& w) {
                                  // With no data the status has to be written even though it
                                  // matches the note before; otherwise nothing but a bare delta
                                  // would be left in the file.
                                  w.noteon(0, 60, 100);
                                  w.rawevent(0x90, 0, nullptr);
                              },
                              "00 90 3C 64  00 90  00 FF 2F 00", ""},
                    EventCase{"rawcontrol",
                              [](SmfWriter& w) {
                                  // Raw control changes repeat their status, just as control()
                                  // does.
                                  const uint8_t d[2] = {0x07, 0x64};
                                  w.rawevent(0xB0, 2, d);
                                  w.rawevent(0xB0, 2, d);
                              },
                              "00 B0 07 64  00 B0 07 64  00 FF 2F 00", ""},
                    EventCase{"rawmeta",
                              [](SmfWriter& w) {
                                  // For status FF the data passed already holds the meta type and
                                  // length, 51 03, and is written behind the status unchanged.
                                  const uint8_t d[5] = {0x51, 0x03, 0x07, 0xA1, 0x20};
                                  w.rawevent(0xFF, 5, d);
                              },
                              "00 FF 51 03 07 A1 20  00 FF 2F 00", ""},
                    EventCase{"rawclock", [](SmfWriter& w) { w.rawevent(0xF8, 0, nullptr); },
                              "00 F8  00 FF 2F 00", ""}),
    casename);

// A count of 14400 (F0 40) begins with the byte F0: it is the count, not an F0 to skip.
TEST(SysexCount, BeginningWithF0IsTheCount) {
    // As a variable-length number F0 40 is 0x70 * 128 + 0x40 = 14336 + 64 = 14400. The filler 33
    // makes up exactly that many bytes, so the count is right.
    std::vector<uint8_t> data = hexbytes("F0 40");
    data.resize(2 + 14400, 0x33);
    std::string log;
    // The length handed over includes the two bytes of the prefix: 2 + 14400 = 14402.
    std::vector<uint8_t> bytes =
        trackdata([&](SmfWriter& w) { w.sysex(14402, data.data()); }, &log);
    // An empty log matters here: had the first byte been skipped as a status, the remaining 40
    // would count 64 bytes in front of 14400 and be reported as a wrong prefix.
    EXPECT_EQ(log, "");
    // The first F0 is the status added by the writer, the second is the first byte of the count.
    std::vector<uint8_t> want = hexbytes("00 F0 F0 40");
    want.resize(4 + 14400, 0x33);
    want = concat({want, hexbytes("00 FF 2F 00")});
    EXPECT_EQ(hexstring(bytes), hexstring(want));
}

// Other readers frame a sysex by its length prefix: the prefix written counts the bytes
// written after it, whatever the data handed over says.
const char* const corrected = "warning sysex length prefix corrected\n";

// A prefix that counts exactly the bytes behind it is kept. One that is a single byte short is
// replaced, so 02 before three bytes becomes 03. Otherwise all bytes are taken as data and a new
// count goes in front: in twobytecount 81 00 reads as 128, only two bytes follow, and all four are
// kept behind 04. The vectors from hexbytes() are temporaries that live until the call returns, so
// the writer must be done with the bytes by then.
INSTANTIATE_TEST_SUITE_P(
    SysexPrefix, Events,
    testing::Values(
        EventCase{"oneshort", [](SmfWriter& w) { w.sysex(4, hexbytes("02 43 10 F7").data()); },
                  "00 F0 03 43 10 F7  00 FF 2F 00", corrected},
        EventCase{"wholeevent", [](SmfWriter& w) { w.sysex(5, hexbytes("F0 02 43 10 F7").data()); },
                  "00 F0 03 43 10 F7  00 FF 2F 00", corrected},
        EventCase{"onlyf7", [](SmfWriter& w) { w.sysex(1, hexbytes("F7").data()); },
                  "00 F0 01 F7  00 FF 2F 00", corrected},
        // A count neither right nor one short stays a data byte.
        EventCase{"twobytecount", [](SmfWriter& w) { w.sysex(4, hexbytes("81 00 41 F7").data()); },
                  "00 F0 04 81 00 41 F7  00 FF 2F 00", corrected},
        EventCase{"countunfinished", [](SmfWriter& w) { w.sysex(2, hexbytes("81 F7").data()); },
                  "00 F0 02 81 F7  00 FF 2F 00", corrected},
        // Four bytes of 0x80 or more end the count unfinished; the fifth is not looked at.
        EventCase{"countoverfourbytes",
                  [](SmfWriter& w) { w.sysex(5, hexbytes("80 80 80 80 00").data()); },
                  "00 F0 05 80 80 80 80 00  00 FF 2F 00", corrected},
        EventCase{"nothing", [](SmfWriter& w) { w.sysex(0, nullptr); }, "00 F0 00  00 FF 2F 00",
                  corrected},
        // A sysex written without its count keeps its first byte (the maker's id); a
        // packet, counted right and without F7, is written as it stands.
        EventCase{"nocount", [](SmfWriter& w) { w.sysex(4, hexbytes("43 10 4C F7").data()); },
                  "00 F0 04 43 10 4C F7  00 FF 2F 00", corrected},
        EventCase{"wrongcount", [](SmfWriter& w) { w.sysex(4, hexbytes("05 43 10 F7").data()); },
                  "00 F0 04 05 43 10 F7  00 FF 2F 00", corrected},
        EventCase{"packet", [](SmfWriter& w) { w.sysex(4, hexbytes("03 43 10 4C").data()); },
                  "00 F0 03 43 10 4C  00 FF 2F 00", ""},
        // The raw sysex and the escape follow the same rule.
        EventCase{"rawnocount",
                  [](SmfWriter& w) { w.rawevent(0xF0, 4, hexbytes("43 10 4C F7").data()); },
                  "00 F0 04 43 10 4C F7  00 FF 2F 00", corrected},
        EventCase{"escape", [](SmfWriter& w) { w.rawevent(0xF7, 3, hexbytes("02 F8 FA").data()); },
                  "00 F7 02 F8 FA  00 FF 2F 00", ""},
        EventCase{"escapeoneshort",
                  [](SmfWriter& w) { w.rawevent(0xF7, 3, hexbytes("01 F8 FA").data()); },
                  "00 F7 02 F8 FA  00 FF 2F 00", corrected},
        EventCase{"escapewrongcount",
                  [](SmfWriter& w) { w.rawevent(0xF7, 3, hexbytes("05 F8 FA").data()); },
                  "00 F7 03 05 F8 FA  00 FF 2F 00", corrected},
        EventCase{"escapenocount",
                  [](SmfWriter& w) { w.rawevent(0xF7, 2, hexbytes("F8 FA").data()); },
                  "00 F7 02 F8 FA  00 FF 2F 00", corrected},
        EventCase{"wellformed", [](SmfWriter& w) { w.sysex(6, gmbody); },
                  "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00", ""},
        EventCase{"wellformed128",
                  [](SmfWriter& w) {
                      // 81 00 is 1 * 128 + 0 = 128, so the smallest two-byte prefix is covered
                      // here, and sysex() is given 2 + 128 = 130 bytes.
                      std::vector<uint8_t> d = concat({hexbytes("81 00"), pattern(128)});
                      w.sysex(130, d.data());
                  },
                  "00 F0 81 00  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
                  "  10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
                  "  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F"
                  "  30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F"
                  "  40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F"
                  "  50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"
                  "  60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F"
                  "  70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F  00 FF 2F 00",
                  ""},
        // A raw sysex is framed by the same rule; its data is taken as it is.
        EventCase{"rawoneshort",
                  [](SmfWriter& w) { w.rawevent(0xF0, 4, hexbytes("02 43 10 F7").data()); },
                  "00 F0 03 43 10 F7  00 FF 2F 00", corrected},
        EventCase{"rawnothing", [](SmfWriter& w) { w.rawevent(0xF0, 0, nullptr); },
                  "00 F0 00  00 FF 2F 00", corrected},
        EventCase{"rawwellformed", [](SmfWriter& w) { w.rawevent(0xF0, 6, gmbody); },
                  "00 F0 05 7E 7F 09 01 F7  00 FF 2F 00", ""}),
    casename);

// An event that arrives with its length but without its data is left out, and its delta
// goes with the next event written.
const char* const missing = "warning event data missing, event not written\n";

// The data pointer is null while the length is not 0. Nothing of such an event may reach the file,
// not even its status, and the log has one warning for each call.
INSTANTIATE_TEST_SUITE_P(
    Missing, Events,
    testing::Values(EventCase{"metaevent",
                              [](SmfWriter& w) {
                                  // Deltas add up across the event left out: 5 + 7 = 12, so the
                                  // note carries 0C and keeps its place in time.
                                  w.deltatime(5);
                                  w.metaevent(0x01, 2000, nullptr);
                                  w.deltatime(7);
                                  w.noteon(0, 60, 100);
                              },
                              "0C 90 3C 64  00 FF 2F 00", missing},
                    EventCase{"textevent",
                              [](SmfWriter& w) {
                                  // The length -1 asks for the string to be measured, which a null
                                  // pointer cannot offer, so it counts as missing too. Two calls
                                  // give two warnings; the text is spelled out twice because only
                                  // literals can be joined by writing them side by side.
                                  w.deltatime(5);
                                  w.textevent(0x03, 40000, nullptr);
                                  w.textevent(0x03, -1, nullptr);
                                  w.noteon(0, 60, 100);
                              },
                              "05 90 3C 64  00 FF 2F 00",
                              "warning event data missing, event not written\n"
                              "warning event data missing, event not written\n"},
                    EventCase{"sysex",
                              [](SmfWriter& w) {
                                  w.deltatime(5);
                                  w.sysex(10, nullptr);
                                  w.noteon(0, 60, 100);
                              },
                              "05 90 3C 64  00 FF 2F 00", missing},
                    EventCase{"rawevent",
                              [](SmfWriter& w) {
                                  // 0x0FFFFFFF is the largest length the range check lets through,
                                  // so this call gets as far as the missing-data warning instead
                                  // of being refused.
                                  w.deltatime(5);
                                  w.rawevent(0xFF, 0x0FFFFFFF, nullptr);
                                  w.noteon(0, 60, 100);
                              },
                              "05 90 3C 64  00 FF 2F 00", missing},
                    // Running status goes on from the note before the missing event.
                    EventCase{"runningstatuskept",
                              [](SmfWriter& w) {
                                  // The second note is written as 00 3E 64 without a status, which
                                  // is right only because the meta event between them left no
                                  // bytes in the file.
                                  w.noteon(0, 60, 100);
                                  w.metaevent(0x01, 5, nullptr);
                                  w.noteon(0, 62, 100);
                              },
                              "00 90 3C 64  00 3E 64  00 FF 2F 00", missing}),
    casename);

using ControlOp = void (SmfWriter::*)(int, int);
// op points to a member function taking channel and value, so one test body can run each of the
// named controller methods.
struct ControllerCase {
    const char* name;
    ControlOp op;
    const char* bytes;
};
void PrintTo(const ControllerCase& c, std::ostream* os) { *os << c.name; }

// A fixture of its own because its parameter type differs; the writing and reading still go
// through trackdata().
class EventsController : public testing::TestWithParam<ControllerCase> {};

TEST_P(EventsController, WritesItsControlChange) {
    const ControllerCase& c = GetParam();
    std::string log;
    // The parentheses around w.*c.op are needed, since a call binds tighter than the .* operator.
    // Channel 5 gives the status B5, and 0x40 is the value byte in each row, so the rows differ
    // only in the controller number.
    std::vector<uint8_t> data = trackdata([&](SmfWriter& w) { (w.*c.op)(5, 0x40); }, &log);
    EXPECT_EQ(hexstring(data), hexstring(hexbytes(c.bytes)));
    EXPECT_EQ(log, "");
}

// The prefix is left empty, so these test names begin with EventsController itself. Only one table
// can do this for a fixture, as prefixes must differ. In the sustain row the first 40 after the
// status is the controller and the second the value.
INSTANTIATE_TEST_SUITE_P(
    , EventsController,
    testing::Values(
        ControllerCase{"bankselect", &SmfWriter::bankselect, "00 B5 00 40 00 FF 2F 00"},
        ControllerCase{"modulation", &SmfWriter::modulation, "00 B5 01 40 00 FF 2F 00"},
        ControllerCase{"breath", &SmfWriter::breath, "00 B5 02 40 00 FF 2F 00"},
        ControllerCase{"foot", &SmfWriter::foot, "00 B5 04 40 00 FF 2F 00"},
        ControllerCase{"portamentotime", &SmfWriter::portamentotime, "00 B5 05 40 00 FF 2F 00"},
        ControllerCase{"dataentry", &SmfWriter::dataentry, "00 B5 06 40 00 FF 2F 00"},
        ControllerCase{"volume", &SmfWriter::volume, "00 B5 07 40 00 FF 2F 00"},
        ControllerCase{"pan", &SmfWriter::pan, "00 B5 0A 40 00 FF 2F 00"},
        ControllerCase{"expression", &SmfWriter::expression, "00 B5 0B 40 00 FF 2F 00"},
        ControllerCase{"banklsb", &SmfWriter::banklsb, "00 B5 20 40 00 FF 2F 00"},
        ControllerCase{"sustain", &SmfWriter::sustain, "00 B5 40 40 00 FF 2F 00"},
        ControllerCase{"reverb", &SmfWriter::reverb, "00 B5 5B 40 00 FF 2F 00"},
        ControllerCase{"chorus", &SmfWriter::chorus, "00 B5 5D 40 00 FF 2F 00"},
        ControllerCase{"dataincrement", &SmfWriter::dataincrement, "00 B5 60 40 00 FF 2F 00"},
        ControllerCase{"datadecrement", &SmfWriter::datadecrement, "00 B5 61 40 00 FF 2F 00"},
        ControllerCase{"rpnlsb", &SmfWriter::rpnlsb, "00 B5 64 40 00 FF 2F 00"},
        ControllerCase{"rpnmsb", &SmfWriter::rpnmsb, "00 B5 65 40 00 FF 2F 00"}),
    [](const testing::TestParamInfo<ControllerCase>& i) { return i.param.name; });

// The file stores the denominator as a power of two, so 1 must give 00 and 32768, which is 2 to
// the 15th, must give 0F. Checking all sixteen catches a search that is off by one at either end.
TEST(EventsTimesig, EveryPowerOfTwoDenominatorHasItsExponent) {
    const int denoms[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                            256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    std::string log;
    std::vector<uint8_t> data = trackdata(
        [&](SmfWriter& w) {
            // Only the denominator changes from event to event; the numerator 4, the 24 clocks (18
            // hex) and the 8 stay the same in each.
            for (int d : denoms)
                w.timesig(4, d, 24, 8);
        },
        &log);
    EXPECT_EQ(hexstring(data), hexstring(hexbytes(R"(
        00 FF 58 04 04 00 18 08   00 FF 58 04 04 01 18 08
        00 FF 58 04 04 02 18 08   00 FF 58 04 04 03 18 08
        00 FF 58 04 04 04 18 08   00 FF 58 04 04 05 18 08
        00 FF 58 04 04 06 18 08   00 FF 58 04 04 07 18 08
        00 FF 58 04 04 08 18 08   00 FF 58 04 04 09 18 08
        00 FF 58 04 04 0A 18 08   00 FF 58 04 04 0B 18 08
        00 FF 58 04 04 0C 18 08   00 FF 58 04 04 0D 18 08
        00 FF 58 04 04 0E 18 08   00 FF 58 04 04 0F 18 08
        00 FF 2F 00
    )")));
    EXPECT_EQ(log, "");
}

// Data longer than the buffer that does come with the event is written whole.
TEST(EventsLong, MetaEventLargerThanTheBufferIsWrittenWhole) {
    // Both blocks in this test are cut from this one pattern, so a piece lost, doubled or moved
    // while writing shows up in the comparison.
    std::vector<uint8_t> text = pattern(2000, 0x20);
    // A well-formed prefix, 1498, so that the block is written through as it is.
    std::vector<uint8_t> sysexdata = hexbytes("8B 5A");
    // 8B 5A is 11 * 128 + 90 = 1498, the number of bytes appended here, so sysex() below gets 1500
    // with the prefix.
    sysexdata.insert(sysexdata.end(), text.begin(), text.begin() + 1498);
    std::string log;
    std::vector<uint8_t> data = trackdata(
        [&](SmfWriter& w) {
            w.noteon(0, 60, 100);
            w.metaevent(0x01, 2000, text.data());
            w.sysex(1500, sysexdata.data());
        },
        &log);
    // The length prefix of the text is 8F 50, that is 15 * 128 + 80 = 2000. Here metaevent() makes
    // the prefix, whereas for the sysex it comes with the data.
    std::vector<uint8_t> want = hexbytes("00 90 3C 64  00 FF 01 8F 50");  // length 2000
    want.insert(want.end(), text.begin(), text.end());
    std::vector<uint8_t> sysex = hexbytes("00 F0");
    want.insert(want.end(), sysex.begin(), sysex.end());
    // No count is added after the F0 because sysexdata already starts with its own.
    want.insert(want.end(), sysexdata.begin(), sysexdata.end());
    std::vector<uint8_t> eot = hexbytes("00 FF 2F 00");
    want.insert(want.end(), eot.begin(), eot.end());
    EXPECT_EQ(data, want);
    EXPECT_EQ(log, "");
}

// A channel message, and a meta event whose length takes one byte, is stored in one step
// only when the buffer has room for it behind the longest delta; nearer its end the event
// takes the general path byte by byte. Every byte of a tail of each kind of event crosses
// the end of the first buffer one position at a time, behind a text event that grows by a
// byte per step, and the file stays the same but for the shift.
TEST(EventsBufferEdge, EveryTailByteAcrossTheFirstBufferEnd) {
    // The words after // inside these raw strings are for the reader; hexbytes() has to skip them,
    // or their digits and letters would end up among the expected bytes.
    const std::vector<uint8_t> head = hexbytes(R"(
        4D 54 68 64 00 00 00 06 00 00 00 01 00 60    // MThd, format 0, 1 track, 96 ticks
        4D 54 72 6B                                  // MTrk; the length follows
    )");
    // 81 80 80 00 is 1 * 128^3 = 0x200000, the smallest delta that takes four bytes, and FF FF FF
    // 7F is 0x0FFFFFFF, the largest. These bytes must match the calls in the loop below one for
    // one, in the same order.
    const std::vector<uint8_t> events = hexbytes(R"(
        00 90 3C 64                  // note on
        00 3E 64                     // the same note status, left out
        81 80 80 00 3C 00            // a four-byte delta; note off as note on, velocity 0
        FF FF FF 7F B1 07 64         // a delta clipped to four bytes; volume
        00 91 3C 40                  // rawevent
        00 3E 40                     // rawevent of the same note status, left out
        00 F0 04 7D 01 02 F7         // sysex
        00 FF 51 03 07 A1 20         // tempo
        81 80 80 00 FF 58 04 03 02 18 08   // a four-byte delta; time signature
        00 FF 7F 00                  // a meta event without data
    )");
    // The longest meta event stored in one step, and one whose length takes two bytes.
    const std::string longtext(127, 'u'), longer(128, 'v');
    // The two texts sit on either side of the length boundary: 127 fits in one byte, 7F, and 128
    // needs two, 81 00. The end of track is part of the tail, so the bytes close() adds are pushed
    // across the edge as well.
    const std::vector<uint8_t> tail = concat(
        {events, hexbytes("00 FF 01 7F"), std::vector<uint8_t>(longtext.begin(), longtext.end()),
         hexbytes("00 FF 01 81 00"), std::vector<uint8_t>(longer.begin(), longer.end()),
         hexbytes("00 90 40 64  00 FF 2F 00   // the status again after the meta events")});
    const uint8_t raw1[2] = {0x3C, 0x40};
    const uint8_t raw2[2] = {0x3E, 0x40};
    const uint8_t sysex[5] = {0x04, 0x7D, 0x01, 0x02, 0xF7};
    // The text's data start at 22 + 5 (its length takes two bytes); the tail starts after
    // them, from where its end lies a little before the buffer's end to the buffer's end.
    const int data = 22 + 5;
    // With this pad the tail ends 8 bytes before WINDOWSIZE; with the last pad of the loop it
    // begins exactly there. The size is cast to int to keep the subtraction signed. The five bytes
    // assumed for the text event's head hold only while pad lies between 128 and 16383, so a
    // different WINDOWSIZE must keep the loop in that range.
    const int first = WINDOWSIZE - data - (int)tail.size() - 8;
    for (int pad = first; pad <= WINDOWSIZE - data; pad++) {
        // Adds the pad to each failure message, without which one could not tell at which position
        // the bytes went wrong.
        SCOPED_TRACE(pad);
        std::string path = scratchpath("out.mid");
        // A fresh writer for each pad, so buffer, running status and log start empty; it writes
        // over the file of the step before.
        LogWriter w(path);
        w.header(0, 1, 96);
        w.trackstart();
        std::string text((size_t)pad, 't');
        w.textevent(1, pad, text.c_str());
        // The text event before it has cancelled running status, so this note writes its 90 and
        // the next one does not.
        w.noteon(0, 60, 100);
        w.noteon(0, 62, 100);
        w.deltatime(0x200000);
        w.noteoff(0, 60, 0);
        // The largest 32-bit value does not fit in four bytes of seven bits and is clipped to
        // 0x0FFFFFFF. The volume message that follows carries it.
        w.deltatime(0xFFFFFFFF);
        w.volume(1, 100);
        w.rawevent(0x91, 2, raw1);
        // Same status as the raw event before it, so it is stored as 00 3E 40.
        w.rawevent(0x91, 2, raw2);
        w.sysex(5, sysex);
        w.tempo(500000);
        w.deltatime(0x200000);
        w.timesig(3, 4, 24, 8);
        w.metaevent(0x7F, 0, nullptr);
        w.textevent(1, 127, longtext.c_str());
        w.textevent(1, 128, longer.c_str());
        w.noteon(0, 64, 100);
        EXPECT_EQ(w.close(), 1);
        // Three long deltas are set above, yet the log holds one warning of each kind. The
        // comparison is exact, so a repeated warning would fail it.
        EXPECT_EQ(w.log,
                  "warning generating unrealistic large pause\n"
                  "warning delta time too large, clipped\n");

        // The chunk length covers what follows the 22 header bytes: the text event's five leading
        // bytes, its pad characters and the tail.
        uint32_t len = 5 + (uint32_t)pad + (uint32_t)tail.size();
        std::vector<uint8_t> before = head;
        // Appends the length high byte first, by shifts of 24, 16, 8 and 0.
        for (int shift = 24; shift >= 0; shift -= 8)
            before.push_back((uint8_t)(len >> shift));
        // Delta 0, FF 01, then pad as a two-byte variable-length number. The shift binds tighter
        // than the |, so a pad of 1000 gives 0x80 | 7 = 87 and 1000 & 0x7F = 68 in hex.
        std::vector<uint8_t> textevent = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7),
                                          (uint8_t)(pad & 0x7F)};
        before.insert(before.end(), textevent.begin(), textevent.end());
        before.insert(before.end(), text.begin(), text.end());
        std::vector<uint8_t> file = readfile(path);
        // This one must be fatal: the lines below read both parts by pointer and would run past
        // the end of a shorter file.
        ASSERT_EQ(file.size(), before.size() + tail.size());
        EXPECT_EQ(hexstring(file.data(), before.size()), hexstring(before));
        // The tail is compared apart from what precedes it, so a failure tells whether the shifted
        // events or the header and padding text went wrong.
        EXPECT_EQ(hexstring(file.data() + before.size(), tail.size()), hexstring(tail));
    }
}

// Holds a writer inside an open track, so that the calls in these tests can die only of the
// argument under test and not of being out of order.
class EventsRefused : public testing::Test {
protected:
    // path must stay declared above w, since members are initialised in the order of declaration
    // and w is built from path.
    std::string path = scratchpath("out.mid");
    LogWriter w{path};
    void SetUp() override {
        w.header(0, 1, 96);
        w.trackstart();
    }
};

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// prints on standard error. The writer here is therefore unchanged from line to line. The values
// 16 and -1 are the nearest ones outside the range.
TEST_F(EventsRefused, ChannelOutsideRange) {
    const char* cond = "channel >= 0 && channel < 16";
    EXPECT_DEATH(w.noteon(16, 60, 100), cond);
    EXPECT_DEATH(w.noteon(-1, 60, 100), cond);
    EXPECT_DEATH(w.noteoff(16, 60, 0), cond);
    EXPECT_DEATH(w.keypressure(16, 60, 1), cond);
    EXPECT_DEATH(w.control(-1, 7, 1), cond);
    EXPECT_DEATH(w.program(16, 1), cond);
    EXPECT_DEATH(w.chanpressure(16, 1), cond);
    EXPECT_DEATH(w.pitchbend(16, 0), cond);
    // The named controllers and the three-message bend range are held to the same condition as a
    // plain control change.
    EXPECT_DEATH(w.volume(16, 1), cond);
    EXPECT_DEATH(w.bendrange(16, 2), cond);
}

TEST_F(EventsRefused, DenominatorNotAPowerOfTwo) {
    // The pattern is a regular expression, so the parentheses of the condition are escaped;
    // unescaped they would only group and the text would not match.
    const char* cond = "\\(1 << log2denom\\) == denom";
    EXPECT_DEATH(w.timesig(4, 3, 24, 8), cond);
    EXPECT_DEATH(w.timesig(4, 0, 24, 8), cond);
    EXPECT_DEATH(w.timesig(4, -8, 24, 8), cond);
    // 65536 is a power of two, but one step beyond 32768, the largest denominator accepted in
    // EventsTimesig. The same condition refuses it.
    EXPECT_DEATH(w.timesig(4, 65536, 24, 8), cond);
}

TEST_F(EventsRefused, BadLengthOrStatus) {
    // A real array is passed so that a null pointer cannot be what stops these calls.
    const uint8_t d[1] = {0};
    // Only textevent() reads a negative length as a request to measure; here and in the two calls
    // below it is refused.
    EXPECT_DEATH(w.metaevent(1, -2, d), "length >= 0 && length <= 0x0FFFFFFF");
    EXPECT_DEATH(w.sysex(-1, d), "length >= 0 && length <= 0x0FFFFFFF");
    EXPECT_DEATH(w.rawevent(0xF0, -1, d), "length >= 0 && length <= 0x0FFFFFFF");
    EXPECT_DEATH(w.rawevent(0x7F, 1, d), "code >= 0x80 && code <= 0xFF");
    // The low eight bits of 0x190 are 90, a valid status, so this dies only if the whole value is
    // checked before it is cut to a byte.
    EXPECT_DEATH(w.rawevent(0x190, 1, d), "code >= 0x80 && code <= 0xFF");
}

// Uses SmfWriter directly, since LogWriter collects the messages in its log and would hide what
// the defaults print.
TEST(EventsReport, DefaultsPrintOnStandardError) {
    std::string path = scratchpath("out.mid");
    SmfWriter w(path.c_str());
    // The capture has to start before the first message and be fetched before the checks, so that
    // it holds the writer's output alone.
    testing::internal::CaptureStderr();
    // Called directly, as no write fails here, and even before the header. It only reports: the
    // writer goes on working afterwards.
    w.error("write error (maybe disk full)");
    w.header(0, 1, 96);
    w.trackstart();
    w.metaevent(1, 3, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // The defaults put their own prefix and a newline around the text, so the wording differs from
    // the "warning ..." lines in LogWriter's log.
    EXPECT_EQ(err,
              "midi write error: write error (maybe disk full)\n"
              "midi write warning: event data missing, event not written\n");
    // Neither the reported error nor the event left out makes close() fail; it still returns 1.
    EXPECT_EQ(w.close(), 1);
}

}  // namespace
