// The output buffer seen from outside: where the stream stands after each step, and the
// bytes of the finished file.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/support.h"
#include "writer/logwriter.h"

namespace {

void put(SmfWriter& w, const std::vector<uint8_t>& bytes) {
    w.putbytes((int32_t)bytes.size(), bytes.data());
}

class Buffer : public testing::Test {
protected:
    std::string path = scratchpath("out.mid");
    LogWriter w{path};

    std::vector<uint8_t> finish() {
        EXPECT_EQ(w.close(), 1);
        EXPECT_EQ(w.log, "");
        return readfile(path);
    }
};

TEST_F(Buffer, FullBufferIsWrittenOnlyWhenTheNextByteComes) {
    for (int i = 0; i < WINDOWSIZE; i++)
        w.putbyte(i);
    EXPECT_EQ(w.getbuflen(), WINDOWSIZE);
    EXPECT_EQ(w.streampos(), 0);
    w.putbyte(0x55);
    EXPECT_EQ(w.streampos(), WINDOWSIZE);
    EXPECT_EQ(w.getbufpos(), 1);
    EXPECT_EQ(w.getbuflen(), 1);
    EXPECT_EQ(w.getfilesize(), WINDOWSIZE + 1);
    EXPECT_EQ(finish(), concat({pattern(WINDOWSIZE), {0x55}}));
}

TEST_F(Buffer, BlockLargerThanTheRoomLeftStartsANewBuffer) {
    put(w, pattern(WINDOWSIZE - 5));
    put(w, pattern(10, 0xA0));
    EXPECT_EQ(w.streampos(), WINDOWSIZE - 5);
    EXPECT_EQ(w.getbufpos(), 10);
    EXPECT_EQ(w.getbuflen(), 10);
    EXPECT_EQ(finish(), concat({pattern(WINDOWSIZE - 5), pattern(10, 0xA0)}));
}

TEST_F(Buffer, BlockOfExactlyTheBufferSizeIsBufferedWhole) {
    put(w, pattern(WINDOWSIZE, 7));
    EXPECT_EQ(w.streampos(), 0);
    EXPECT_EQ(w.getbuflen(), WINDOWSIZE);
    EXPECT_EQ(finish(), pattern(WINDOWSIZE, 7));
}

TEST_F(Buffer, PatchInsideTheBufferStaysInMemory) {
    put(w, pattern(14));
    w.seek(4);
    put(w, hexbytes("AA BB CC DD"));
    EXPECT_EQ(w.getcurpos(), 8);
    EXPECT_EQ(w.getbufpos(), 8);
    EXPECT_EQ(w.getbuflen(), 14);
    EXPECT_EQ(w.getfilesize(), 14);
    EXPECT_EQ(w.streampos(), 0);
    // Back to the end of the buffered stretch: still no stream write.
    w.seek(14);
    EXPECT_EQ(w.getbufpos(), 14);
    EXPECT_EQ(w.streampos(), 0);
    EXPECT_EQ(finish(), hexbytes("00 01 02 03 AA BB CC DD 08 09 0A 0B 0C 0D"));
}

TEST_F(Buffer, SeekKeepsTheBufferUpToItsEndAndFlushesBeforeItsBase) {
    put(w, pattern(WINDOWSIZE));
    put(w, pattern(6, (uint8_t)WINDOWSIZE));  // the buffer now starts at WINDOWSIZE, holds 6
    ASSERT_EQ(w.streampos(), WINDOWSIZE);
    w.seek(WINDOWSIZE + 6);  // the current position: no effect at all
    EXPECT_EQ(w.getbufpos(), 6);
    EXPECT_EQ(w.getbuflen(), 6);
    w.seek(WINDOWSIZE);  // the base
    EXPECT_EQ(w.getbufpos(), 0);
    EXPECT_EQ(w.getbuflen(), 6);
    w.seek(WINDOWSIZE + 6);  // the end
    EXPECT_EQ(w.getbufpos(), 6);
    EXPECT_EQ(w.streampos(), WINDOWSIZE);
    w.seek(WINDOWSIZE - 1);  // one byte before the base
    EXPECT_EQ(w.getbuflen(), 0);
    EXPECT_EQ(w.getcurpos(), WINDOWSIZE - 1);
    EXPECT_EQ(w.streampos(), WINDOWSIZE + 6);
    w.putbyte(0xEE);
    std::vector<uint8_t> want = pattern(WINDOWSIZE + 6);
    want[WINDOWSIZE - 1] = 0xEE;
    EXPECT_EQ(finish(), want);
}

TEST_F(Buffer, PatchOutsideTheBufferLandsAtItsPlaceAndNeverShortensTheFile) {
    put(w, pattern(WINDOWSIZE));
    put(w, pattern(1500 - WINDOWSIZE, (uint8_t)WINDOWSIZE));
    w.seek(4);
    put(w, hexbytes("AA BB CC DD"));
    EXPECT_EQ(w.getfilesize(), 1500);
    w.seek(1500);
    EXPECT_EQ(w.streampos(), 8);  // the 4 patched bytes went out at position 4
    EXPECT_EQ(w.getbuflen(), 0);
    put(w, hexbytes("EE FF"));
    std::vector<uint8_t> want = concat({pattern(1500), hexbytes("EE FF")});
    want[4] = 0xAA;
    want[5] = 0xBB;
    want[6] = 0xCC;
    want[7] = 0xDD;
    EXPECT_EQ(finish(), want);
}

TEST_F(Buffer, BlockLargerThanTheBufferIsWrittenWholeAtItsPosition) {
    put(w, pattern(10, 0xF0));
    put(w, pattern(3000));
    EXPECT_EQ(w.getcurpos(), 3010);
    EXPECT_EQ(w.getfilesize(), 3010);
    EXPECT_EQ(w.getbuflen(), 0);
    EXPECT_EQ(w.streampos(), 3010);
    put(w, hexbytes("11 22 33 44 55"));
    w.seek(2);
    put(w, hexbytes("AB CD"));
    std::vector<uint8_t> want =
        concat({pattern(10, 0xF0), pattern(3000), hexbytes("11 22 33 44 55")});
    want[2] = 0xAB;
    want[3] = 0xCD;
    EXPECT_EQ(finish(), want);
}

// A block written through leaves the stream where the next one goes, so blocks in a row
// follow each other without a seek; a block after a seek back still lands at its place.
TEST_F(Buffer, BlocksLargerThanTheBufferInARowFollowEachOther) {
    put(w, pattern(3000));
    put(w, pattern(2000, 0x40));
    EXPECT_EQ(w.streampos(), 5000);
    w.seek(1000);
    put(w, pattern(1500, 0x80));
    EXPECT_EQ(w.streampos(), 2500);
    std::vector<uint8_t> want = concat({pattern(3000), pattern(2000, 0x40)});
    std::vector<uint8_t> patch = pattern(1500, 0x80);
    std::copy(patch.begin(), patch.end(), want.begin() + 1000);
    EXPECT_EQ(finish(), want);
}

// A caller's stream may stand anywhere when the writer gets it: the first block goes to the
// file's start all the same, and the bytes after the written ones stay.
TEST(BufferStream, FirstBlockThroughACallersStreamGoesToTheStart) {
    std::string path = scratchpath("out.mid");
    FILE* f = fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> old(5000, 0xEE);
    ASSERT_EQ(fwrite(old.data(), 1, old.size(), f), old.size());
    {
        SmfWriter w(nullptr, f);
        put(w, pattern(3000));
        EXPECT_EQ(w.close(), 1);
    }
    fclose(f);
    EXPECT_EQ(readfile(path), concat({pattern(3000), std::vector<uint8_t>(2000, 0xEE)}));
}

// The buffer holds bytes on both sides of the block's position: they must reach the
// stream before the block, or they would later overwrite it.
TEST_F(Buffer, BlockLargerThanTheBufferOverwritesBufferedBytes) {
    put(w, pattern(50, 0x80));
    w.seek(10);
    put(w, pattern(2000));
    EXPECT_EQ(w.getfilesize(), 2010);
    EXPECT_EQ(finish(), concat({pattern(10, 0x80), pattern(2000)}));
}

TEST_F(Buffer, EmptyOrNullBlockChangesNothing) {
    put(w, pattern(3));
    const uint8_t byte = 0x44;
    w.putbytes(0, &byte);
    w.putbytes(-5, &byte);
    w.putbytes(4, nullptr);
    EXPECT_EQ(w.getcurpos(), 3);
    EXPECT_EQ(w.getbufpos(), 3);
    EXPECT_EQ(w.getbuflen(), 3);
    EXPECT_EQ(w.getfilesize(), 3);
    EXPECT_EQ(finish(), pattern(3));
}

TEST_F(Buffer, SeekOutsideTheFileIsRefused) {
    put(w, pattern(14));
    EXPECT_DEATH(w.seek(-1), "pos >= 0 && pos <= filesize_");
    EXPECT_DEATH(w.seek(15), "pos >= 0 && pos <= filesize_");
    w.seek(14);  // the end itself is allowed
    EXPECT_EQ(finish(), pattern(14));
}

// Positions are 32-bit: a write that would pass the largest one is refused and reported,
// never wrapped. The writer is moved there, with an empty buffer, rather than filled.
class FarWriter : public LogWriter {
public:
    using LogWriter::LogWriter;
    void moveto(int32_t pos) {
        curpos_ = pos;
        filesize_ = pos;
        bufpos_ = 0;
        buflen_ = 0;
    }
};

TEST(BufferLimit, WritePastTheLargestPositionIsRefused) {
    FarWriter w(scratchpath("out.mid"));
    w.moveto(INT32_MAX - 3);
    w.putbytes(3, pattern(3).data());  // ends exactly at the limit
    EXPECT_EQ(w.getfilesize(), INT32_MAX);
    EXPECT_EQ(w.log, "");
    w.putbyte(1);
    w.putbyte(2);
    EXPECT_EQ(w.getfilesize(), INT32_MAX);
    EXPECT_EQ(w.getcurpos(), INT32_MAX);
    EXPECT_EQ(w.log, "error write error (maybe disk full)\n");
    w.moveto(0);  // so that the close does not write 2 GB
    EXPECT_EQ(w.close(), 0);
}

TEST(BufferClosed, WritingWithoutAStreamIsRefused) {
    SmfWriter w(nullptr);
    ASSERT_EQ(w.getf(), nullptr);
    EXPECT_DEATH(w.putbyte(1), "f_ != nullptr");
    EXPECT_DEATH(w.seek(0), "f_ != nullptr");
    EXPECT_DEATH(w.flush(), "f_ != nullptr");
}

// The full device takes every write into the C library's buffer and fails when that is
// emptied, so the failure shows at a later flush or at the close.
TEST(BufferFull, FailedWritesAreReportedOncePerPlace) {
    if (!fileexists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    LogWriter w("/dev/full");
    ASSERT_NE(w.getf(), nullptr);
    for (int i = 0; i < 20; i++)
        w.putbytes(3000, pattern(3000).data());
    for (int i = 0; i < 20 * WINDOWSIZE; i++)
        w.putbyte(i);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(w.getf(), nullptr);
    // One line for each place that failed (block write, buffer flush, close), never more.
    ASSERT_NE(w.log, "");
    std::string line = "error write error (maybe disk full)\n";
    std::string rest = w.log;
    int lines = 0;
    while (rest.compare(0, line.size(), line) == 0) {
        rest.erase(0, line.size());
        lines++;
    }
    EXPECT_EQ(rest, "");
    EXPECT_LE(lines, 3);
    EXPECT_EQ(w.close(), 0);  // the outcome stays
}

}  // namespace
