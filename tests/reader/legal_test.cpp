// Items longer than the window, read through the reader's own buffer wherever they start:
// the window's end swept across their start, their count and their end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/support.h"

namespace {

std::string bytetext(uint8_t byte, size_t count) {
    std::string s;
    char b[4];
    snprintf(b, sizeof b, "%02X", byte);
    for (size_t i = 0; i < count; i++)
        s += std::string(i ? " " : "") + b;
    return s;
}

// A text of pad bytes, then a sysex of 1100 bytes after its F0 whose count (88 4A) frames it,
// an escape of 1500 after its F7 (8B 5A), and a note whose status the escape leaves standing.
TEST(LongItems, AcrossEveryWindowEdge) {
    for (int pad = WINDOWSIZE - 40; pad <= WINDOWSIZE + 8; pad++) {
        std::vector<uint8_t> events = {0x00, 0xFF, 0x01, (uint8_t)(0x80 | pad >> 7),
                                       (uint8_t)(pad & 0x7F)};
        events.resize(events.size() + (size_t)pad, 0x20);
        std::vector<uint8_t> sysex = hexbytes("00 90 3C 40  00 F0 88 4A");
        sysex.resize(sysex.size() + 1097, 0x11);
        sysex.push_back(0xF7);
        std::vector<uint8_t> escape = hexbytes("00 F7 8B 5A");
        escape.resize(escape.size() + 1498, 0x22);
        events = concat({events, sysex, escape, hexbytes("00 3E 40  00 FF 2F 00")});
        for (uint8_t load = 0; load <= 1; load++) {
            SCOPED_TRACE(testing::Message() << "pad " << pad << (load ? " loaded" : ""));
            RunResult r = runall(onetrack(events), 0, load);
            std::string data = pad > WINDOWSIZE ? "overlong" : bytetext(0x20, (size_t)pad);
            EXPECT_EQ(eventlines(r.log), "deltatime 0\ntextevent 1 " + std::to_string(pad) +
                                             " text " + data +
                                             "\ndeltatime 0\nnoteon 0 60 64\n"
                                             "deltatime 0\nsysex 1100 overlong\n"
                                             "deltatime 0\nrawevent 247 1500 overlong\n"
                                             "deltatime 0\nnoteon 0 62 64\n"
                                             "deltatime 0\nendoftrack\n");
            EXPECT_EQ(r.result, 1);
        }
    }
}

// The data of a long item as delivered, compared byte for byte.
class LongData : public Recorder<> {
public:
    explicit LongData(const char* name, uint8_t load) : Recorder<>(name, nullptr, load) {}
    std::vector<std::vector<uint8_t>> items;
    int sysex(int32_t length, const uint8_t* data) override {
        items.emplace_back(data, data + length);
        return 1;
    }
    int rawevent(int, int32_t length, const uint8_t* data) override {
        items.emplace_back(data, data + length);
        return 1;
    }
};

TEST(LongItems, DataAsInTheFile) {
    for (int pad : {WINDOWSIZE - 30, WINDOWSIZE - 27, WINDOWSIZE - 20}) {
        SCOPED_TRACE(pad);
        std::string text = "00 FF 01 " + bytetext((uint8_t)(0x80 | pad >> 7), 1) + " " +
                           bytetext((uint8_t)(pad & 0x7F), 1) + " " + bytetext(0x20, (size_t)pad);
        // 1027 bytes counted from 00 to 7F and on, then F7; an escape of 1200 bytes of 5A.
        std::vector<uint8_t> sysex = hexbytes("00 F0 88 04");
        for (int i = 0; i < 1027; i++)
            sysex.push_back((uint8_t)(i & 0x7F));
        sysex.push_back(0xF7);
        std::vector<uint8_t> escape = hexbytes("00 F7 89 2E");
        escape.resize(escape.size() + 1198, 0x5A);
        std::vector<uint8_t> file =
            onetrack(concat({hexbytes(text.c_str()), sysex, escape, hexbytes("00 FF 2F 00")}));
        std::string path = scratchpath("in.mid");
        writefile(path, file);
        for (uint8_t load = 0; load <= 1; load++) {
            LongData r(path.c_str(), load);
            EXPECT_EQ(r.run(), 1);
            ASSERT_EQ(r.items.size(), 2u);
            EXPECT_EQ(r.items[0], std::vector<uint8_t>(sysex.begin() + 2, sysex.end()));
            EXPECT_EQ(r.items[1], std::vector<uint8_t>(escape.begin() + 2, escape.end()));
        }
    }
}

// A count of 0x0FFFFFFF with all of its bytes there frames an item of 0x0FFFFFFF bytes and
// the count's four: more than any count a writer writes can hold, so it cannot be copied. It
// is a fault of the data, and nothing of it is delivered to a copy that would have to write
// it. Each input is 256 MiB.
class HugeItem : public SmfReader {
public:
    using SmfReader::SmfReader;
    int delivered = 0;
    std::string fault;
    int sysex(int32_t, const uint8_t*) override { return ++delivered; }
    int rawevent(int, int32_t, const uint8_t*) override { return ++delivered; }
    int error(const char* message) override {
        fault = message;
        return 0;
    }
};

TEST(LongItems, LargerThanAnyCountIsAFault) {
    for (uint8_t status : {0xF0, 0xF7}) {
        SCOPED_TRACE(status);
        std::vector<uint8_t> file = hexbytes(R"(
            4D 54 68 64 00 00 00 06  00 00 00 01 00 60   // format 0, 1 track
            4D 54 72 6B 10 00 00 06                      // MTrk, 0x10000006 bytes
            00 F0 FF FF FF 7F                            // delta, status, count 0x0FFFFFFF
        )");
        file[0x17] = status;
        file.resize(file.size() + 0x0FFFFFFF, 0x00);
        file.back() = 0xF7;
        std::string path = scratchpath("huge.mid");
        writefile(path, file);
        file = std::vector<uint8_t>();
        HugeItem r(path.c_str());
        EXPECT_EQ(r.run(), 0);
        EXPECT_EQ(r.delivered, 0);
        EXPECT_EQ(r.fault, "end of sysex not found or sysex too large");
        EXPECT_EQ(r.geteventpos(), 0x17);
        std::remove(path.c_str());  // not left behind in the scratch folder
    }
}

}  // namespace
