// The camera's focus: the eye stays above the centre while the point looked at glides from the centre onto the target.
#pragma once

#include "actors/zmvoState.h"

class zmvoCamera;

class zmvoCameraFocusState : public zmvoState<zmvoCamera>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCameraFocusState* Instance();

    void Enter(zmvoCamera* pCamera) override;
    void Execute(zmvoCamera* pCamera, float fElapsed) override;
    void Exit(zmvoCamera* pCamera) override;
    ~zmvoCameraFocusState() override;

  private:
    zmvoCameraFocusState();
    static zmvoCameraFocusState* s_pInstance;
};
