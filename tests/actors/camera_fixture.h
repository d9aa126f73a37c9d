// What the camera tests share: a standard screen, an empty vehicle list for each test, and view-space points.
#pragma once

#include "actors/zmvoCamera.h"
#include "steering/steering_expect.h"
#include "steering/zmvoVehicleList.h"
#include "support/standard_screen.h"
#include <d3dx9.h>

#include <initializer_list>

#include <gtest/gtest.h>

namespace camera_test
{
// Each test registers its own vehicles; the camera picks from the one program-wide list.
class CameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zmvo_test::use_standard_screen();
        ClearList();
    }
    void TearDown() override
    {
        ClearList();
    }

    static void ClearList()
    {
        swVehicleList->m_vVehicles.clear();
        swVehicleList->m_pSelectedVehicle = nullptr;
        swVehicleList->m_sSelectedIndex = 0;
    }
    static void Register(std::initializer_list<zmvoVehicle*> vehicles)
    {
        for (zmvoVehicle* v : vehicles)
            swVehicleList->Add(v);
    }
};

inline zmvoVehicle* VehicleAt(zmvoVehicle& v, Vec3 position)
{
    v.SetPosition(position);
    return &v;
}

// Where the world point p lands in the view of m.
inline Vec3 ToView(const D3DXMATRIX& m, Vec3 p)
{
    const D3DXVECTOR3 in(p.x, p.y, p.z);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &in, &m);
    return Vec3(out.x, out.y, out.z);
}
} // namespace camera_test
