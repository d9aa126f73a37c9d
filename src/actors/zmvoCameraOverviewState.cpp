/*
 * Keeps the camera parked with no target until WaitForTarget returns false, then hands over to the
 * focus state. The target passes through the camera itself: Enter clears it and Exit fills it from
 * the vehicle list's selection, so the state object holds no data of its own.
 */
#include "actors/zmvoCameraOverviewState.h"

#include "actors/zmvoCamera.h"
#include "actors/zmvoCameraFocusState.h"
#include "steering/zmvoVehicleList.h"

#include <new>

// Constant-initialised: the camera's constructor asks for this state during static initialisation.
zmvoCameraOverviewState* zmvoCameraOverviewState::s_pInstance = nullptr;

zmvoCameraOverviewState::zmvoCameraOverviewState() {}

zmvoCameraOverviewState::~zmvoCameraOverviewState() {}

zmvoCameraOverviewState* zmvoCameraOverviewState::Instance()
{
    if (s_pInstance == nullptr)
        s_pInstance = new (std::nothrow) zmvoCameraOverviewState;
    return s_pInstance;
}

void zmvoCameraOverviewState::Enter(zmvoCamera* pCamera)
{
    pCamera->Park();
    pCamera->m_pTarget = nullptr;
}

void zmvoCameraOverviewState::Execute(zmvoCamera* pCamera, float)
{
    if (!pCamera->WaitForTarget())
    {
        // Returning here keeps Park and LookAtTarget from running once the state has been left.
        pCamera->ChangeState(zmvoCameraFocusState::Instance());
        return;
    }
    pCamera->Park();
    pCamera->LookAtTarget();
}

void zmvoCameraOverviewState::Exit(zmvoCamera* pCamera)
{
    pCamera->Park();
    // WaitForTarget only lets the overview end with a vehicle selected.
    zmvoVehicleList* pList = swVehicleList.Get();
    pCamera->m_pTarget = pList != nullptr ? pList->m_pSelectedVehicle : nullptr;
}
