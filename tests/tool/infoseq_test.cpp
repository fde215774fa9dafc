// infoseq run as a program: its reports in both forms for a table of hand-made files, its
// fingerprints against the other tools' outputs and against files that play alike or not,
// and its own command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "tool/infoseq/infoseq.h"
#include "tool/splitfiles.h"

namespace {

// The fingerprints as man/infoseq.1 defines them, computed here from records written out
// by hand: FNV-1a over a record's bytes, the mixer, and the sum of the records' hashes.
uint64_t recordhash(const std::vector<uint8_t>& record) {
    uint64_t h = 0xCBF29CE484222325;
    for (uint8_t b : record) {
        h ^= b;
        h *= 0x100000001B3;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCD;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53;
    return h ^ h >> 33;
}

void bigendian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back((uint8_t)(value >> 8 * i));
}

std::string hex16(uint64_t sum) {
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)sum);
    return text;
}

// A message sent at micros, its bytes in hex, in sequence 0 unless said.
struct Sent {
    uint64_t micros;
    const char* bytes;
    uint16_t sequence = 0;
};

std::string playprint(const std::vector<Sent>& sent) {
    uint64_t sum = 0;
    for (const Sent& s : sent) {
        std::vector<uint8_t> record;
        bigendian(record, s.sequence, 2);
        bigendian(record, s.micros, 8);
        std::vector<uint8_t> bytes = hexbytes(s.bytes);
        record.insert(record.end(), bytes.begin(), bytes.end());
        sum += recordhash(record);
    }
    return hex16(sum);
}

struct Played {
    uint64_t onset, duration;
    int channel, key, velocity, program;
    uint16_t sequence = 0;
};

std::string noteprint(const std::vector<Played>& notes) {
    uint64_t sum = 0;
    for (const Played& n : notes) {
        std::vector<uint8_t> record;
        bigendian(record, n.sequence, 2);
        bigendian(record, n.onset, 8);
        bigendian(record, n.duration, 8);
        for (int b : {n.channel, n.key, n.velocity, n.program})
            record.push_back((uint8_t)b);
        sum += recordhash(record);
    }
    return hex16(sum);
}

// A file's report in both forms, with what goes to standard error and the status. In the
// texts, SIZE stands for the input's size and PLAY and NOTES for the fingerprints.
struct ReportCase {
    const char* name;
    std::vector<uint8_t> input;
    std::string text;
    std::string json;
    std::string play;
    std::string notes;
    std::string err = "";
    int status = 0;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// The fields of a report of a file with no tempo event, no signature, no text and no fault,
// from the tempo on, each in one string below; a row changes the ones it needs.
const char* const PLAINTEMPO =
    "\"tempo\": {\"first\": 120.000, \"min\": 120.000, \"max\": 120.000, \"changes\": 0}, "
    "\"time_signature\": {\"first\": null, \"changes\": 0}, "
    "\"key_signature\": {\"first\": null, \"changes\": 0}, ";
const char* const NOTEXTS =
    "\"track_names\": [], \"instrument_names\": [], \"lyrics\": 0, \"texts\": 0, "
    "\"markers\": 0, \"cues\": 0, \"sysex\": 0, \"resets\": [], \"warnings\": [], ";
const char* const PRINTS = "\"fingerprints\": {\"play\": \"PLAY\", \"notes\": \"NOTES\"}}\n";
const std::string PIANO = "{\"program\": 0, \"name\": \"Acoustic Grand Piano\"}";

// One note on channel c of key k and velocity 100 under program 0, as a JSON channel.
std::string onenote(int c, int k) {
    return "{\"channel\": " + std::to_string(c) + ", \"notes\": 1, \"programs\": [" + PIANO +
           "], \"pitch\": [" + std::to_string(k) + ", " + std::to_string(k) +
           "], \"velocity\": [100, 100]}";
}

const ReportCase REPORTS[] = {
    // Tempo changes in the conductor time the notes of track 2: 192 ticks at 500000 us per
    // quarter are 1 s, 192 at 250000 0.5 s, and 96 at 1000000 1 s, 2.5 s in all; the note
    // at tick 432 starts 48 ticks after the last change, at 2 s.
    {"tempomap",
     concat({mthd(1, 2, 96), mtrk(hexbytes(R"(
        00 FF 03 05 54 65 6D 70 6F   // name "Tempo"
        00 FF 51 03 07 A1 20         // tempo 500000
        00 FF 58 04 03 02 18 08      // 3/4
        00 FF 59 02 FE 00            // two flats, major: Bb major
        81 40 FF 51 03 03 D0 90      // @192 tempo 250000, 240 bpm
        81 40 FF 51 03 0F 42 40      // @384 tempo 1000000, 60 bpm
        60 FF 2F 00                  // @480
     )")),
             mtrk(hexbytes(R"(
        00 C0 18                     // program 24, nylon guitar
        00 90 3C 64                  // @0 note 60
        81 40 80 3C 40               // @192 its note-off, release velocity 64
        00 90 40 50                  // @192 note 64, velocity 80
        81 40 90 40 00               // @384 its end, a note-on of velocity 0
        30 90 43 70                  // @432 note 67, velocity 112
        30 43 00                     // @480 its end, running status
        00 FF 2F 00
     )"))}),
     "tempomap.mid: format 1, 2 tracks, 96 ticks per quarter, 0:02.50 (2.500 s, 480 ticks)\n"
     "  tempo 120 bpm, 2 changes (60..240); time 3/4; key Bb major\n"
     "  3 notes on 1 channel: 1 Acoustic Guitar (nylon) (3)\n"
     "  most notes at once 1; first note at 0.000 s, last ends at 2.500 s\n"
     "  names: \"Tempo\"\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"tempomap.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 1, "
     "\"tracks_declared\": 2, \"tracks_found\": 2, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 480, \"duration_seconds\": 2.500000, \"track_durations\": null, "
     "\"tempo\": {\"first\": 120.000, \"min\": 60.000, \"max\": 240.000, \"changes\": 2}, "
     "\"time_signature\": {\"first\": \"3/4\", \"changes\": 0}, "
     "\"key_signature\": {\"first\": \"Bb major\", \"changes\": 0}, "
     "\"channels\": [{\"channel\": 1, \"notes\": 3, \"programs\": [{\"program\": 24, \"name\": "
     "\"Acoustic Guitar (nylon)\"}], \"pitch\": [60, 67], \"velocity\": [80, 112]}], "
     "\"drums\": 0, \"notes\": 3, \"polyphony\": 1, \"first_note\": 0.000000, "
     "\"last_note_end\": 2.500000, \"track_names\": [\"Tempo\"], \"instrument_names\": [], "
     "\"lyrics\": 0, \"texts\": 0, \"markers\": 0, \"cues\": 0, \"sysex\": 0, \"resets\": [], "
     "\"warnings\": [], \"tracks_whole\": 2, \"faults\": [], " +
         std::string(PRINTS),
     playprint({{0, "C0 18"},
                {0, "90 3C 64"},
                {1000000, "80 3C 00"},
                {1000000, "90 40 50"},
                {1500000, "80 40 00"},
                {2000000, "90 43 70"},
                {2500000, "80 43 00"}}),
     noteprint({{0, 1000000, 0, 60, 100, 24},
                {1000000, 500000, 0, 64, 80, 24},
                {2000000, 500000, 0, 67, 112, 24}})},
    // A tick at 461538 us per quarter lasts 4807.6875 us: the sums of the deltas are timed,
    // not each delta, so ticks 1, 2 and 3 are at 4807, 9615 and 14423 us, not 4807, 9614 and
    // 14421.
    {"remainders", onetrack(hexbytes("00 FF 51 03 07 0A E2  01 90 3C 64  01 3C 00  01 FF 2F 00")),
     "remainders.mid: format 0, 1 track, 96 ticks per quarter, 0:00.01 (0.014 s, 3 ticks)\n"
     "  tempo 130 bpm; no time signature; no key signature\n"
     "  1 note on 1 channel: 1 Acoustic Grand Piano (1)\n"
     "  most notes at once 1; first note at 0.005 s, last ends at 0.010 s\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"remainders.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 3, \"duration_seconds\": 0.014423, \"track_durations\": null, "
     "\"tempo\": {\"first\": 130.000, \"min\": 130.000, \"max\": 130.000, \"changes\": 0}, "
     "\"time_signature\": {\"first\": null, \"changes\": 0}, "
     "\"key_signature\": {\"first\": null, \"changes\": 0}, \"channels\": [" +
         onenote(1, 60) +
         "], \"drums\": 0, \"notes\": 1, \"polyphony\": 1, \"first_note\": 0.004807, "
         "\"last_note_end\": 0.009615, " +
         NOTEXTS + "\"tracks_whole\": 1, \"faults\": [], " + PRINTS,
     playprint({{4807, "90 3C 64"}, {9615, "80 3C 00"}}), noteprint({{4807, 4808, 0, 60, 100, 0}})},
    // SMPTE time: 25 frames of 40 ticks, a millisecond a tick whatever the tempo says.
    {"smpte25",
     concat({mthd(0, 1, 0xE728),
             mtrk(hexbytes("00 FF 51 03 0F 42 40  00 90 3C 64  83 74 3C 00  83 74 FF 2F 00"))}),
     "smpte25.mid: format 0, 1 track, 25 frames per second, 40 ticks per frame, 0:01.00 "
     "(1.000 s, 1,000 ticks)\n"
     "  tempo 60 bpm; no time signature; no key signature\n"
     "  1 note on 1 channel: 1 Acoustic Grand Piano (1)\n"
     "  most notes at once 1; first note at 0.000 s, last ends at 0.500 s\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"smpte25.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"frames_per_second\": 25, "
     "\"ticks_per_frame\": 40}, \"duration_ticks\": 1000, \"duration_seconds\": 1.000000, "
     "\"track_durations\": null, "
     "\"tempo\": {\"first\": 60.000, \"min\": 60.000, \"max\": 60.000, \"changes\": 0}, "
     "\"time_signature\": {\"first\": null, \"changes\": 0}, "
     "\"key_signature\": {\"first\": null, \"changes\": 0}, \"channels\": [" +
         onenote(1, 60) +
         "], \"drums\": 0, \"notes\": 1, \"polyphony\": 1, \"first_note\": 0.000000, "
         "\"last_note_end\": 0.500000, " +
         NOTEXTS + "\"tracks_whole\": 1, \"faults\": [], " + PRINTS,
     playprint({{0, "90 3C 64"}, {500000, "80 3C 00"}}), noteprint({{0, 500000, 0, 60, 100, 0}})},
    // 29 frames stand for 30000/1001 a second: a tick of 80 a frame lasts 417.083 us, and
    // 2400 ticks 1.001 s.
    {"smpte2997",
     concat({mthd(0, 1, 0xE350), mtrk(hexbytes("00 90 3C 64  01 3C 00  92 5F FF 2F 00"))}),
     "smpte2997.mid: format 0, 1 track, 29.97 frames per second, 80 ticks per frame, 0:01.00 "
     "(1.001 s, 2,400 ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  1 note on 1 channel: 1 Acoustic Grand Piano (1)\n"
     "  most notes at once 1; first note at 0.000 s, last ends at 0.000 s\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"smpte2997.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"frames_per_second\": "
     "29.97, \"ticks_per_frame\": 80}, \"duration_ticks\": 2400, \"duration_seconds\": "
     "1.001000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) + "\"channels\": [" + onenote(1, 60) +
         "], \"drums\": 0, \"notes\": 1, \"polyphony\": 1, \"first_note\": 0.000000, "
         "\"last_note_end\": 0.000417, " +
         NOTEXTS + "\"tracks_whole\": 1, \"faults\": [], " + PRINTS,
     playprint({{0, "90 3C 64"}, {417, "80 3C 00"}}), noteprint({{0, 417, 0, 60, 100, 0}})},
    // Format 2: each track a sequence with its own clock from 0 at 120 bpm; the second's
    // own tempo of 240 bpm at its start is no change. The length is the longest track's.
    {"format2",
     format2(96, {"00 FF 03 03 4F 6E 65  00 90 3C 64  60 3C 00  00 FF 2F 00",
                  "00 FF 51 03 03 D0 90  00 91 40 64  60 40 00  82 20 FF 2F 00"}),
     "format2.mid: format 2, 2 tracks, 96 ticks per quarter, longest 0:01.00 (1.000 s, 384 "
     "ticks)\n"
     "  track 1 0:00.50, track 2 0:01.00\n"
     "  tempo 120 bpm (120..240); no time signature; no key signature\n"
     "  2 notes on 2 channels: 1 Acoustic Grand Piano (1), 2 Acoustic Grand Piano (1)\n"
     "  most notes at once 1; first note at 0.000 s, last ends at 0.500 s\n"
     "  names: \"One\"\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"format2.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 2, "
     "\"tracks_declared\": 2, \"tracks_found\": 2, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 384, \"duration_seconds\": 1.000000, \"track_durations\": "
     "[{\"track\": 1, \"ticks\": 96, \"seconds\": 0.500000}, {\"track\": 2, \"ticks\": 384, "
     "\"seconds\": 1.000000}], "
     "\"tempo\": {\"first\": 120.000, \"min\": 120.000, \"max\": 240.000, \"changes\": 0}, "
     "\"time_signature\": {\"first\": null, \"changes\": 0}, "
     "\"key_signature\": {\"first\": null, \"changes\": 0}, \"channels\": [" +
         onenote(1, 60) + ", " + onenote(2, 64) +
         "], \"drums\": 0, \"notes\": 2, \"polyphony\": 1, \"first_note\": 0.000000, "
         "\"last_note_end\": 0.500000, \"track_names\": [\"One\"], \"instrument_names\": [], "
         "\"lyrics\": 0, \"texts\": 0, \"markers\": 0, \"cues\": 0, \"sysex\": 0, "
         "\"resets\": [], \"warnings\": [], \"tracks_whole\": 2, \"faults\": [], " +
         PRINTS,
     playprint(
         {{0, "90 3C 64"}, {500000, "80 3C 00"}, {0, "91 40 64", 1}, {250000, "81 40 00", 1}}),
     noteprint({{0, 500000, 0, 60, 100, 0}, {0, 250000, 1, 64, 100, 0, 1}})},
    // Track 2 holds F1 at tick 96: it ends there, with its note still sounding, which ends
    // with the song, when track 1 ends at 2 s.
    {"damaged", smffile(1, 96, {"00 90 3C 64  83 00 3C 00  00 FF 2F 00", "00 91 40 64  60 F1 00"}),
     "damaged.mid: format 1, 2 tracks, 96 ticks per quarter, 0:02.00 (2.000 s, 384 ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  2 notes on 2 channels: 1 Acoustic Grand Piano (1), 2 Acoustic Grand Piano (1)\n"
     "  most notes at once 2; first note at 0.000 s, last ends at 2.000 s\n"
     "  damaged: unexpected command byte F1 in track 2 at byte 47; 1 of 2 tracks whole, track "
     "2 read to tick 96\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"damaged.mid\", \"size\": SIZE, \"status\": \"damaged\", \"format\": 1, "
     "\"tracks_declared\": 2, \"tracks_found\": 2, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 384, \"duration_seconds\": 2.000000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) + "\"channels\": [" + onenote(1, 60) + ", " + onenote(2, 64) +
         "], \"drums\": 0, \"notes\": 2, \"polyphony\": 2, \"first_note\": 0.000000, "
         "\"last_note_end\": 2.000000, " +
         NOTEXTS +
         "\"tracks_whole\": 1, \"faults\": [{\"text\": \"unexpected command byte F1\", "
         "\"track\": 2, \"byte\": 47, \"ticks\": 96}], " +
         PRINTS,
     playprint({{0, "90 3C 64"}, {0, "91 40 64"}, {2000000, "80 3C 00"}}),
     noteprint({{0, 2000000, 0, 60, 100, 0}, {0, 2000000, 1, 64, 100, 0}}),
     "damaged.mid: unexpected command byte F1 in track 2 at byte 47\n"
     "damaged.mid: 1 of 2 tracks whole, track 2 read to tick 96\n",
     1},
    // The input ends inside a tempo event of track 2 of 3, which the reader still delivers,
    // as a tempo of 0: it was not read, and is no tempo of the song. Track 3 is missing,
    // and the notes of track 2 end with the song. (Two channels end the reader's look at
    // the start of the track for its channel before it meets the cut.)
    {"cut", hexbytes(R"(
        4D 54 68 64 00 00 00 06  00 01 00 03 00 60   // 3 tracks
        4D 54 72 6B 00 00 00 0C                      // MTrk, 12 bytes
        00 90 3C 64                                  // @0
        83 00 3C 00                                  // @384
        00 FF 2F 00
        4D 54 72 6B 00 00 00 10                      // MTrk, 16 bytes announced
        00 91 40 64                                  // @0 channel 1
        00 92 43 64                                  // @0 channel 2
        60 FF 51 03 03 D0                            // @96, at 51: two bytes of three
     )"),
     "cut.mid: format 1, 2 tracks (3 declared), 96 ticks per quarter, 0:02.00 (2.000 s, 384 "
     "ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  3 notes on 3 channels: 1 Acoustic Grand Piano (1), 2 Acoustic Grand Piano (1), 3 "
     "Acoustic Grand Piano (1)\n"
     "  most notes at once 3; first note at 0.000 s, last ends at 2.000 s\n"
     "  damaged: unexpected end of file in track 2 at byte 51; 1 of 3 tracks whole, track 2 "
     "read to tick 96, track 3 missing\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"cut.mid\", \"size\": SIZE, \"status\": \"damaged\", \"format\": 1, "
     "\"tracks_declared\": 3, \"tracks_found\": 2, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 384, \"duration_seconds\": 2.000000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) + "\"channels\": [" + onenote(1, 60) + ", " + onenote(2, 64) +
         ", " + onenote(3, 67) +
         "], \"drums\": 0, \"notes\": 3, \"polyphony\": 3, \"first_note\": 0.000000, "
         "\"last_note_end\": 2.000000, " +
         NOTEXTS +
         "\"tracks_whole\": 1, \"faults\": [{\"text\": \"unexpected end of file\", \"track\": "
         "2, \"byte\": 51, \"ticks\": 96}], " +
         PRINTS,
     playprint({{0, "90 3C 64"}, {0, "91 40 64"}, {0, "92 43 64"}, {2000000, "80 3C 00"}}),
     noteprint(
         {{0, 2000000, 0, 60, 100, 0}, {0, 2000000, 1, 64, 100, 0}, {0, 2000000, 2, 67, 100, 0}}),
     "cut.mid: unexpected end of file in track 2 at byte 51\n"
     "cut.mid: 1 of 3 tracks whole, track 2 read to tick 96, track 3 missing\n",
     1},
    // A name of "K", e in UTF-8, the byte E9 alone, a quote, a backslash, a newline and "A";
    // an instrument of a surrogate in UTF-8 (ED A0 80), which is no character, and the
    // first two bytes of a euro sign: every byte that is not UTF-8 escaped, none dropped.
    {"notutf8",
     onetrack(hexbytes("00 FF 03 08 4B C3 A9 E9 22 5C 0A 41  00 FF 04 05 ED A0 80 E2 82  "
                       "00 FF 2F 00")),
     "notutf8.mid: format 0, 1 track, 96 ticks per quarter, 0:00.00 (0.000 s, 0 ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  no notes\n"
     "  names: \"K\xC3\xA9\\xE9\\\"\\\\\\x0A"
     "A\"; instruments: \"\\xED\\xA0\\x80\\xE2\\x82\"\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"notutf8.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 0, \"duration_seconds\": 0.000000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) +
         "\"channels\": [], \"drums\": 0, \"notes\": 0, \"polyphony\": 0, \"first_note\": null, "
         "\"last_note_end\": null, \"track_names\": [\"K\xC3\xA9\\udce9\\\"\\\\\\nA\"], "
         "\"instrument_names\": [\"\\udced\\udca0\\udc80\\udce2\\udc82\"], \"lyrics\": 0, "
         "\"texts\": 0, \"markers\": 0, \"cues\": 0, \"sysex\": 0, \"resets\": [], "
         "\"warnings\": [], \"tracks_whole\": 1, \"faults\": [], " +
         PRINTS,
     "0000000000000000", "0000000000000000"},
    // A track of no bytes is found, and whole.
    {"emptytrack", smffile(1, 96, {"", "00 90 3C 64  60 3C 00  00 FF 2F 00"}),
     "emptytrack.mid: format 1, 2 tracks, 96 ticks per quarter, 0:00.50 (0.500 s, 96 ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  1 note on 1 channel: 1 Acoustic Grand Piano (1)\n"
     "  most notes at once 1; first note at 0.000 s, last ends at 0.500 s\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"emptytrack.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 1, "
     "\"tracks_declared\": 2, \"tracks_found\": 2, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 96, \"duration_seconds\": 0.500000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) + "\"channels\": [" + onenote(1, 60) +
         "], \"drums\": 0, \"notes\": 1, \"polyphony\": 1, \"first_note\": 0.000000, "
         "\"last_note_end\": 0.500000, " +
         NOTEXTS + "\"tracks_whole\": 2, \"faults\": [], " + PRINTS,
     playprint({{0, "90 3C 64"}, {500000, "80 3C 00"}}), noteprint({{0, 500000, 0, 60, 100, 0}})},
    // Two notes of key 60 overlap from tick 96 to 192: the first note-off ends the first,
    // so both sound then. Key 64 starts and ends at tick 96 and never sounds.
    {"overlapping", onetrack(hexbytes(R"(
        00 90 3C 64       // @0 key 60
        60 3C 50          // @96 key 60 again, velocity 80
        00 40 40          // @96 key 64
        00 40 00          // @96 its end
        60 3C 00          // @192 ends the first
        60 3C 00          // @288 ends the second
        00 FF 2F 00
     )")),
     "overlapping.mid: format 0, 1 track, 96 ticks per quarter, 0:01.50 (1.500 s, 288 "
     "ticks)\n"
     "  tempo 120 bpm; no time signature; no key signature\n"
     "  3 notes on 1 channel: 1 Acoustic Grand Piano (3)\n"
     "  most notes at once 2; first note at 0.000 s, last ends at 1.500 s\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"overlapping.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 288, \"duration_seconds\": 1.500000, \"track_durations\": null, " +
         std::string(PLAINTEMPO) + "\"channels\": [{\"channel\": 1, \"notes\": 3, \"programs\": [" +
         PIANO +
         "], \"pitch\": [60, 64], \"velocity\": [64, 100]}], \"drums\": 0, \"notes\": 3, "
         "\"polyphony\": 2, \"first_note\": 0.000000, \"last_note_end\": 1.500000, " +
         NOTEXTS + "\"tracks_whole\": 1, \"faults\": [], " + PRINTS,
     playprint({{0, "90 3C 64"},
                {500000, "90 3C 50"},
                {500000, "90 40 40"},
                {500000, "80 40 00"},
                {1000000, "80 3C 00"},
                {1500000, "80 3C 00"}}),
     noteprint({{0, 1000000, 0, 60, 100, 0},
                {500000, 1000000, 0, 60, 80, 0},
                {500000, 0, 0, 64, 64, 0}})},
    // The other events: system exclusive (resets, a count one short of its F7, none at
    // all), an escape, system messages, the text kinds, signatures that change, a drum kit,
    // a program byte above 127, controllers, and a tempo of 0, under which time stands
    // still; an unknown chunk before the track. Each warning is counted.
    {"events", concat({mthd(0, 1, 96), hexbytes("58 54 52 41 00 00 00 02 7A 7A"), mtrk(hexbytes(R"(
        00 F0 05 7E 7F 09 01 F7                  // GM reset
        00 F0 0A 41 10 42 12 40 00 7F 00 41 F7   // GS reset
        00 F0 0A 41 10 42 12 40 00 7F 7F 42 F7   // GS exit: a sysex, no reset
        00 F0 02 43 10 F7                        // a count one short of its F7
        00 F0 43 10 4C F7                        // no count: 43 is a data byte
        00 F7 02 F8 FA                           // an escape of two bytes
        00 F2 10 20                              // song position
        00 FF 01 02 68 69                        // text
        00 FF 05 02 6C 61                        // lyric
        00 FF 06 01 41                           // marker
        00 FF 07 01 42                           // cue point
        00 FF 04 04 44 72 75 6D                  // instrument "Drum"
        00 FF 58 04 04 02 18 08                  // 4/4
        00 FF 59 02 00 01                        // A minor
        00 C9 10                                 // channel 10, kit 16
        00 99 24 64                              // drum 36
        00 C0 80                                 // program byte 128: warned
        00 90 3C 64
        00 B0 07 64
        00 E0 00 40
        00 A0 3C 20
        00 D0 30
        60 89 24 40                              // @96
        00 80 3C 40
        00 FF 58 04 03 02 18 08                  // 3/4
        00 FF 59 02 01 00                        // G major
        00 FF 51 03 00 00 00                     // tempo 0
        60 FF 2F 00                              // @192, at 0.5 s still
     )"))}),
     "events.mid: format 0, 1 track, 96 ticks per quarter, 0:00.50 (0.500 s, 192 ticks)\n"
     "  tempo 120 bpm, 1 change (120..-); time 4/4, 1 change; key A minor, 1 change\n"
     "  2 notes on 2 channels: 1 program 128 (1), 10 drums (1)\n"
     "  most notes at once 2; first note at 0.000 s, last ends at 0.500 s\n"
     "  instruments: \"Drum\"; 1 lyric event; 1 text event; 1 marker; 1 cue point; 5 sysex "
     "(GM reset, GS reset)\n"
     "  warnings: unknown chunk XTRA skipped (1), invalid program used (1)\n"
     "  play PLAY, notes NOTES\n",
     "{\"file\": \"events.mid\", \"size\": SIZE, \"status\": \"ok\", \"format\": 0, "
     "\"tracks_declared\": 1, \"tracks_found\": 1, \"division\": {\"ticks_per_quarter\": 96}, "
     "\"duration_ticks\": 192, \"duration_seconds\": 0.500000, \"track_durations\": null, "
     "\"tempo\": {\"first\": 120.000, \"min\": 120.000, \"max\": null, \"changes\": 1}, "
     "\"time_signature\": {\"first\": \"4/4\", \"changes\": 1}, "
     "\"key_signature\": {\"first\": \"A minor\", \"changes\": 1}, "
     "\"channels\": [{\"channel\": 1, \"notes\": 1, \"programs\": [{\"program\": 128, "
     "\"name\": null}], \"pitch\": [60, 60], \"velocity\": [100, 100]}, {\"channel\": 10, "
     "\"notes\": 1, \"programs\": [{\"program\": 16, \"name\": null}], \"pitch\": [36, 36], "
     "\"velocity\": [100, 100]}], \"drums\": 1, \"notes\": 2, \"polyphony\": 2, "
     "\"first_note\": 0.000000, \"last_note_end\": 0.500000, \"track_names\": [], "
     "\"instrument_names\": [\"Drum\"], \"lyrics\": 1, \"texts\": 1, \"markers\": 1, "
     "\"cues\": 1, \"sysex\": 5, \"resets\": [\"GM\", \"GS\"], \"warnings\": [{\"text\": "
     "\"unknown chunk XTRA skipped\", \"count\": 1}, {\"text\": \"invalid program used\", "
     "\"count\": 1}], \"tracks_whole\": 1, \"faults\": [], " +
         std::string(PRINTS),
     playprint({{0, "F0 7E 7F 09 01 F7"},
                {0, "F0 41 10 42 12 40 00 7F 00 41 F7"},
                {0, "F0 41 10 42 12 40 00 7F 7F 42 F7"},
                {0, "F0 43 10 F7"},
                {0, "F0 43 10 4C F7"},
                {0, "F8 FA"},
                {0, "F2 10 20"},
                {0, "C9 10"},
                {0, "99 24 64"},
                {0, "C0 80"},
                {0, "90 3C 64"},
                {0, "B0 07 64"},
                {0, "E0 00 40"},
                {0, "A0 3C 20"},
                {0, "D0 30"},
                {500000, "89 24 00"},
                {500000, "80 3C 00"}}),
     noteprint({{0, 500000, 9, 36, 100, 16}, {0, 500000, 0, 60, 100, 128}})},
    // Not a MIDI file: one line, and the fault of the header.
    {"nomthd", hexbytes("52 49 46 46 00 00 00 0E  00 01 00 01 00 60"),
     "nomthd.mid: unreadable: missing midi header MThd\n",
     "{\"file\": \"nomthd.mid\", \"size\": SIZE, \"status\": \"unreadable\", \"format\": null, "
     "\"tracks_declared\": null, \"tracks_found\": null, \"division\": null, "
     "\"duration_ticks\": null, \"duration_seconds\": null, \"track_durations\": null, "
     "\"tempo\": null, \"time_signature\": null, \"key_signature\": null, \"channels\": null, "
     "\"drums\": null, \"notes\": null, \"polyphony\": null, \"first_note\": null, "
     "\"last_note_end\": null, \"track_names\": null, \"instrument_names\": null, "
     "\"lyrics\": null, \"texts\": null, \"markers\": null, \"cues\": null, \"sysex\": null, "
     "\"resets\": null, \"warnings\": null, \"tracks_whole\": null, \"faults\": [{\"text\": "
     "\"missing midi header MThd\", \"track\": null, \"byte\": 0, \"ticks\": null}], "
     "\"fingerprints\": null}\n",
     "", "", "nomthd.mid: missing midi header MThd\n", 1},
};

class InfoReport : public testing::TestWithParam<ReportCase> {};

TEST_P(InfoReport, BothForms) {
    const ReportCase& c = GetParam();
    std::string name = std::string(c.name) + ".mid";
    writefile(scratchpath(name), c.input);
    const std::map<std::string, std::string> values = {
        {"SIZE", std::to_string(c.input.size())}, {"PLAY", c.play}, {"NOTES", c.notes}};
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> args = {name};
        if (json)
            args.insert(args.begin(), "-json");
        ProgramRun r = runprogram(INFOSEQ_PATH, args, scratchdir());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, replaced(json ? c.json : c.text, values));
        EXPECT_EQ(r.err, c.err);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoReport, testing::ValuesIn(REPORTS),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             return std::string(info.param.name);
                         });

// The song of the fingerprint table: three tracks of events at absolute ticks, each with
// its status byte; song() writes them as a format-1 file, in the form a row asks for.
struct Timed {
    uint32_t tick;
    std::string bytes;
};
using Tracks = std::vector<std::vector<Timed>>;

const Tracks SONG = {
    {{0, "FF 03 04 53 6F 6E 67"},  // "Song"
     {0, "FF 51 03 07 A1 20"},     // 120 bpm
     {384, "FF 51 03 06 1A 80"},   // 150 bpm: a tick lasts 4166.67 us from here
     {768, "FF 2F 00"}},
    {{0, "FF 03 05 50 69 61 6E 6F"},  // "Piano"
     {0, "C0 00"},
     {0, "90 3C 64"},
     {96, "90 40 50"},
     {192, "80 3C 40"},
     {288, "80 40 40"},
     {288, "B0 07 64"},
     {384, "E0 00 40"},
     {480, "90 43 70"},
     {672, "80 43 40"},
     {768, "FF 2F 00"}},
    {{0, "F0 05 7E 7F 09 01 F7"},  // GM reset
     {0, "99 24 64"},
     {48, "89 24 40"},
     {96, "F0 03 43 10 F7"},
     {120, "FF 2F 00"}},
};

struct SongForm {
    int division = 96;
    uint32_t scale = 1;         // every tick times this
    bool runningstatus = true;  // a note status that repeats is left out
    bool noteonzero = false;    // a note-off as a note-on of velocity 0
};

std::vector<uint8_t> song(const Tracks& tracks, const SongForm& form = {}) {
    std::vector<uint8_t> file = mthd(1, (int)tracks.size(), form.division);
    for (const std::vector<Timed>& track : tracks) {
        std::vector<uint8_t> body;
        uint32_t last = 0;
        int status = -1;
        for (const Timed& e : track) {
            uint32_t delta = (e.tick - last) * form.scale;
            last = e.tick;
            std::vector<uint8_t> bytes = hex(e.bytes);
            if (form.noteonzero && (bytes[0] & 0xF0) == 0x80) {
                bytes[0] = (uint8_t)(0x90 | (bytes[0] & 0x0F));
                bytes[2] = 0;
            }
            uint8_t groups[4];
            int n = 0;
            do {
                groups[n++] = (uint8_t)(delta & 0x7F);
                delta >>= 7;
            } while (delta > 0);
            while (n > 1)
                body.push_back((uint8_t)(0x80 | groups[--n]));
            body.push_back(groups[0]);
            bool keep = !(form.runningstatus && bytes[0] == status && bytes[0] <= 0x9F);
            status = bytes[0] < 0xF0 ? bytes[0] : -1;
            body.insert(body.end(), bytes.begin() + (keep ? 0 : 1), bytes.end());
        }
        file = concat({file, mtrk(body)});
    }
    return file;
}

// SONG with one event replaced, or another added (where tick is not found).
Tracks changed(size_t track, uint32_t tick, const std::string& from, Timed to) {
    Tracks t = SONG;
    for (Timed& e : t[track]) {
        if (e.tick == tick && e.bytes == from) {
            e = to;
            return t;
        }
    }
    auto at = std::find_if(t[track].begin(), t[track].end(),
                           [&](const Timed& e) { return e.tick > to.tick; });
    t[track].insert(at, to);
    return t;
}

struct PrintCase {
    const char* name;
    std::vector<uint8_t> file;  // empty: the output of the tool named in name
    bool sameplay, samenotes;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

const PrintCase PRINTCASES[] = {
    // Files that play alike.
    {"mergeseq", {}, true, true},
    {"chanseq", {}, true, true},
    {"doubled", song(SONG, {192, 2}), true, true},
    {"statuswritten", song(SONG, {96, 1, false}), true, true},
    {"noteonzero", song(SONG, {96, 1, true, true}), true, true},
    {"renamed", song(changed(1, 0, "FF 03 05 50 69 61 6E 6F", {0, "FF 03 04 4B 6C 61 76"})), true,
     true},
    // A tempo event that sets the tempo in force moves no time.
    {"sametempo", song(changed(0, 576, "", {576, "FF 51 03 06 1A 80"})), true, true},
    // Files that do not: a note-on one tick later (4166 us), a velocity, a controller,
    // which the notes do not hear, and a program, which they do.
    {"movedtick", song(changed(1, 480, "90 43 70", {481, "90 43 70"})), false, false},
    {"velocity", song(changed(1, 96, "90 40 50", {96, "90 40 51"})), false, false},
    {"controller", song(changed(1, 288, "", {300, "B0 0A 40"})), false, true},
    {"program", song(changed(1, 0, "C0 00", {0, "C0 01"})), false, false},
};

// The fingerprints of each file named, from infoseq -json, by name.
std::map<std::string, std::pair<std::string, std::string>> fingerprints(
    const std::vector<std::string>& names) {
    std::vector<std::string> args = {"-json"};
    args.insert(args.end(), names.begin(), names.end());
    ProgramRun r = runprogram(INFOSEQ_PATH, args, scratchdir());
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::pair<std::string, std::string>> prints;
    size_t at = 0;
    for (const std::string& name : names) {
        size_t play = r.out.find("\"play\": \"", at) + 9;
        size_t notes = r.out.find("\"notes\": \"", play) + 10;
        prints[name] = {r.out.substr(play, 16), r.out.substr(notes, 16)};
        at = notes;
    }
    return prints;
}

class Fingerprint : public testing::TestWithParam<PrintCase> {};

TEST_P(Fingerprint, AgainstTheSong) {
    const PrintCase& c = GetParam();
    std::string dir = scratchdir();
    writefile(dir + "song.mid", song(SONG));
    if (c.file.empty()) {
        std::string tool = c.name == std::string("mergeseq") ? MERGESEQ_PATH : CHANSEQ_PATH;
        ProgramRun r = runprogram(tool, {"-q", "-o", "other.mid", "song.mid"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
    } else {
        writefile(dir + "other.mid", c.file);
    }
    // Every row is another file, so that a row the same in its bytes cannot pass.
    EXPECT_NE(readfile(dir + "song.mid"), readfile(dir + "other.mid"));
    auto prints = fingerprints({"song.mid", "other.mid"});
    EXPECT_EQ(prints["song.mid"].first == prints["other.mid"].first, c.sameplay);
    EXPECT_EQ(prints["song.mid"].second == prints["other.mid"].second, c.samenotes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fingerprint, testing::ValuesIn(PRINTCASES),
                         [](const testing::TestParamInfo<PrintCase>& info) {
                             return std::string(info.param.name);
                         });

// infoseq's own command line, over the files of INPUTS, the folder sub and the FIFO fifo
// (without a writer); the rules it shares with the other tools are in cli_test.cpp.
const std::vector<uint8_t> ASONG = onetrack(hexbytes("00 90 3C 64  60 3C 00  00 FF 2F 00"));
const struct {
    const char* name;
    std::vector<uint8_t> bytes;
} INPUTS[] = {
    {"a.mid", ASONG},
    {"nomthd.mid", hexbytes("52 49 46 46 00 00 00 0E  00 01 00 01 00 60")},
    {"notracks.mid", hexbytes("4D 54 68 64 00 00 00 06  00 01 00 00 00 60")},
};

// a.mid's report, under the name given.
std::string asong(const std::string& name) {
    return name +
           ": format 0, 1 track, 96 ticks per quarter, 0:00.50 (0.500 s, 96 ticks)\n"
           "  tempo 120 bpm; no time signature; no key signature\n"
           "  1 note on 1 channel: 1 Acoustic Grand Piano (1)\n"
           "  most notes at once 1; first note at 0.000 s, last ends at 0.500 s\n"
           "  play " +
           playprint({{0, "90 3C 64"}, {500000, "80 3C 00"}}) + ", notes " +
           noteprint({{0, 500000, 0, 60, 100, 0}}) + "\n";
}

const char* const USAGE =
    "infoseq tells the facts of midi sequences: length, tempo, notes, names, fingerprints\n"
    "usage: infoseq [-q] [-json] [-j N] file.mid...\n"
    "-q\tbe quiet\n"
    "-json\twrites each report as one line of JSON\n"
    "-j N\treads N files at once\n";

// The JSON line of a file that could not be opened, with its system text.
std::string unopened(const std::string& name, const std::string& text) {
    return "{\"file\": \"" + name +
           "\", \"size\": null, \"status\": \"unreadable\", \"format\": null, "
           "\"tracks_declared\": null, \"tracks_found\": null, \"division\": null, "
           "\"duration_ticks\": null, \"duration_seconds\": null, \"track_durations\": null, "
           "\"tempo\": null, \"time_signature\": null, \"key_signature\": null, \"channels\": "
           "null, \"drums\": null, \"notes\": null, \"polyphony\": null, \"first_note\": null, "
           "\"last_note_end\": null, \"track_names\": null, \"instrument_names\": null, "
           "\"lyrics\": null, \"texts\": null, \"markers\": null, \"cues\": null, \"sysex\": "
           "null, \"resets\": null, \"warnings\": null, \"tracks_whole\": null, \"faults\": "
           "[{\"text\": \"" +
           text +
           "\", \"track\": null, \"byte\": null, \"ticks\": null}], \"fingerprints\": null}\n";
}

const char* const JOBS = "option -j %s: the files read at once are a number from 1 to 256\n";

struct RunCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    ProgramInput::Kind in = ProgramInput::NONE;  // a.mid's bytes from a file or a pipe
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

std::string jobs(const char* arg) {
    char text[96];
    snprintf(text, sizeof text, JOBS, arg);
    return text;
}

const RunCase RUNS[] = {
    // One report per file, in the order given; the status counts every file.
    {"twofiles",
     {"-q", "a.mid", "notracks.mid"},
     0,
     asong("a.mid") +
         "notracks.mid: format 1, 0 tracks, 96 ticks per quarter, 0:00.00 (0.000 s, 0 ticks)\n"
         "  tempo 120 bpm; no time signature; no key signature\n"
         "  no notes\n"
         "  play 0000000000000000, notes 0000000000000000\n",
     ""},
    {"unreadableamong",
     {"nomthd.mid", "a.mid", "missing.mid"},
     1,
     "nomthd.mid: unreadable: missing midi header MThd\n" + asong("a.mid") +
         "missing.mid: unreadable: No such file or directory\n",
     "nomthd.mid: missing midi header MThd\nmissing.mid: No such file or directory\n"},
    {"missingjson",
     {"-json", "missing.mid"},
     1,
     unopened("missing.mid", "No such file or directory"),
     "missing.mid: No such file or directory\n"},
    // An empty name, which perror() would print without a label.
    {"emptyname",
     {""},
     1,
     ": unreadable: No such file or directory\n",
     "No such file or directory\n"},
    {"folder", {"sub"}, 1, "sub: unreadable: Is a directory\n", "sub: Is a directory\n"},
    // A FIFO is refused by its type, without waiting for a writer; so is a pipe by name.
    {"fifo",
     {"fifo"},
     1,
     "fifo: unreadable: input is not a seekable file\n",
     "fifo: input is not a seekable file\n"},
    {"pipebyname",
     {"/dev/stdin"},
     1,
     "/dev/stdin: unreadable: input is not a seekable file\n",
     "/dev/stdin: input is not a seekable file\n",
     ProgramInput::FROMPIPE},
    // "-": standard input, a file as it is, a pipe through a temporary file.
    {"stdinfile", {"-q", "-"}, 0, asong("-"), "", ProgramInput::FROMFILE},
    {"stdinpipe", {"-q", "a.mid", "-"}, 0, asong("a.mid") + asong("-"), "", ProgramInput::FROMPIPE},
    {"hyphentwice",
     {"-", "a.mid", "-"},
     1,
     "",
     "- named twice: standard input is read once\n",
     ProgramInput::FROMPIPE},
    {"shorthelp", {"-h", "missing.mid"}, 0, USAGE, ""},
    {"shorthelpjoined", {"-hq", "a.mid"}, 1, "", "invalid option -hq\n" + std::string(USAGE)},
    // -j N: 1 to 256, a whole number as written, however many files there are.
    {"mostjobs", {"-q", "-j", "256", "a.mid"}, 0, asong("a.mid"), ""},
    {"nojobs", {"-j", "0", "a.mid"}, 1, "", jobs("0")},
    {"toomanyjobs", {"-j", "257", "a.mid"}, 1, "", jobs("257")},
    {"jobsnotanumber", {"-j", "2x", "a.mid"}, 1, "", jobs("2x")},
    {"jobssigned", {"-j", "+2", "a.mid"}, 1, "", jobs("+2")},
    {"jobsempty", {"-j", "", "a.mid"}, 1, "", jobs("")},
};

class InfoCommandLine : public testing::TestWithParam<RunCase> {};

TEST_P(InfoCommandLine, StatusAndOutput) {
    const RunCase& c = GetParam();
    std::string dir = scratchdir();
    for (const auto& in : INPUTS)
        writefile(dir + in.name, in.bytes);
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "tmp").c_str(), 0755), 0);
    ProgramInput in;
    in.kind = c.in;
    in.path = dir + "a.mid";
    in.bytes = ASONG;
    ProgramSetup setup;
    setup.seconds = 10;
    setup.env = {"TMPDIR=tmp"};
    ProgramRun r = runprogram(INFOSEQ_PATH, c.args, dir, in, setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(listfolder(dir + "tmp"), std::vector<std::string>());
    EXPECT_EQ(leftovers(dir, inputnames(INPUTS)), (std::set<std::string>{"sub", "fifo", "tmp"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoCommandLine, testing::ValuesIn(RUNS),
                         [](const testing::TestParamInfo<RunCase>& info) {
                             return std::string(info.param.name);
                         });

// Many files read at once give the reports, the messages and the status of one at a time:
// a long file first, which is still read while the short ones after it are done, files of
// each status between them, and more files than a worker's window of reports.
TEST(InfoJobs, ReportsInTheOrderGiven) {
    std::string dir = scratchdir();
    std::vector<uint8_t> longsong = hexbytes("00 90 3C 64");
    for (int k = 0; k < 200000; k++)
        longsong.insert(longsong.end(), {0x01, 0x3C, (uint8_t)(k % 2 ? 0x64 : 0x00)});
    writefile(dir + "long.mid", onetrack(concat({longsong, hexbytes("00 FF 2F 00")})));
    std::vector<std::string> names = {"long.mid"};
    for (int k = 0; k < 60; k++) {
        std::string name = "f" + std::to_string(k) + ".mid";
        if (k % 11 == 5) {
            name = "missing" + std::to_string(k) + ".mid";
        } else {
            std::vector<uint8_t> notes;
            for (int n = 0; n <= k; n++)
                notes = concat({notes, {0x00, 0x90, (uint8_t)n, 0x40, 0x10, 0x80, (uint8_t)n, 0}});
            std::vector<uint8_t> end = hexbytes(k % 7 == 3 ? "00 F1" : "00 FF 2F 00");
            writefile(dir + name, onetrack(concat({notes, end})));
        }
        names.push_back(name);
    }
    std::vector<ProgramRun> runs;
    for (const char* jobs : {"1", "3", "64"}) {
        std::vector<std::string> args = {"-json", "-j", jobs};
        args.insert(args.end(), names.begin(), names.end());
        runs.push_back(runprogram(INFOSEQ_PATH, args, dir));
    }
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_EQ(std::count(runs[0].out.begin(), runs[0].out.end(), '\n'), (long)names.size());
    size_t at = 0;
    for (const std::string& name : names) {
        at = runs[0].out.find("{\"file\": \"" + name + "\"", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    for (size_t i = 1; i < runs.size(); i++) {
        EXPECT_EQ(runs[i].status, runs[0].status);
        EXPECT_EQ(runs[i].out, runs[0].out);
        EXPECT_EQ(runs[i].err, runs[0].err);
    }
}

// A helper that ends while it reads a file leaves that file to the others: killed while it
// reads one of two long files, the run still gives the reports of one at a time, also when
// another helper waits for the window to move on (200 short files follow). The shell kills
// one helper that holds a long file open, by its number, among the children of the process
// it started; when none held one yet, or any more, the run is made again.
TEST(InfoJobs, FileOfAHelperThatEndedIsReadAgain) {
    if (!fileexists("/proc/self/task"))
        GTEST_SKIP() << "no /proc to find the helper in";
    std::string dir = scratchdir();
    std::vector<uint8_t> notes = hexbytes("00 90 3C 64");
    for (int k = 0; k < 3000000; k++)
        notes.insert(notes.end(), {0x01, 0x3C, (uint8_t)(k % 2 ? 0x64 : 0x00)});
    notes = onetrack(concat({notes, hexbytes("00 FF 2F 00")}));
    writefile(dir + "long1.mid", notes);
    notes[notes.size() - 5] = 0x02;  // another last velocity: another report
    writefile(dir + "long2.mid", notes);
    writefile(dir + "a.mid", ASONG);
    std::vector<std::string> args = {"-json", "-j", "3", "long1.mid", "long2.mid"};
    args.insert(args.end(), 200, "a.mid");
    ProgramRun one = runprogram(INFOSEQ_PATH, args, dir);
    ASSERT_EQ(one.status, 0) << one.err;
    const char* const KILL =
        "\"$0\" \"$@\" & pid=$!; sleep 0.02; "
        "for c in $(cat /proc/$pid/task/$pid/children); do "
        "  if ls -l /proc/$c/fd 2>/dev/null | grep -q long; then "
        "    kill -9 $c; echo killed >&2; break; "
        "  fi; "
        "done; wait $pid";
    std::vector<std::string> shell = {"-c", KILL, INFOSEQ_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    ProgramSetup setup;
    setup.seconds = 20;
    for (int attempt = 0; attempt < 10; attempt++) {
        ProgramRun r = runprogram("/bin/sh", shell, dir, {}, setup);
        if (r.err.empty())
            continue;
        EXPECT_EQ(r.err, "killed\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == one.out) << "other reports";  // 200 lines: not printed
        return;
    }
    GTEST_SKIP() << "no helper read a long file in ten runs";
}

// A report that cannot be written fails the run, with the system's text.
TEST(InfoOutput, WriteFailureFails) {
    std::string dir = scratchdir();
    writefile(dir + "a.mid", ASONG);
    ProgramRun r =
        runprogram("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", INFOSEQ_PATH, "a.mid"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "standard output: No space left on device\n");
}

}  // namespace
