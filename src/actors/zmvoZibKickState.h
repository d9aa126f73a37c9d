// A Zib stands and kicks the icon it reached.
#pragma once

#include "actors/zmvoState.h"

class zmvoZib;

class zmvoZibKickState : public zmvoState<zmvoZib>
{
  public:
    // The one object of this state, shared by every Zib and made on first use; empty while no memory can be had.
    static zmvoZibKickState* Instance();

    void Enter(zmvoZib* pZib) override;
    void Execute(zmvoZib* pZib, float fElapsed) override;
    void Exit(zmvoZib* pZib) override;
    ~zmvoZibKickState() override;

  private:
    zmvoZibKickState();
    static zmvoZibKickState* s_pInstance;
};
