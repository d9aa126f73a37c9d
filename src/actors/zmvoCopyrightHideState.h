// The credits away: nothing drawn for just over 72 seconds.
#pragma once

#include "actors/zmvoState.h"

class zmvoCopyright;

class zmvoCopyrightHideState : public zmvoState<zmvoCopyright>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCopyrightHideState* Instance();

    void Enter(zmvoCopyright* pOwner) override;
    // Counts the frame's milliseconds; past 72000 the fade brings the picture back.
    void Execute(zmvoCopyright* pOwner, float fElapsed) override;
    void Exit(zmvoCopyright* pOwner) override;
    ~zmvoCopyrightHideState() override;

    float m_fTimer; // milliseconds since Enter

  private:
    zmvoCopyrightHideState();
    static zmvoCopyrightHideState* s_pInstance;
};
