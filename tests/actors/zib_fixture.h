// What the Zib tests share: a standard screen, an empty vehicle list, Mavo far away, and a physics world of a few
// icons in the program's icon wrapper that a test places where it needs them.
#pragma once

#include "actors/zmvoLightManager.h"
#include "actors/zmvoZib.h"
#include "desktop/zmvoPhysicsIconWrapper.h"
#include "steering/zmvoVehicleList.h"
#include "support/desktop_world.h"
#include "support/standard_screen.h"

#include <cmath>
#include <memory>

#include <windows.h>

#include <gtest/gtest.h>

namespace zib_test
{
// Where Mavo stands unless a test brings him near: far beyond the desktop.
const Vec3 kFarAway(5000.0f, 0.0f, 5000.0f);

class ZibTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zmvo_test::use_standard_screen();
        ClearList();
        swLightManager->m_vMavoPosition = kFarAway;
    }
    void TearDown() override
    {
        ClearList();
        swLightManager->m_vMavoPosition = Vec3(0.0f, 0.0f, 0.0f);
        world_.reset();
        // The records stay with the program's wrapper; the next test's world starts from none.
        swPhysicsIconWrapper->GetIcons().clear();
        swPhysicsIconWrapper->GetFallenIcons().clear();
        swPhysicsIconWrapper->GetTitles().clear();
    }

    static void ClearList()
    {
        swVehicleList->m_vVehicles.clear();
        swVehicleList->m_pSelectedVehicle = nullptr;
        swVehicleList->m_sSelectedIndex = 0;
    }

    // A Zib without a device, its walk area the standard screen's, standing at `position`.
    static std::unique_ptr<zmvoZib> MakeZib(Vec3 position = Vec3(0.0f, 0.0f, 0.0f))
    {
        std::unique_ptr<zmvoZib> zib(new zmvoZib(nullptr));
        zib->m_fHalfWidth = m_fScreenWidth * 0.5f;
        zib->m_fHalfDepth = m_fScreenHeight * 0.5f;
        zib->SetPosition(position);
        return zib;
    }

    // n icons in the program's wrapper, every one parked far from the origin until a test places it.
    void MakeIcons(size_t n)
    {
        world_ = std::make_unique<zmvo_test::DesktopWorld>(nullptr, zmvo_test::DesktopWorld::Wrapper::Program);
        std::vector<DesktopItem> items = zmvo_test::laid_out_items(n);
        world_->build(items);
        for (size_t k = 0; k < n; ++k)
            PlaceIcon(k, Vec3(3000.0f + 200.0f * static_cast<float>(k), 0.0f, 3000.0f));
    }
    // Icon k's body at the world point p (world units are ten times the body's).
    static void PlaceIcon(size_t k, Vec3 p)
    {
        neV3 v;
        v.Set(p.x / 10.0f, p.y / 10.0f, p.z / 10.0f);
        Icons()[k].body->SetPos(v);
    }
    static std::vector<IconBody>& Icons()
    {
        return swPhysicsIconWrapper->GetIcons();
    }

    std::unique_ptr<zmvo_test::DesktopWorld> world_;
};

// A world x (a tenth of it a float body coordinate) whose square, in float, is exactly `square`: the Zib at the
// origin then has exactly that horizontal squared distance to an icon there. 0 when no float gives it.
inline float WorldXWithSquare(float square)
{
    float body = std::sqrt(square) / 10.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float x = body * 10.0f;
        const float s = x * x;
        if (s == square)
            return x;
        body = std::nextafter(body, s < square ? 1e9f : 0.0f);
    }
    return 0.0f;
}

// The first seed whose first MSVC-range rand() satisfies `want`; srand'ed with it on return.
template <class F> unsigned SeedWhoseFirstDraw(F want)
{
    for (unsigned seed = 1; seed < 4000000u; ++seed)
    {
        srand(seed);
        if (want(rand()))
        {
            srand(seed);
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}
} // namespace zib_test
