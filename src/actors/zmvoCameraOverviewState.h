// The camera's overview: the eye straight above the centre, looking down on the whole desktop, until a target is found.
#pragma once

#include "actors/zmvoState.h"

class zmvoCamera;

class zmvoCameraOverviewState : public zmvoState<zmvoCamera>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCameraOverviewState* Instance();

    void Enter(zmvoCamera* pCamera) override;
    void Execute(zmvoCamera* pCamera, float fElapsed) override;
    void Exit(zmvoCamera* pCamera) override;
    ~zmvoCameraOverviewState() override;

  private:
    zmvoCameraOverviewState();
    static zmvoCameraOverviewState* s_pInstance;
};
