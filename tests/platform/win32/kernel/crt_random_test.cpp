// The C runtime's generator must give the Windows sequence and range.
#include <windows.h>

#include <gtest/gtest.h>

// Seeds the C generator with srand and checks rand against a fixed list, then against its own
// earlier output.
TEST(CrtRandom, SeedOneGivesTheWindowsSequence)
{
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(rand(), value);
}

TEST(CrtRandom, ReseedingRepeatsTheSequenceAndStaysInRange)
{
    srand(12345);
    int first[64];
    for (int& v : first)
        v = rand();
    // The same seed must restart the sequence, so each value is compared with first.
    srand(12345);
    for (int v : first)
    {
        int again = rand();
        EXPECT_EQ(again, v);
        EXPECT_GE(again, 0);
        EXPECT_LE(again, RAND_MAX);
    }
    EXPECT_EQ(RAND_MAX, 32767);
}
