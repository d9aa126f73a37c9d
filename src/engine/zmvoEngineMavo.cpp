// zmvoEngine, Mavo's half: the caretaker made at start-up, his step in every frame with the reference point the
// Zibs flee from, and his draw.
#include "actors/zmvoLightManager.h"
#include "actors/zmvoMavo.h"
#include "engine/zmvoEngine.h"

#include <new>

int zmvoEngine::InitMavo()
{
    m_pMavo = new (std::nothrow) zmvoMavo(m_pDevice);
    return m_pMavo != NULL ? 1 : 0;
}

void zmvoEngine::UpdateMavo(float fTime)
{
    if (m_pMavo == NULL)
        return;
    m_pMavo->Update(fTime, m_fElapsedTime, NULL, NULL, false, false, false);
    // The Zibs of the next frame flee from where he stands now.
    zmvoLightManager* pLights = swLightManager.Get();
    if (pLights != NULL)
        pLights->m_vMavoPosition = m_pMavo->GetPosition();
}

void zmvoEngine::RenderMavo()
{
    if (m_pMavo != NULL)
        m_pMavo->Render(!m_bUseSkinningEffect);
}
