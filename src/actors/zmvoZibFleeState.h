// A Zib runs from Mavo until it is far enough away.
#pragma once

#include "actors/zmvoState.h"

class zmvoZib;

class zmvoZibFleeState : public zmvoState<zmvoZib>
{
  public:
    // The one object of this state, shared by every Zib and made on first use; empty while no memory can be had.
    static zmvoZibFleeState* Instance();

    void Enter(zmvoZib* pZib) override;
    void Execute(zmvoZib* pZib, float fElapsed) override;
    void Exit(zmvoZib* pZib) override;
    ~zmvoZibFleeState() override;

  private:
    zmvoZibFleeState();
    static zmvoZibFleeState* s_pInstance;
};
