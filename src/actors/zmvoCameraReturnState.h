// The camera's return: the eye flies back above the centre while the gaze glides back from the target to it.
#pragma once

#include "actors/zmvoState.h"

class zmvoCamera;

class zmvoCameraReturnState : public zmvoState<zmvoCamera>
{
  public:
    // The one object of this state, made on first use; empty while no memory can be had for it.
    static zmvoCameraReturnState* Instance();

    void Enter(zmvoCamera* pCamera) override;
    void Execute(zmvoCamera* pCamera, float fElapsed) override;
    void Exit(zmvoCamera* pCamera) override;
    ~zmvoCameraReturnState() override;

    float m_fTimer; // camera time spent in this state; 0 on entering and on leaving

  private:
    zmvoCameraReturnState();
    static zmvoCameraReturnState* s_pInstance;
};
