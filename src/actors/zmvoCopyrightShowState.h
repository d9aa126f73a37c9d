// The credits shown: the picture at full opacity for just over three seconds.
#pragma once

#include "actors/zmvoState.h"

class zmvoCopyright;

class zmvoCopyrightShowState : public zmvoState<zmvoCopyright>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCopyrightShowState* Instance();

    void Enter(zmvoCopyright* pOwner) override;
    // Counts the frame's milliseconds and draws opaque; the frame that takes the count past 3000 still draws, then
    // hands over to the fade.
    void Execute(zmvoCopyright* pOwner, float fElapsed) override;
    void Exit(zmvoCopyright* pOwner) override;
    ~zmvoCopyrightShowState() override;

    float m_fTimer; // milliseconds since Enter

  private:
    zmvoCopyrightShowState();
    static zmvoCopyrightShowState* s_pInstance;
};
