// One state of an owner's behaviour: what happens on entering it, on each update spent in it and on leaving it.
#pragma once

// Each concrete state class has exactly one object, made by its static Instance and shared by every owner of its
// kind, so a state keeps no data of any one owner: what it changes lives in the owner. Only the camera and the
// credits overlay, which are single, keep timers in their states.
template <class TOwner> class zmvoState
{
  public:
    zmvoState() : m_fStartFrame(0.0f), m_fSecondFrame(0.0f), m_fEndFrame(0.0f) {}

    // Runs when this state becomes the owner's current state.
    virtual void Enter(TOwner* pOwner) = 0;
    // One update of the owner in this state; fElapsed is the owner's time step.
    virtual void Execute(TOwner* pOwner, float fElapsed) = 0;
    // Runs when this state stops being the owner's current state.
    virtual void Exit(TOwner* pOwner) = 0;

    virtual ~zmvoState() {}

    // The characters' animation range in this state: the owner's animation starts from and wraps back to the
    // start frame and ends at the end frame. The second frame is set equal to the start frame and read by no one.
    float m_fStartFrame;
    float m_fSecondFrame;
    float m_fEndFrame;
};
