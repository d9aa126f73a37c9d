// What the credits tests share: the values the three states' Instance gives them, put back before and after each
// test (the states are the process's single objects, whatever overlay runs them), and Mavo's model in the
// program's model cache, taken out again afterwards.
#pragma once

#include "actors/zmvoCopyright.h"
#include "actors/zmvoCopyrightFadeState.h"
#include "actors/zmvoCopyrightHideState.h"
#include "actors/zmvoCopyrightShowState.h"
#include "models/zmvoMS3DModel.h"
#include "models/zmvoModelCache.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace credits_test
{

struct FreshStates
{
    float step, alpha;
    bool fade_in;
    float shown_timer, hidden_timer;
};

inline FreshStates TakeFreshStates()
{
    const zmvoCopyrightFadeState* fade = zmvoCopyrightFadeState::Instance();
    return {fade->m_fStep, fade->m_fAlpha, fade->m_bFadeIn, zmvoCopyrightShowState::Instance()->m_fTimer,
            zmvoCopyrightHideState::Instance()->m_fTimer};
}

// Taken during static initialisation, before any test runs a state.
inline const FreshStates kFresh = TakeFreshStates();

inline void RestoreFreshStates()
{
    zmvoCopyrightFadeState* fade = zmvoCopyrightFadeState::Instance();
    fade->m_fStep = kFresh.step;
    fade->m_fAlpha = kFresh.alpha;
    fade->m_bFadeIn = kFresh.fade_in;
    zmvoCopyrightShowState::Instance()->m_fTimer = kFresh.shown_timer;
    zmvoCopyrightHideState::Instance()->m_fTimer = kFresh.hidden_timer;
}

class CreditsStates : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        RestoreFreshStates();
    }
    void TearDown() override
    {
        UncacheAll();
        RestoreFreshStates();
    }

    // Stores the model in the program's cache, where the overlay looks for it; the test's fixture deletes it.
    bool Cache(const char* name, zmvoMS3DModel* model)
    {
        if (!swModelCache->InsertModel(name, model))
        {
            delete model;
            return false;
        }
        cached_.push_back(name);
        return true;
    }
    void UncacheAll()
    {
        for (const std::string& name : cached_)
        {
            delete swModelCache->FindModel(name.c_str());
            swModelCache->m_mapModels.erase(name);
        }
        cached_.clear();
    }

  private:
    std::vector<std::string> cached_;
};

} // namespace credits_test
