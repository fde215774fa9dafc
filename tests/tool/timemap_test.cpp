// TimeMap on hand-made inputs: which events it keeps, their merged order, a track's fault,
// the runs of channel messages across the window's edge, the temporary file beyond the bound
// in memory, walks side by side and again, and the failures it reports.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/support.h"
#include "tool/common/timemap.h"
#include "tool/splitfiles.h"

namespace {

// One line per entry: its tick, its track, its kind and its data, in the walk's order.
std::string walklog(TimeMap::Walk& walk) {
    std::string log;
    while (const TimeMap::Entry* e = walk.next()) {
        char line[64];
        snprintf(line, sizeof line, "%llu %u %02X %s\n", (unsigned long long)e->tick, e->track,
                 e->kind, hexstring(e->data, e->length).c_str());
        log += line;
    }
    return log;
}

// Writes file and gathers it with a map of bound entries in memory: the walk's log.
std::string gatherlog(const std::vector<uint8_t>& file, int32_t bound = TimeMap::MEMORYENTRIES) {
    std::string path = scratchpath("in.mid");
    writefile(path, file);
    TimeMap map(bound);
    EXPECT_EQ(map.gather(path.c_str()), 1);
    TimeMap::Walk walk(map);
    return walklog(walk);
}

struct MapCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* entries;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class TimeMapGather : public testing::TestWithParam<MapCase> {};

TEST_P(TimeMapGather, KeepsTempiAndTimeSignaturesInMergedOrder) {
    const MapCase& c = GetParam();
    EXPECT_EQ(gatherlog(c.file), c.entries);
    // The same from the temporary file, merged from runs of four.
    EXPECT_EQ(gatherlog(c.file, 4), c.entries);
}

const MapCase mapcases[] = {
    {"everytrack",
     smffile(1, 96,
             {"00 FF 03 04 53 6F 6E 67   // a track name alone\n"
              "00 FF 2F 00\n",
              "00 FF 51 03 07 A1 20      // 500000 at 0\n"
              "00 90 3C 64               // note on at 0\n"
              "60 3E 64                  // at 96, by running status\n"
              "60 80 3C 40               // note off at 192\n"
              "00 FF 01 02 68 69         // text at 192\n"
              "60 3E 40                  // at 288, the running status kept across the text\n"
              "81 40 FF 51 03 06 1A 80   // 400000 at 480\n"
              "83 60 FF 2F 00\n",
              "00 FF 58 04 03 02 18 08   // 3/4 at 0\n"
              "00 C1 05                  // program\n"
              "10 D1 20                  // pressure at 16\n"
              "10 E1 00 40               // bend at 32\n"
              "10 F0 03 43 10 F7         // sysex at 48\n"
              "83 30 FF 51 03 09 27 C0   // 600000 at 480, as track 2's\n"
              "78 FF 58 04 04 10 18 08   // exponent 16 at 600: no time signature\n"
              "78 FF 58 04 06 03 18 08   // 6/8 at 720\n"
              "00 FF 2F 00\n",
              "81 70 FF 51 03 0F 42 40   // 1000000 at 240\n"
              "00 FF 59 02 01 00         // key signature\n"
              "00 FF 2F 00\n"}),
     "0 2 51 07 A1 20\n"
     "0 3 58 03 02 18 08\n"
     "240 4 51 0F 42 40\n"
     "480 2 51 06 1A 80\n"
     "480 3 51 09 27 C0\n"
     "720 3 58 06 03 18 08\n"},
    {"equaltimes",
     smffile(1, 96,
             {"00 FF 51 03 0F 42 40  60 FF 51 03 0B 71 B0  00 FF 2F 00",
              "60 FF 51 03 07 A1 20  00 FF 58 04 02 02 18 08  00 FF 51 03 06 1A 80  00 FF 2F 00"}),
     "0 1 51 0F 42 40\n"
     "96 1 51 0B 71 B0\n"
     "96 2 51 07 A1 20\n"
     "96 2 58 02 02 18 08\n"
     "96 2 51 06 1A 80\n"},
    // Each track on its own times, whatever the format.
    {"format2",
     smffile(2, 96,
             {"60 FF 51 03 0F 42 40  00 FF 2F 00", "00 FF 51 03 0B 71 B0  00 FF 2F 00",
              "30 FF 58 04 02 02 18 08  00 FF 2F 00"}),
     "0 2 51 0B 71 B0\n"
     "48 3 58 02 02 18 08\n"
     "96 1 51 0F 42 40\n"},
    // A fault ends its own track; the next is found by the chunk length, but none after a
    // chunk header that is not there.
    {"faults",
     concat({mthd(1, 4),
             mtrk(hexbytes("00 FF 51 03 07 A1 20  60 3C 64  00 FF 51 03 0F 42 40  00 FF 2F 00")),
             mtrk(hexbytes("00 FF 51 03 0B 71 B0  00 FF 2F 00")),
             hexbytes("00 01 02 03 00 00 00 08  00 FF 51 03 06 1A 80  00"),
             mtrk(hexbytes("00 FF 51 03 09 27 C0  00 FF 2F 00"))}),
     "0 1 51 07 A1 20\n"
     "0 2 51 0B 71 B0\n"},
    // The input ends inside track 2's second tempo; track 3 is not there.
    {"cutshort",
     concat({mthd(1, 3), mtrk(hexbytes("00 FF 51 03 07 A1 20  00 FF 2F 00")),
             mtrk(hexbytes("60 FF 51 03 0F 42 40  60 FF 51 03 0B 71"), 5)}),
     "0 1 51 07 A1 20\n"
     "96 2 51 0F 42 40\n"},
    // The last chunk ends after the first byte of a delta of four: the event after it, a
    // tempo, is read from the bytes behind the chunk, as the track loop reads it.
    {"pastthechunk",
     concat({mthd(1, 2), mtrk(hexbytes("00 FF 2F 00")), mtrk(hexbytes("81")),
             hexbytes("80 80 00 FF 51 03 07 A1 20")}),
     "2097152 2 51 07 A1 20\n"},
    // FF 51 and FF 58 inside a text are no tempo and no time signature.
    {"inatext", smffile(1, 96, {"00 FF 01 04 FF 51 FF 58  00 FF 2F 00"}), ""},
    {"notempo", smffile(1, 96, {"00 90 3C 64  60 3C 00  00 FF 2F 00", ""}), ""},
    {"noheader", hexbytes("4D 54 72 6B 00 00 00 04 00 FF 2F 00"), ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimeMapGather, testing::ValuesIn(mapcases),
                         [](const testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.name);
                         });

// The channel messages are passed over in runs inside the reader's window. A text event in
// front of them grows by one byte per step, which moves every one of them, and the tempo and
// the time signature between them, across the end of the first window (input positions 22 to
// 1045) one split at a time. A lone tempo behind it crosses the end of the first block that the
// look for FF 51 and FF 58 takes, at the same place.
TEST(TimeMapWindow, RunsAcrossTheWindowEdge) {
    for (int pad = 940; pad <= 1020; pad++) {
        SCOPED_TRACE(pad);
        EXPECT_EQ(gatherlog(smffile(
                      1, 96, {padtext(pad) + WINDOWRUNS, "10 FF 51 03 0B 71 B0  00 FF 2F 00"})),
                  "16 2 51 0B 71 B0\n"
                  "64 1 51 0F 42 40\n"
                  "224 1 58 03 02 18 08\n"
                  "16640 1 51 07 A1 20\n");
        EXPECT_EQ(gatherlog(smffile(1, 96, {padtext(pad) + "00 FF 51 03 07 A1 20  00 FF 2F 00"})),
                  "0 1 51 07 A1 20\n");
    }
}

// Three tracks of many entries, two at the same time now and then, with notes between them:
// tempo t * 1000000 + i is track t's entry i.
struct ManyEntries {
    std::vector<uint8_t> file;
    std::string log;  // the merged order, from the rule
};

ManyEntries manyentries(int pertrack) {
    struct Kept {
        unsigned tick, track, value;
    };
    std::vector<Kept> kept;
    std::vector<std::string> bodies;
    for (unsigned t = 1; t <= 3; t++) {
        std::string body;
        unsigned tick = 0;
        for (int i = 0; i < pertrack; i++) {
            // Steps of 2, 3 and 5 ticks meet now and then; every seventh entry stands at the
            // time of the one before.
            unsigned step = i % 7 == 6 ? 0 : t == 1 ? 2 : t == 2 ? 3 : 5;
            tick += step;
            unsigned value = t * 1000000 + (unsigned)i;
            char event[64];
            snprintf(event, sizeof event, "%02X FF 51 03 %02X %02X %02X  00 90 3C 64 ", step,
                     value >> 16, value >> 8 & 0xFF, value & 0xFF);
            body += event;
            kept.push_back({tick, t, value});
        }
        bodies.push_back(body + "00 FF 2F 00");
    }
    ManyEntries many;
    many.file = smffile(1, 96, bodies);
    // By time, then by track, then in the file's order: the order of kept at equal times.
    std::vector<Kept> order;
    for (unsigned tick = 0; order.size() < kept.size(); tick++) {
        for (const Kept& k : kept) {
            if (k.tick == tick)
                order.push_back(k);
        }
    }
    for (const Kept& k : order) {
        char line[64];
        snprintf(line, sizeof line, "%u %u 51 %02X %02X %02X\n", k.tick, k.track, k.value >> 16,
                 k.value >> 8 & 0xFF, k.value & 0xFF);
        many.log += line;
    }
    return many;
}

// Below every bound, merges of every fan-in and walks across their blocks give what memory
// gives.
TEST(TimeMapSpill, SameEntriesAsInMemory) {
    const ManyEntries many = manyentries(700);
    std::string path = scratchpath("in.mid");
    writefile(path, many.file);
    for (int32_t bound : {4, 5, 9, 64, 1000, 2100, 2400, TimeMap::MEMORYENTRIES}) {
        SCOPED_TRACE(bound);
        TimeMap map(bound);
        ASSERT_EQ(map.gather(path.c_str()), 1);
        EXPECT_EQ(map.getspilled(), bound < 2100);
        EXPECT_EQ(map.getcount(), 2100);
        TimeMap::Walk walk(map);
        EXPECT_EQ(walklog(walk), many.log);
    }
}

// Walks side by side keep their own places, and a walk rewound gives every entry again.
TEST(TimeMapWalk, SideBySideAndAgain) {
    const ManyEntries many = manyentries(200);
    std::string path = scratchpath("in.mid");
    writefile(path, many.file);
    for (int32_t bound : {16, TimeMap::MEMORYENTRIES}) {
        SCOPED_TRACE(bound);
        TimeMap map(bound);
        ASSERT_EQ(map.gather(path.c_str()), 1);
        TimeMap::Walk first(map), second(map);
        std::string a, b;
        for (int i = 0; i < 300; i++)
            a += first.next() != nullptr ? "x" : "-";
        while (const TimeMap::Entry* e = second.next())
            b += std::to_string(e->tick) + " ";
        while (first.next() != nullptr)
            a += "x";
        EXPECT_EQ(a, std::string(600, 'x'));
        second.rewind();
        std::string again;
        while (const TimeMap::Entry* e = second.next())
            again += std::to_string(e->tick) + " ";
        EXPECT_EQ(again, b);
        first.rewind();
        EXPECT_EQ(walklog(first), many.log);
        EXPECT_EQ(first.getfailed(), 0);
    }
}

// A second gather() replaces the map, a spilled one by one in memory too; a caller's stream
// is read and left open.
TEST(TimeMapGatherAgain, ReplacesTheMap) {
    std::string many = scratchpath("many.mid");
    writefile(many, manyentries(10).file);
    std::string path = scratchpath("in.mid");
    writefile(path, mapcases[1].file);
    TimeMap map(4);
    ASSERT_EQ(map.gather(many.c_str()), 1);
    EXPECT_EQ(map.getspilled(), 1);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(map.gather("given", f), 1);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(map.getcount(), 5);
    TimeMap::Walk walk(map);
    EXPECT_EQ(walklog(walk), mapcases[1].entries);
}

TEST(TimeMapFailure, NoTemporaryFile) {
    std::string path = scratchpath("in.mid");
    writefile(path, mapcases[0].file);
    std::string missing = scratchpath("missing");
    ScopedTmpdir dir(missing);
    TimeMap map(4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(map.gather(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "temporary file in " + missing + ": No such file or directory\n");
    EXPECT_EQ(map.getcount(), 0);
    TimeMap::Walk walk(map);
    EXPECT_EQ(walk.next(), nullptr);
    // Within the bound the map needs no file.
    TimeMap small(6);
    EXPECT_EQ(small.gather(path.c_str()), 1);
    EXPECT_EQ(small.getcount(), 6);
}

// The file may hold 100 bytes: the runs of four and of two entries (96 bytes) go in, their
// merge does not.
TEST(TimeMapFailure, TemporaryFileFull) {
    std::string path = scratchpath("in.mid");
    writefile(path, mapcases[0].file);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TimeMap map(4);
    testing::internal::CaptureStderr();
    int gathered = map.gather(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(gathered, 0);
    EXPECT_EQ(err, "temporary file: File too large\n");
    EXPECT_EQ(map.getcount(), 0);
    EXPECT_EQ(map.getspilled(), 0);
}

TEST(TimeMapFailure, NoInput) {
    std::string path = scratchpath("none.mid");
    TimeMap map;
    testing::internal::CaptureStderr();
    EXPECT_EQ(map.gather(path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": No such file or directory\n");
}

TEST(TimeMapDeath, Preconditions) {
    EXPECT_DEATH(TimeMap map(3), "memoryentries >= 4");
    TimeMap map;
    EXPECT_DEATH(map.gather(nullptr), "name != nullptr \\|\\| f != nullptr");
}

}  // namespace
