// Mavo's recycle: he stands and plays the animation during which the fallen icon goes back to its place.
#pragma once

#include "actors/zmvoState.h"

class zmvoMavo;

class zmvoMavoRecycleState : public zmvoState<zmvoMavo>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoMavoRecycleState* Instance();

    void Enter(zmvoMavo* pMavo) override;
    void Execute(zmvoMavo* pMavo, float fElapsed) override;
    void Exit(zmvoMavo* pMavo) override;
    ~zmvoMavoRecycleState() override;

  private:
    zmvoMavoRecycleState();
    static zmvoMavoRecycleState* s_pInstance;
};
