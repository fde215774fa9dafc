/*
 * Checks three lookups that turn numbers into text: notename() for notes, programname() for short
 * program and drum kit names, and gmprogramname() for the General MIDI names. Tables of cases
 * cover the ends and the odd values, and loops over all 128 programs catch gaps and repeats.
 * Separate tests pin down who owns the returned text, since notename() and the numbers from
 * programname() reuse a buffer that the next such call overwrites.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "seqfile/seqfile"

using namespace seqfile;

struct NoteCase {
    // Becomes part of the test's name, so letters and digits without spaces, and no two alike in
    // one table.
    const char* name;
    int note;
    const char* text;
};
static void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class NoteNames : public testing::TestWithParam<NoteCase> {};

// EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
TEST_P(NoteNames, Name) { EXPECT_STREQ(notename(GetParam().note), GetParam().text); }

// The low eight bits of the note count: 300 becomes 44, which is 3 * 12 + 8, so g# in octave 3 - 1
// = 2. In the same way -1 becomes 255, which is 21 * 12 + 3 and gives d#20.
INSTANTIATE_TEST_SUITE_P(
    Notes, NoteNames,
    testing::Values(NoteCase{"middlec", 60, "c4"}, NoteCase{"sharp", 61, "c#4"},
                    NoteCase{"lowest", 0, "c-1"}, NoteCase{"belowmiddle", 59, "b3"},
                    NoteCase{"octaveminus1top", 11, "b-1"}, NoteCase{"octave0", 12, "c0"},
                    NoteCase{"highestmidi", 127, "g9"}, NoteCase{"lowbyte255", 255, "d#20"},
                    NoteCase{"onlylow8bits", 300, "g#2"}, NoteCase{"wrapsto0", 256, "c-1"},
                    NoteCase{"negative", -1, "d#20"}),
    [](const testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// A caller that needs two note names at once has to copy the first: after the second call the
// first pointer reads c-1, no longer d#20.
TEST(NoteNameBuffer, NextCallOverwritesTheText) {
    const char* first = notename(255);
    const char* second = notename(0);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "c-1");
}

struct ProgramCase {
    const char* name;
    int program;
    // Counted from 0. Exactly 9 selects the drum kits; 16 and -1 get the ordinary names, so the
    // value is not masked to four bits. Kit numbers do not follow program order: program 24 is Dr7
    // and 25 is Dr3.
    int channel;
    const char* text;
};
static void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramNames : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramNames, Name) {
    EXPECT_STREQ(programname(GetParam().program, GetParam().channel), GetParam().text);
}

// The first name of every block of eight and both ends: a name out of place shifts one.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramNames,
    testing::Values(
        ProgramCase{"piano", 0, 0, "Piano"}, ProgramCase{"clav", 7, 0, "Clav"},
        ProgramCase{"celesta", 8, 1, "Celesta"}, ProgramCase{"fullorgan", 16, 2, "FullOrgan"},
        ProgramCase{"classicgtr", 24, 3, "ClassicGtr"}, ProgramCase{"jazzbass", 32, 4, "JazzBass"},
        ProgramCase{"violin", 40, 5, "Violin"}, ProgramCase{"marcato", 48, 6, "Marcato"},
        ProgramCase{"trumpet", 56, 7, "Trumpet"},
        ProgramCase{"mutedtrumpet", 59, 7, "MutedTrumpet"},
        ProgramCase{"sopranosax", 64, 8, "SopranoSax"}, ProgramCase{"piccolo", 72, 10, "Piccolo"},
        ProgramCase{"squarewave", 80, 11, "SquareWave"},
        ProgramCase{"basslead", 87, 11, "Bass&Lead"}, ProgramCase{"fantasia", 88, 12, "Fantasia"},
        ProgramCase{"icerain", 96, 13, "IceRain"}, ProgramCase{"sitar", 104, 14, "Sitar"},
        ProgramCase{"metalbell", 112, 15, "MetalBell"},
        ProgramCase{"fretnoise", 120, 15, "FretNoise"}, ProgramCase{"gunshot", 127, 15, "GunShot"},
        ProgramCase{"channel16isnotdrums", 0, 16, "Piano"},
        ProgramCase{"negativechannel", 1, -1, "BritePiano"}, ProgramCase{"kit1", 0, 9, "Dr1"},
        ProgramCase{"kit2", 16, 9, "Dr2"}, ProgramCase{"kit7", 24, 9, "Dr7"},
        ProgramCase{"kit3", 25, 9, "Dr3"}, ProgramCase{"kit4", 32, 9, "Dr4"},
        ProgramCase{"kit5", 40, 9, "Dr5"}, ProgramCase{"kit8", 48, 9, "Dr8"},
        ProgramCase{"kit6", 64, 9, "Dr6"}, ProgramCase{"nokitisanumber", 1, 9, "1"},
        ProgramCase{"nokit127", 127, 9, "127"}, ProgramCase{"above127", 128, 0, "128"},
        ProgramCase{"negative", -1, 3, "-1"}, ProgramCase{"large", 100000, 0, "100000"},
        ProgramCase{"smallest", -2147483647 - 1, 0, "-2147483648"}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// A program without a name comes back as its number in decimal, written to one buffer whichever
// channel was asked for. So the text behind one changes from 1 to 128 with the second call.
TEST(ProgramNameBuffer, NumbersShareOneBufferAndNamesAreConstant) {
    const char* one = programname(1, 9);
    const char* big = programname(128, 0);
    EXPECT_EQ(one, big);
    EXPECT_STREQ(one, "128");
    // A table name is not the number buffer, so a number does not overwrite it.
    const char* piano = programname(0, 0);
    // Called just for its effect on the buffer, which now holds -1; the result is not needed.
    programname(-1, 0);
    EXPECT_STREQ(piano, "Piano");
    EXPECT_NE(piano, big);
}

TEST(ProgramNameTable, EveryNameIsShortAndOnlyKitsNameChannel9) {
    int kits = 0;
    for (int program = 0; program < 128; program++) {
        SCOPED_TRACE(program);
        const char* name = programname(program, 0);
        EXPECT_GT(strlen(name), 0u);
        EXPECT_LE(strlen(name), 12u);
        // A number here would mean that the program has no name and fell back to its decimal text.
        EXPECT_STRNE(name, std::to_string(program).c_str());
        // Copied into a string, so the comparisons below do not depend on the shared buffer.
        std::string drum = programname(program, 9);
        if (drum != std::to_string(program)) {
            EXPECT_EQ(drum.compare(0, 2, "Dr"), 0) << drum;
            kits++;
        }
    }
    // Matches the eight kits in the table above, at programs 0, 16, 24, 25, 32, 40, 48 and 64. A
    // new kit has to change this count.
    EXPECT_EQ(kits, 8);
}

struct GmCase {
    const char* name;
    int program;
    const char* text;  // null for none
};
static void PrintTo(const GmCase& c, std::ostream* os) { *os << c.name; }

class GmProgramNames : public testing::TestWithParam<GmCase> {};

TEST_P(GmProgramNames, Name) {
    const GmCase& c = GetParam();
    const char* name = gmprogramname(c.program);
    // Unlike programname(), this lookup has no number to fall back on: 128 and -1 give null, which
    // callers have to test for. The name streamed after the check is printed on failure, when it
    // is not null.
    if (c.text == nullptr)
        EXPECT_EQ(name, nullptr) << name;
    else
        EXPECT_STREQ(name, c.text);
}

// Both ends, a block's first and last, and the spellings a retyped table gets wrong: the
// hyphen, the lower-case word, the parentheses, the plus sign, the two words of a pipe.
INSTANTIATE_TEST_SUITE_P(
    Programs, GmProgramNames,
    testing::Values(GmCase{"first", 0, "Acoustic Grand Piano"},
                    GmCase{"honkytonk", 3, "Honky-tonk Piano"}, GmCase{"clavi", 7, "Clavi"},
                    GmCase{"celesta", 8, "Celesta"},
                    GmCase{"nylonguitar", 24, "Acoustic Guitar (nylon)"},
                    GmCase{"guitarharmonics", 31, "Guitar harmonics"},
                    GmCase{"acousticbass", 32, "Acoustic Bass"},
                    GmCase{"synthstrings", 50, "SynthStrings 1"}, GmCase{"oboe", 68, "Oboe"},
                    GmCase{"basslead", 87, "Lead 8 (bass + lead)"},
                    GmCase{"newage", 88, "Pad 1 (new age)"}, GmCase{"scifi", 103, "FX 8 (sci-fi)"},
                    GmCase{"bagpipe", 109, "Bag pipe"}, GmCase{"tinklebell", 112, "Tinkle Bell"},
                    GmCase{"applause", 126, "Applause"}, GmCase{"last", 127, "Gunshot"},
                    GmCase{"above127", 128, nullptr}, GmCase{"negative", -1, nullptr}),
    [](const testing::TestParamInfo<GmCase>& info) { return std::string(info.param.name); });

// A name left out or doubled while typing shifts or repeats one.
TEST(GmProgramNameTable, EveryProgramHasItsOwnName) {
    // Holds strings and not pointers, so two entries with the same text count as one even at
    // different addresses.
    std::set<std::string> names;
    for (int program = 0; program < 128; program++) {
        SCOPED_TRACE(program);
        const char* name = gmprogramname(program);
        // ASSERT and not EXPECT, because strlen() and the string made for the set must not be
        // given a null pointer.
        ASSERT_NE(name, nullptr);
        EXPECT_GT(strlen(name), 0u);
        names.insert(name);
    }
    // A repeated name is inserted once, so a single duplicate would leave 127.
    EXPECT_EQ(names.size(), 128u);
}
