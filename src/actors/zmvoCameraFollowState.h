// The camera's flight: the eye flies along the camera path, looking at the target, until the follow share runs out.
#pragma once

#include "actors/zmvoState.h"

class zmvoCamera;

class zmvoCameraFollowState : public zmvoState<zmvoCamera>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCameraFollowState* Instance();

    void Enter(zmvoCamera* pCamera) override;
    void Execute(zmvoCamera* pCamera, float fElapsed) override;
    void Exit(zmvoCamera* pCamera) override;
    ~zmvoCameraFollowState() override;

  private:
    zmvoCameraFollowState();
    static zmvoCameraFollowState* s_pInstance;
};
