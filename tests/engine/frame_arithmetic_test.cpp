// The frame's arithmetic: the ambient day/night cycle, the updates' time step and the frame time on show.
#include "engine/zmvoEngine.h"

#include <gtest/gtest.h>

namespace
{

DWORD grey(int b)
{
    return 0xFF000000u + static_cast<DWORD>(b) * 0x10101u;
}

struct Turn
{
    int frame;
    bool upwards; // the direction after the turn
};

// Runs frames 1..count and lists the frames on which the step changed sign.
std::vector<Turn> turns(zmvoEngine& engine, int alternate, int ambient, int count, std::vector<DWORD>* colours)
{
    std::vector<Turn> out;
    for (int frame = 1; frame <= count; ++frame)
    {
        const float before = engine.m_fAmbientStep;
        const DWORD colour = engine.AdvanceAmbient(alternate, ambient);
        if (colours)
            colours->push_back(colour);
        if ((before > 0) != (engine.m_fAmbientStep > 0))
            out.push_back({frame, engine.m_fAmbientStep > 0});
    }
    return out;
}

TEST(AmbientCycle, AlternateNineTurnsAtOnceAndCyclesEvery4032Frames)
{
    zmvoEngine engine;
    std::vector<DWORD> colours;
    const std::vector<Turn> t = turns(engine, 9, 5, 4040, &colours);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0].frame, 1); // full light turns downwards on the first frame
    EXPECT_FALSE(t[0].upwards);
    EXPECT_EQ(t[1].frame, 3439); // below -4.5
    EXPECT_TRUE(t[1].upwards);
    EXPECT_EQ(t[2].frame - t[0].frame, 4032);
    EXPECT_EQ(colours[0], grey(255));
    // At its lowest from about the 594th frame until the turn: 5 % of 255 is 12.
    EXPECT_NE(colours[590], grey(12));
    EXPECT_EQ(colours[600], grey(12));
    EXPECT_EQ(colours[3437], grey(12));
    EXPECT_EQ(colours[t[2].frame - 1], grey(255));
}

TEST(AmbientCycle, AlternateZeroStaysFullFor2500FramesAndLowestBriefly)
{
    zmvoEngine engine;
    std::vector<DWORD> colours;
    const std::vector<Turn> t = turns(engine, 0, 5, 6000, &colours);
    ASSERT_GE(t.size(), 2u);
    EXPECT_NEAR(t[0].frame, 2500, 1);
    EXPECT_FALSE(t[0].upwards);
    for (int frame = 1; frame <= t[0].frame; ++frame)
        ASSERT_EQ(colours[frame - 1], grey(255)) << frame;
    int lowest = 0;
    for (int frame = t[0].frame + 1; frame <= t[1].frame; ++frame)
        lowest += colours[frame - 1] == grey(12) ? 1 : 0;
    EXPECT_NEAR(lowest, 31, 2);
}

TEST(AmbientCycle, NegativeAlternateHoldsTheAmbientPercent)
{
    // A huge percent written into the file by hand keeps only the low 8 bits of 255 x level: 1e6 x 255 = 255000000,
    // whose low byte is 0xC0.
    const std::pair<int, DWORD> cases[] = {{5, grey(12)}, {100, grey(255)}, {0, grey(0)}, {100000000, grey(0xC0)}};
    for (const auto& [ambient, colour] : cases)
    {
        zmvoEngine engine;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(engine.AdvanceAmbient(-1, ambient), colour) << ambient;
        EXPECT_FLOAT_EQ(engine.m_fAmbientLevel, 1.0f);
        EXPECT_FLOAT_EQ(engine.m_fAmbientStep, 0.0016f);
    }
}

TEST(FrameTimer, FirstFrameHasNoTimeAndTheDifferenceSurvivesTheWrap)
{
    zmvoFrameTimer timer;
    EXPECT_EQ(timer.Tick(5000), 0u);
    EXPECT_EQ(timer.Tick(5040), 40u);
    zmvoFrameTimer wrapping;
    wrapping.Tick(0xFFFFFFF0u);
    EXPECT_EQ(wrapping.Tick(0x10u), 0x20u);
}

TEST(FrameTimer, ElapsedTimeIsThreeHundredthsOfTheFrameCappedAtATenthOfASecond)
{
    EXPECT_FLOAT_EQ(m_fElapsedTime, 0.6f); // what the first frame's updates receive
    EXPECT_FLOAT_EQ(zmvoFrameTimer::ElapsedTimeFor(0), 0.0f);
    EXPECT_NEAR(zmvoFrameTimer::ElapsedTimeFor(40), 1.2f, 1e-5f);
    EXPECT_NEAR(zmvoFrameTimer::ElapsedTimeFor(40) * 12, 14.4f, 1e-4f); // "Camera Speed" 12
    EXPECT_NEAR(zmvoFrameTimer::ElapsedTimeFor(100), 3.0f, 1e-5f);
    EXPECT_NEAR(zmvoFrameTimer::ElapsedTimeFor(60000), 3.0f, 1e-5f); // after a stall
}

TEST(FrameTimer, FrameTimeOnShowChangesOnceMoreThanASecondIsSummed)
{
    zmvoFrameTimer timer;
    for (int i = 0; i < 50; ++i)
        timer.Accumulate(20); // exactly 1000: not yet
    EXPECT_EQ(timer.GetFrameTimeOnShow(), 0u);
    timer.Accumulate(17);
    EXPECT_EQ(timer.GetFrameTimeOnShow(), 17u);
    timer.Accumulate(999);
    EXPECT_EQ(timer.GetFrameTimeOnShow(), 17u); // the sum started again
    timer.Accumulate(2);
    EXPECT_EQ(timer.GetFrameTimeOnShow(), 2u);
}

TEST(FrameTimer, SleepIsBounded)
{
    const std::pair<int, DWORD> cases[] = {{12, 12},     {0, 0},          {-5, 0}, {-2147483647 - 1, 0},
                                           {1000, 1000}, {86400000, 1000}};
    for (const auto& [setting, slept] : cases)
        EXPECT_EQ(zmvoFrameTimer::BoundedSleep(setting), slept) << setting;
}

TEST(FrameArithmetic, TheCameraSpeedStaysWithinTheDialogsRange)
{
    // The slider's own range passes unchanged; beyond it, as the dialog would have set it.
    const std::pair<int, int> cases[] = {{12, 12}, {0, 0},     {20, 20},         {21, 20},
                                         {-1, 0},  {1000, 20}, {2147483647, 20}, {-2147483647 - 1, 0}};
    for (const auto& [setting, speed] : cases)
        EXPECT_EQ(zmvoFrameTimer::BoundedCameraSpeed(setting), speed) << setting;
}

} // namespace
