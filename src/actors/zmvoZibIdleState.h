// A Zib stands and plays its idle animation once.
#pragma once

#include "actors/zmvoState.h"

class zmvoZib;

class zmvoZibIdleState : public zmvoState<zmvoZib>
{
  public:
    // The one object of this state, shared by every Zib and made on first use; empty while no memory can be had.
    static zmvoZibIdleState* Instance();

    void Enter(zmvoZib* pZib) override;
    void Execute(zmvoZib* pZib, float fElapsed) override;
    void Exit(zmvoZib* pZib) override;
    ~zmvoZibIdleState() override;

  private:
    zmvoZibIdleState();
    static zmvoZibIdleState* s_pInstance;
};
