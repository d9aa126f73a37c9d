// Mavo on a real device: his lit draw carries the scene's light 0 to his lantern, his plain draw leaves it, and a
// body model without the head or hand joint still draws, without the lights it has no joint for.
#include "actors/zmvoLightManager.h"
#include "actors/zmvoMavo.h"
#include "models/zmvoSkinnedMesh.h"
#include "support/desktop_world.h"
#include "support/suite_device.h"

#include <cmath>

namespace
{

class MavoDevice : public zmvo_test::SuiteDevice
{
  protected:
    void SetUp() override
    {
        zmvo_test::SuiteDevice::SetUp();
        if (HasFatalFailure())
            return;
        zmvo_test::use_overview(window_->device());
        window_->device()->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
        swLightManager->m_light0.Position = {1.0f, 2.0f, 3.0f};
    }

    // One frame with Mavo alone at the centre, facing +x; the pixels drawn around the centre of the picture.
    int DrawFrame(zmvoMavo& mavo, bool plain)
    {
        IDirect3DDevice9* device = window_->device();
        mavo.SetPosition(Vec3(0.0f, 0.0f, 0.0f));
        mavo.m_fFrame = 60.0f;
        mavo.m_pBodyMesh->SetAnimationFrame(mavo.m_fFrame, plain);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        mavo.Render(plain);
        device->EndScene();
        window_->read();
        int drawn = 0;
        for (UINT y = 66; y < 126; ++y)
            for (UINT x = 98; x < 158; ++x)
                if (window_->pixel(x, y) & 0xFFFFFF)
                    ++drawn;
        return drawn;
    }
};

D3DXVECTOR3 OnJoint(const zmvoMavo& mavo, int joint, const D3DXVECTOR3& offset)
{
    const D3DXMATRIX* m = nullptr;
    EXPECT_TRUE(mavo.m_pBodyMesh->GetJointTransform(joint, &m));
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, offset.x, offset.y, offset.z);
    const D3DXMATRIX all = t * *m * mavo.m_matWorld;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &origin, &all);
    return v;
}

TEST_F(MavoDevice, TheLitDrawCarriesLight0ToTheLanternAndThePlainDrawLeavesIt)
{
    zmvoMavo mavo(window_->device());
    ASSERT_GT(mavo.m_pBodyMesh->m_vJoints.size(), size_t(zmvoMavo::kLanternJoint));
    // Drawn a ninth of the screen height in bounding radius.
    float radius = 0.0f;
    D3DXVECTOR3 centre;
    mavo.m_pBodyMesh->ComputeBoundingSphere(&centre, &radius);
    EXPECT_NEAR(mavo.m_fScale * radius, 768.0f / 9.0f, 0.01f);

    // The plain draw goes through the fixed-function lights and material the device holds; it moves no light.
    DrawFrame(mavo, true);
    EXPECT_EQ(swLightManager->m_light0.Position.x, 1.0f);
    EXPECT_EQ(swLightManager->m_light0.Position.z, 3.0f);

    EXPECT_GT(DrawFrame(mavo, false), 100) << "the lit draw showed nothing";
    window_->save_png("mavo-lit.png");
    const D3DXVECTOR3 hand = OnJoint(mavo, zmvoMavo::kLanternJoint, D3DXVECTOR3(3.0f, 3.0f, 0.0f));
    EXPECT_NEAR(swLightManager->m_light0.Position.x, hand.x, 1e-3f);
    EXPECT_NEAR(swLightManager->m_light0.Position.y, hand.y, 1e-3f);
    EXPECT_NEAR(swLightManager->m_light0.Position.z, hand.z, 1e-3f);
    // The hand with the lantern is held above the floor, within his reach.
    EXPECT_GT(hand.y, 36.0f);
    EXPECT_LT(std::hypot(hand.x, hand.z), 768.0f / 9.0f);
}

TEST_F(MavoDevice, ABodyWithoutTheHeadAndHandJointsDrawsWithoutTheirLightsAndTheLantern)
{
    zmvoMavo mavo(window_->device());
    for (size_t joints : {size_t(zmvoMavo::kLanternJoint), size_t(zmvoMavo::kHeadJoint)})
    {
        mavo.m_pBodyMesh->m_vJoints.resize(joints);
        const D3DXMATRIX* m = nullptr;
        ASSERT_FALSE(mavo.m_pBodyMesh->GetJointTransform(zmvoMavo::kLanternJoint, &m));
        DrawFrame(mavo, false);
        EXPECT_EQ(swLightManager->m_light0.Position.x, 1.0f) << joints << " joints: light 0 moved without a hand";
        EXPECT_EQ(swLightManager->m_light0.Position.y, 2.0f) << joints;
        EXPECT_EQ(swLightManager->m_light0.Position.z, 3.0f) << joints;
    }
}

} // namespace
