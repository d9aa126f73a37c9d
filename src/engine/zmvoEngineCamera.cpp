// zmvoEngine, the camera half: the path the camera flies along and the camera's step in every frame.
#include "actors/zmvoCamera.h"
#include "engine/zmvoEngine.h"
#include "engine/zmvoFrameTimer.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"

std::vector<Vec3> zmvoEngine::CameraPathPoints(float fScreenWidth, float fScreenHeight)
{
    const float w = fScreenWidth / 2;
    const float h = fScreenHeight / 2;
    // The path is built open; its fifth point closes the loop in shape.
    return {Vec3(w, h, h), Vec3(w, h, -h), Vec3(-w, h, -h), Vec3(-w, h, h), Vec3(w, h, h)};
}

void zmvoEngine::InitCamera()
{
    std::vector<Vec3> vPath = CameraPathPoints(m_fScreenWidth, m_fScreenHeight);
    if (swCamera.Get() != NULL)
        swCamera->SetPath(vPath);
}

void zmvoEngine::UpdateCamera()
{
    zmvoCamera* pCamera = swCamera.Get();
    if (pCamera == NULL)
        return;
    const int iSpeed = zmvoFrameTimer::BoundedCameraSpeed(swSettings->GetCameraSpeed());
    pCamera->Update(static_cast<float>(iSpeed) * m_fElapsedTime);
    m_pDevice->SetTransform(D3DTS_VIEW, pCamera->GetViewMatrix());
}
