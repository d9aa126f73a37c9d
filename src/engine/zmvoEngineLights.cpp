// zmvoEngine, the lights' half: the lamp carriers made at start-up, their step and draw in each frame, and their
// release at shut-down while the device they lit still exists.
#include "actors/zmvoLightManager.h"
#include "engine/zmvoEngine.h"
#include "shell/zmvoSettings.h"

void zmvoEngine::InitLamps()
{
    swSettings->SetLightsNumber(ClampLightsNumber(swSettings->GetLightsNumber()));
    if (swLightManager.Get() != NULL)
        swLightManager->CreateLamps(m_pDevice, swSettings->GetLightsNumber(), true);
}

void zmvoEngine::UpdateLamps(float fTime)
{
    zmvoLightManager* pLights = swLightManager.Get();
    if (pLights == NULL)
        return;
    pLights->m_bPlainDraw = !m_bUseSkinningEffect;
    pLights->Update(fTime, m_fElapsedTime);
}

void zmvoEngine::RenderLamps()
{
    if (swLightManager.Get() != NULL)
        swLightManager->Render();
}

void zmvoEngine::ShutdownLamps()
{
    // The carriers go now, their lights switched off on the device that still exists; the light manager's own end
    // at exit then touches no device.
    zmvoLightManager* pLights = swLightManager.Get();
    if (pLights == NULL)
        return;
    pLights->ReleaseLamps();
    pLights->ForgetDevice();
}
