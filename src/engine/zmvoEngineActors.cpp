// zmvoEngine, the characters' half: the herd made at start-up, every character in the vehicle list, the herd's
// step and draw in each frame, and its end at shut-down.
#include "actors/zmvoLightManager.h"
#include "actors/zmvoMavo.h"
#include "actors/zmvoZib.h"
#include "actors/zmvoZibHerd.h"
#include "engine/zmvoEngine.h"
#include "steering/zmvoVehicleList.h"

#include <new>

int zmvoEngine::InitHerd()
{
    m_pZibHerd = new (std::nothrow) zmvoZibHerd(m_pDevice);
    return m_pZibHerd != NULL ? 1 : 0;
}

void zmvoEngine::RegisterVehicles()
{
    zmvoVehicleList* pList = swVehicleList.Get();
    if (pList == NULL)
        return;
    // Mavo first: the steering takes him first among several, the camera picks him first.
    if (m_pMavo != NULL)
        pList->Add(m_pMavo);
    zmvoLightManager* pLights = swLightManager.Get();
    if (pLights != NULL)
        for (const std::pair<zmvoZib* const, D3DLIGHT9>& lamp : pLights->m_mapLamps)
            pList->Add(lamp.first);
    if (m_pZibHerd != NULL)
        for (zmvoZib* pZib : m_pZibHerd->m_vZibs)
            pList->Add(pZib);
}

void zmvoEngine::UpdateHerd(float fTime)
{
    if (m_pZibHerd != NULL)
        m_pZibHerd->Update(fTime, m_fElapsedTime);
}

void zmvoEngine::RenderHerd()
{
    if (m_pZibHerd != NULL)
        m_pZibHerd->Render();
}

void zmvoEngine::ShutdownHerd()
{
    delete m_pZibHerd;
    m_pZibHerd = NULL;
}
