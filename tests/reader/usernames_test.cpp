// A program's own names beside the library's. This file, unlike the other tests, has no
// using-directive: a global notename() and WINDOWSIZE of its own stand next to the header's,
// both are called, and SEQFILE_REQUIRE works in a function of the program's own.
#include <gtest/gtest.h>

#include "seqfile/seqfile"

static const char* notename(int note) { return note == 60 ? "middle C" : "another note"; }
static const int WINDOWSIZE = 7;

static int half(int even) {
    SEQFILE_REQUIRE(even % 2 == 0);
    return even / 2;
}

TEST(UserNames, StandBesideTheLibrarys) {
    EXPECT_STREQ(notename(60), "middle C");
    EXPECT_STREQ(seqfile::notename(60), "c4");
    EXPECT_EQ(WINDOWSIZE, 7);
    EXPECT_EQ(seqfile::WINDOWSIZE, 1024);
}

TEST(UserNames, RequireInAFunctionOutsideTheNamespace) {
    EXPECT_EQ(half(4), 2);
    EXPECT_DEATH(half(3), "seqfile: half: requirement failed: even % 2 == 0\n");
}
