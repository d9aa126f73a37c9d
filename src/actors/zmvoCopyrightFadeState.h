// The credits' fade: one step of opacity per frame, in or out, alternating from one fade to the next.
#pragma once

#include "actors/zmvoState.h"

class zmvoCopyright;

class zmvoCopyrightFadeState : public zmvoState<zmvoCopyright>
{
  public:
    // The one object of this state, made on first use with a slow first fade-in (step 0.01 from alpha 0); empty
    // while no memory can be had for it.
    static zmvoCopyrightFadeState* Instance();

    // A fade-in starts transparent, a fade-out opaque; both move by 0.035 a frame.
    void Enter(zmvoCopyright* pOwner) override;
    // Draws at the current opacity, then steps it; past opaque the picture is shown, past transparent hidden.
    // The frame's time is not used: one step per frame.
    void Execute(zmvoCopyright* pOwner, float fElapsed) override;
    // The next fade goes the other way.
    void Exit(zmvoCopyright* pOwner) override;
    ~zmvoCopyrightFadeState() override;

    float m_fStep;  // the opacity's change per frame
    float m_fAlpha; // the opacity drawn by the next Execute
    bool m_bFadeIn; // which way the next Enter fades

  private:
    zmvoCopyrightFadeState();
    static zmvoCopyrightFadeState* s_pInstance;
};
