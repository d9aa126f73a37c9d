// Mavo's wander: he roams the walk area among the others until an icon has fallen off the world.
#pragma once

#include "actors/zmvoState.h"

class zmvoMavo;

class zmvoMavoWanderState : public zmvoState<zmvoMavo>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoMavoWanderState* Instance();

    void Enter(zmvoMavo* pMavo) override;
    void Execute(zmvoMavo* pMavo, float fElapsed) override;
    void Exit(zmvoMavo* pMavo) override;
    ~zmvoMavoWanderState() override;

  private:
    zmvoMavoWanderState();
    static zmvoMavoWanderState* s_pInstance;
};
