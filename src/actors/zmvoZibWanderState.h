// A Zib's wander: it roams the walk area, claims the free icons it passes and now and then goes idle.
#pragma once

#include "actors/zmvoState.h"

class zmvoZib;

class zmvoZibWanderState : public zmvoState<zmvoZib>
{
  public:
    // The one object of this state, shared by every Zib and made on first use; empty while no memory can be had.
    static zmvoZibWanderState* Instance();

    void Enter(zmvoZib* pZib) override;
    void Execute(zmvoZib* pZib, float fElapsed) override;
    void Exit(zmvoZib* pZib) override;
    ~zmvoZibWanderState() override;

  private:
    zmvoZibWanderState();
    static zmvoZibWanderState* s_pInstance;
};
