// The credits overlay's cycle without a device: which state runs each frame, for how many frames and at what
// opacity, and the start-up's answer when Mavo's model is or is not in the cache.
#include "actors/credits_fixture.h"
#include "actors/zmvoCopyright.h"
#include "actors/zmvoCopyrightFadeState.h"
#include "actors/zmvoCopyrightHideState.h"
#include "actors/zmvoCopyrightShowState.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoModelCache.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using credits_test::CreditsStates;
using credits_test::kFresh;

// One stretch of frames spent in one state: its frame count and, for a fade, the first and last opacity drawn.
struct Phase
{
    std::string state;
    int frames;
    float first_alpha, last_alpha;
};

std::string NameOf(zmvoState<zmvoCopyright>* state)
{
    if (state == zmvoCopyrightFadeState::Instance())
        return "fade";
    if (state == zmvoCopyrightShowState::Instance())
        return "shown";
    if (state == zmvoCopyrightHideState::Instance())
        return "hidden";
    return state == nullptr ? "none" : "?";
}

// Runs frames of `ms` milliseconds until `count` phases are complete. The opacity a fade frame draws is the one it
// holds before its step.
std::vector<Phase> RunPhases(zmvoCopyright& credits, unsigned ms, size_t count)
{
    std::vector<Phase> phases;
    zmvoCopyrightFadeState* fade = zmvoCopyrightFadeState::Instance();
    for (int frame = 0; frame < 1000000; ++frame)
    {
        const std::string state = NameOf(credits.m_pStateMachine->GetCurrentState());
        const float alpha = state == "fade" ? fade->m_fAlpha : (state == "shown" ? 1.0f : 0.0f);
        if (phases.empty() || phases.back().state != state)
        {
            if (phases.size() == count)
                break;
            phases.push_back({state, 0, alpha, alpha});
        }
        ++phases.back().frames;
        phases.back().last_alpha = alpha;
        credits.Update(ms);
    }
    return phases;
}

class CreditsCycle : public CreditsStates
{
};

} // namespace

// The program's overlay sits in its first fade from static initialisation on, never entered, with the values its
// Instance gave it: the first fade-in starts transparent at a hundredth per frame.
TEST_F(CreditsCycle, StaticInitialisationLeavesTheFirstFadeCurrentAsItsInstanceMadeIt)
{
    EXPECT_FLOAT_EQ(kFresh.step, 0.01f);
    EXPECT_EQ(kFresh.alpha, 0.0f);
    EXPECT_TRUE(kFresh.fade_in);
    EXPECT_EQ(kFresh.shown_timer, 0.0f);
    EXPECT_EQ(kFresh.hidden_timer, 0.0f);
    ASSERT_NE(swCopyright.Get(), nullptr);
    ASSERT_NE(swCopyright->m_pStateMachine, nullptr);
    EXPECT_EQ(swCopyright->m_pStateMachine->GetOwner(), swCopyright.Get());
    EXPECT_EQ(swCopyright->m_pStateMachine->GetCurrentState(), zmvoCopyrightFadeState::Instance());
    EXPECT_EQ(swCopyright->m_pStateMachine->GetPreviousState(), nullptr);
    EXPECT_EQ(swCopyright->m_pStateMachine->GetGlobalState(), nullptr);
    EXPECT_EQ(swCopyright->m_pDevice, nullptr);
    EXPECT_EQ(swCopyright->m_pTexture, nullptr);
    EXPECT_EQ(swCopyright->m_pSprite, nullptr);
}

// Two whole cycles of 20 ms frames: the slow first fade-in, then fades of 29 frames each way, alternating, with
// the picture shown for 151 frames and away for 3601.
TEST_F(CreditsCycle, FadesAlternateAroundTheShownAndHiddenTimes)
{
    zmvoCopyright credits;
    const std::vector<Phase> expected = {
        {"fade", 101, 0.0f, 1.0f}, {"shown", 151, 1.0f, 1.0f}, {"fade", 29, 1.0f, 0.02f},
        {"hidden", 3601, 0, 0},    {"fade", 29, 0.0f, 0.98f},  {"shown", 151, 1.0f, 1.0f},
        {"fade", 29, 1.0f, 0.02f}, {"hidden", 3601, 0, 0},     {"fade", 29, 0.0f, 0.98f},
    };
    const std::vector<Phase> phases = RunPhases(credits, 20, expected.size());
    ASSERT_EQ(phases.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("phase " + std::to_string(i) + ": " + expected[i].state);
        EXPECT_EQ(phases[i].state, expected[i].state);
        EXPECT_EQ(phases[i].frames, expected[i].frames);
        EXPECT_NEAR(phases[i].first_alpha, expected[i].first_alpha, 1e-4);
        EXPECT_NEAR(phases[i].last_alpha, expected[i].last_alpha, 1e-4);
    }
}

// The shown and hidden times are sums of the frames' milliseconds, compared strictly: a frame that brings the sum
// exactly to 3000 or 72000 is not yet the last. The fades count frames, whatever their length.
TEST_F(CreditsCycle, ShownAndHiddenTimesCountMillisecondsStrictly)
{
    const struct
    {
        unsigned ms;
        int shown, hidden;
    } cases[] = {
        {20, 151, 3601}, {25, 121, 2881}, {16, 188, 4501}, {7, 429, 10286}, {1000, 4, 73}, {3000, 2, 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ms) + " ms frames");
        credits_test::RestoreFreshStates();
        zmvoCopyright credits;
        const std::vector<Phase> phases = RunPhases(credits, c.ms, 6);
        ASSERT_EQ(phases.size(), 6u);
        EXPECT_EQ(phases[0].frames, 101);
        EXPECT_EQ(phases[1].frames, c.shown);
        EXPECT_EQ(phases[2].frames, 29);
        EXPECT_EQ(phases[3].frames, c.hidden);
        EXPECT_EQ(phases[4].frames, 29);
        EXPECT_EQ(phases[5].frames, c.shown);
    }
}

// The first update after start-up (a first frame has no time) draws fully transparent and steps to a hundredth;
// frames of no time never end the shown or hidden state.
TEST_F(CreditsCycle, FramesWithoutTimeStepTheFadesButHoldTheTimers)
{
    zmvoCopyright credits;
    zmvoCopyrightFadeState* fade = zmvoCopyrightFadeState::Instance();
    credits.Update(0);
    EXPECT_EQ(credits.m_pStateMachine->GetCurrentState(), fade);
    EXPECT_FLOAT_EQ(fade->m_fAlpha, 0.01f);

    for (zmvoState<zmvoCopyright>* held : {static_cast<zmvoState<zmvoCopyright>*>(zmvoCopyrightShowState::Instance()),
                                           static_cast<zmvoState<zmvoCopyright>*>(zmvoCopyrightHideState::Instance())})
    {
        SCOPED_TRACE(NameOf(held));
        credits.ChangeState(held);
        for (int frame = 0; frame < 100000; ++frame)
            credits.Update(0);
        EXPECT_EQ(credits.m_pStateMachine->GetCurrentState(), held);
    }
}

// Start-up's step: without Mavo's model under its exact name the overlay refuses, which ends start-up; with it,
// even a model whose archive cannot be read (here: none at all) gives an overlay, empty.
TEST_F(CreditsCycle, InitNeedsTheModelInTheCacheAndNothingMore)
{
    const struct
    {
        const char* cached;
        const char* asked;
        int result;
    } cases[] = {
        {nullptr, "Mavo_06.ms3d", 0},
        {"Mavo_06.ms3d", "mavo_06.ms3d", 0},
        {"Zib_05.ms3d", "Mavo_06.ms3d", 0},
        {"Mavo_06.ms3d", "Mavo_06.ms3d", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.cached ? c.cached : "nothing") + " cached, " + c.asked + " asked");
        if (c.cached)
        {
            ASSERT_TRUE(Cache(c.cached, new zmvoMS3DModel));
        }
        zmvoCopyright credits;
        EXPECT_EQ(credits.initCopyright(nullptr, c.asked), c.result);
        EXPECT_EQ(credits.m_pTexture, nullptr);
        EXPECT_EQ(credits.m_pSprite, nullptr) << "no device, no sprite";
        UncacheAll();
    }
}
