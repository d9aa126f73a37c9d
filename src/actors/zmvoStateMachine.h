// The finite-state machine that drives an owner: its current state's Execute on each update, and the change of state.
#pragma once

#include "actors/zmvoState.h"

// A plain record of the owner and three state pointers, none of them owned. The owner makes its machine in its own
// constructor, installs its first state with SetCurrentState (no Enter), runs Update once per update and forwards its
// ChangeState here.
template <class TOwner> class zmvoStateMachine
{
  public:
    explicit zmvoStateMachine(TOwner* pOwner)
        : m_pOwner(pOwner), m_pCurrentState(nullptr), m_pPreviousState(nullptr), m_pGlobalState(nullptr)
    {
    }

    // The global state's Execute when one is set, then the current state's, read again after the global state ran
    // since that may have changed it. An empty state is skipped.
    void Update(float fElapsed)
    {
        if (m_pGlobalState != nullptr)
            m_pGlobalState->Execute(m_pOwner, fElapsed);
        if (m_pCurrentState != nullptr)
            m_pCurrentState->Execute(m_pOwner, fElapsed);
    }

    // Remembers the current state as the previous one, runs its Exit, makes pNewState current and runs its Enter.
    // Changing to the state that is already current leaves and re-enters it. An empty new state (its Instance found
    // no memory) changes nothing, so that the owner stays in a state it can run; a machine without a current state
    // enters the new one without an Exit.
    void ChangeState(zmvoState<TOwner>* pNewState)
    {
        if (pNewState == nullptr)
            return;
        m_pPreviousState = m_pCurrentState;
        if (m_pCurrentState != nullptr)
            m_pCurrentState->Exit(m_pOwner);
        m_pCurrentState = pNewState;
        m_pCurrentState->Enter(m_pOwner);
    }

    // Installs a state without Enter and without touching the previous state: the owner's first state.
    void SetCurrentState(zmvoState<TOwner>* pState)
    {
        m_pCurrentState = pState;
    }
    void SetGlobalState(zmvoState<TOwner>* pState)
    {
        m_pGlobalState = pState;
    }

    TOwner* GetOwner() const
    {
        return m_pOwner;
    }
    zmvoState<TOwner>* GetCurrentState() const
    {
        return m_pCurrentState;
    }
    zmvoState<TOwner>* GetPreviousState() const
    {
        return m_pPreviousState;
    }
    zmvoState<TOwner>* GetGlobalState() const
    {
        return m_pGlobalState;
    }

  private:
    TOwner* m_pOwner;                    // the object the machine drives
    zmvoState<TOwner>* m_pCurrentState;  // whose Execute runs on each update
    zmvoState<TOwner>* m_pPreviousState; // current before the last change; kept, read by nobody in the system
    zmvoState<TOwner>* m_pGlobalState;   // runs before the current state when set; no owner sets one
};
