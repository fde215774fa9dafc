#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "seqfile/seqfile"
#include "support/support.h"

// The source with its ownership state in view.
class OpenSource : public ByteSource {
public:
    using ByteSource::ByteSource;
    const uint8_t* getdata() const { return data_; }
    uint8_t getownsfile() const { return ownsfile_; }
    uint8_t getownsdata() const { return ownsdata_; }
};

// size bytes counting up from 0, so that every position names its own byte.
static std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (uint8_t)(i * 7 + i / 256);
    return bytes;
}

TEST(ByteSource, LoadsAnInputOfAtMost32767Bytes) {
    for (size_t size : {(size_t)32767, (size_t)32768}) {
        SCOPED_TRACE(size);
        std::string path = scratchpath("in" + std::to_string(size));
        std::vector<uint8_t> bytes = counting(size);
        writefile(path, bytes);
        OpenSource s(path.c_str(), nullptr, 1);
        ASSERT_NE(s.getfile(), nullptr);
        EXPECT_EQ(s.getsize(), (int32_t)size);
        EXPECT_EQ(s.getdata() != nullptr, size == 32767);
        // Served alike from memory and from the stream, up to the last byte.
        uint8_t buf[WINDOWSIZE];
        int32_t pos = (int32_t)size - 100;
        ASSERT_EQ(s.readat(pos, buf, WINDOWSIZE), 100);
        EXPECT_EQ(memcmp(buf, bytes.data() + pos, 100), 0);
        ASSERT_EQ(s.readat(0, buf, 3), 3);
        EXPECT_EQ(hexstring(buf, 3), hexstring(bytes.data(), 3));
        if (s.getdata() != nullptr) {
            // Loaded: what happens to the file afterwards no longer matters.
            writefile(path, std::vector<uint8_t>(size, 0xEE));
            ASSERT_EQ(s.readat(1, buf, 3), 3);
            EXPECT_EQ(hexstring(buf, 3), hexstring(bytes.data() + 1, 3));
        }
    }
}

TEST(ByteSource, EmptyFileLoadsNothingAndReadsNothing) {
    std::string path = scratchpath("empty");
    writefile(path, {});
    OpenSource s(path.c_str(), nullptr, 1);
    EXPECT_NE(s.getfile(), nullptr);
    EXPECT_EQ(s.getsize(), 0);
    EXPECT_EQ(s.getdata(), nullptr);
    uint8_t buf[4];
    EXPECT_EQ(s.readat(0, buf, 4), 0);
}

TEST(ByteSource, CallersStreamIsRewoundAndLeftOpen) {
    std::string path = scratchpath("in");
    std::vector<uint8_t> bytes = counting(300);
    writefile(path, bytes);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseek(f, 150, SEEK_SET), 0);
    {
        OpenSource s("ignored name", f, 0);
        EXPECT_EQ(s.getfile(), f);
        EXPECT_EQ(s.getownsfile(), 0);
        EXPECT_EQ(ftell(f), 0);
        EXPECT_EQ(s.getsize(), 300);
        uint8_t buf[2];
        ASSERT_EQ(s.readat(0, buf, 2), 2);
        EXPECT_EQ(hexstring(buf, 2), hexstring(bytes.data(), 2));
    }
    // Still open: it reads, and closing it is ours to do.
    ASSERT_EQ(fseek(f, 299, SEEK_SET), 0);
    EXPECT_EQ(fgetc(f), bytes[299]);
    EXPECT_EQ(fclose(f), 0);
}

// The read count is clipped at the end of the data whichever way the source holds it.
TEST(ByteSource, ReadatClipsAtTheEndAndRefusesBadArguments) {
    std::string path = scratchpath("in");
    std::vector<uint8_t> bytes = counting(50);
    writefile(path, bytes);
    for (uint8_t load : {0, 1}) {
        SCOPED_TRACE(load ? "from memory" : "from the stream");
        OpenSource s(path.c_str(), nullptr, load);
        ASSERT_EQ(s.getdata() != nullptr, load == 1);
        uint8_t buf[10] = {0};
        EXPECT_EQ(s.readat(49, buf, 10), 1);
        EXPECT_EQ(buf[0], bytes[49]);
        EXPECT_EQ(s.readat(50, buf, 10), 0);
        EXPECT_EQ(s.readat(51, buf, 10), 0);
        EXPECT_EQ(s.readat(-1, buf, 10), 0);
        EXPECT_EQ(s.readat(INT32_MIN, buf, 10), 0);
        EXPECT_EQ(s.readat(0, buf, 0), 0);
        EXPECT_EQ(s.readat(0, buf, -5), 0);
        EXPECT_EQ(s.readat(0, nullptr, 10), 0);
    }
}

TEST(ByteSource, MemoryBlockIsReadInPlaceAndFreedOnlyWhenOwned) {
    uint8_t* owned = (uint8_t*)malloc(5);
    ASSERT_NE(owned, nullptr);
    memcpy(owned, "\x01\x02\x03\x04\x05", 5);
    {
        // Released by the source: a leak here shows under the sanitizers.
        OpenSource s(owned, 5, 1);
        EXPECT_EQ(s.getsize(), 5);
        EXPECT_EQ(s.getfile(), nullptr);
        uint8_t buf[8];
        ASSERT_EQ(s.readat(3, buf, 8), 2);
        EXPECT_EQ(hexstring(buf, 2), "04 05");
    }
    uint8_t* unowned = (uint8_t*)malloc(3);
    ASSERT_NE(unowned, nullptr);
    memcpy(unowned, "\x0A\x0B\x0C", 3);
    {
        OpenSource s(unowned, 3, 0);
        EXPECT_EQ(s.getownsdata(), 0);
    }
    // Untouched: reading it and freeing it here are both sound.
    EXPECT_EQ(hexstring(unowned, 3), "0A 0B 0C");
    free(unowned);

    OpenSource none(nullptr, 10, 1);
    EXPECT_EQ(none.getsize(), 0);
}

TEST(ByteSource, NoNameNorStreamOrAFileThatCannotOpen) {
    {
        OpenSource s(nullptr, nullptr, 1);
        EXPECT_EQ(s.getfile(), nullptr);
        EXPECT_EQ(s.getsize(), 0);
        EXPECT_EQ(s.getownsfile(), 1);
        uint8_t buf[4];
        EXPECT_EQ(s.readat(0, buf, 4), 0);
    }
    OpenSource s(scratchpath("no such file").c_str(), nullptr, 1);
    EXPECT_EQ(s.getfile(), nullptr);
    EXPECT_EQ(s.getsize(), 0);
}

// A pipe cannot report its position: the size is -1 and nothing is read from it.
TEST(ByteSource, StreamWithoutPositionHasSizeMinusOne) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "MThd", 4), 4);
    close(fds[1]);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    {
        OpenSource s(nullptr, f, 1);
        EXPECT_EQ(s.getsize(), -1);
        EXPECT_EQ(s.getdata(), nullptr);
        uint8_t buf[4];
        EXPECT_EQ(s.readat(0, buf, 4), 0);
    }
    fclose(f);
}
