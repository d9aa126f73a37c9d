// A Zib walks to the icon it claimed, wherever the icon goes, and kicks it once there.
#pragma once

#include "actors/zmvoState.h"

class zmvoZib;

class zmvoZibGoToIconState : public zmvoState<zmvoZib>
{
  public:
    // The one object of this state, shared by every Zib and made on first use; empty while no memory can be had.
    static zmvoZibGoToIconState* Instance();

    void Enter(zmvoZib* pZib) override;
    void Execute(zmvoZib* pZib, float fElapsed) override;
    void Exit(zmvoZib* pZib) override;
    ~zmvoZibGoToIconState() override;

  private:
    zmvoZibGoToIconState();
    static zmvoZibGoToIconState* s_pInstance;
};
