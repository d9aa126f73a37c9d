// Mavo's walk to the place where the icon he fetches first stood.
#pragma once

#include "actors/zmvoState.h"

class zmvoMavo;

class zmvoMavoGoToIconState : public zmvoState<zmvoMavo>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoMavoGoToIconState* Instance();

    void Enter(zmvoMavo* pMavo) override;
    void Execute(zmvoMavo* pMavo, float fElapsed) override;
    void Exit(zmvoMavo* pMavo) override;
    ~zmvoMavoGoToIconState() override;

  private:
    zmvoMavoGoToIconState();
    static zmvoMavoGoToIconState* s_pInstance;
};
