// The state machine: the order of Enter, Execute and Exit, the previous and global states, and the shared states.
#include "actors/zmvoStateMachine.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Each state is handed its owner and appends to that owner's log, so one vector keeps the calls of
// several state classes in the order the machine made them. The tests install or change states,
// call Update where Execute matters, and compare the whole log, which catches extra calls as well
// as missing ones.
struct Owner
{
    // Members are built in declaration order, so log does not exist yet while machine is being
    // built; the machine must not run a state from its constructor.
    Owner() : machine(this) {}
    void ChangeState(zmvoState<Owner>* pState)
    {
        machine.ChangeState(pState);
    }
    zmvoStateMachine<Owner> machine;
    std::vector<std::string> log;
};

// A state that writes what runs into its owner's log; Tag tells the classes apart.
template <char Tag> class Recording : public zmvoState<Owner>
{
  public:
    // Created on the first call and shared by every owner from then on. A failed allocation gives
    // nullptr instead of an exception, and the next call tries again.
    static Recording* Instance()
    {
        if (s_pInstance == nullptr)
            s_pInstance = new (std::nothrow) Recording;
        return s_pInstance;
    }
    void Enter(Owner* pOwner) override
    {
        pOwner->log.push_back(std::string(1, Tag) + ".Enter");
    }
    void Execute(Owner* pOwner, float fElapsed) override
    {
        // std::to_string writes six decimals, so 0.5 becomes "0.500000" and is cut to "0.5". This
        // fits only values with one digit before the point; 10.0 would be logged as "10.".
        pOwner->log.push_back(std::string(1, Tag) + ".Execute(" + std::to_string(fElapsed).substr(0, 3) + ")");
    }
    void Exit(Owner* pOwner) override
    {
        pOwner->log.push_back(std::string(1, Tag) + ".Exit");
    }

  private:
    Recording() = default;
    static Recording* s_pInstance;
};
// Each Tag gets a pointer of its own, which makes A, B and G three separate shared objects.
template <char Tag> Recording<Tag>* Recording<Tag>::s_pInstance = nullptr;

using A = Recording<'A'>;
using B = Recording<'B'>;
using G = Recording<'G'>;

// A global state that hands its owner over to B from inside its Execute.
class SwitchToB : public zmvoState<Owner>
{
  public:
    static SwitchToB* Instance()
    {
        static SwitchToB s_state;
        return &s_state;
    }
    void Enter(Owner*) override {}
    void Execute(Owner* pOwner, float) override
    {
        pOwner->log.push_back("Switch.Execute");
        // Without this test the second update would leave and re-enter B, adding "B.Exit" and
        // "B.Enter" to the log.
        if (pOwner->machine.GetCurrentState() != B::Instance())
            pOwner->ChangeState(B::Instance());
    }
    void Exit(Owner*) override {}
};

using Log = std::vector<std::string>;

TEST(StateMachine, StartsWithOwnerAndNoStates)
{
    Owner owner;
    EXPECT_EQ(owner.machine.GetOwner(), &owner);
    EXPECT_EQ(owner.machine.GetCurrentState(), nullptr);
    EXPECT_EQ(owner.machine.GetPreviousState(), nullptr);
    EXPECT_EQ(owner.machine.GetGlobalState(), nullptr);
}

// SetCurrentState only stores the state, so a state's Exit can run without its Enter ever having
// run.
TEST(StateMachine, InstallingTheFirstStateRunsNoEnterButTheFirstChangeRunsItsExit)
{
    Owner owner;
    owner.machine.SetCurrentState(A::Instance());
    EXPECT_EQ(owner.log, Log{});
    EXPECT_EQ(owner.machine.GetPreviousState(), nullptr);

    owner.ChangeState(B::Instance());
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(owner.log, (Log{"A.Exit", "B.Enter"}));
    EXPECT_EQ(owner.machine.GetCurrentState(), B::Instance());
    EXPECT_EQ(owner.machine.GetPreviousState(), A::Instance());

    owner.ChangeState(A::Instance());
    EXPECT_EQ(owner.log, (Log{"A.Exit", "B.Enter", "B.Exit", "A.Enter"}));
    EXPECT_EQ(owner.machine.GetPreviousState(), B::Instance());
}

// There is no shortcut for an unchanged state: Exit and Enter both run, and the previous state
// becomes the same object as the current one.
TEST(StateMachine, ChangingToTheCurrentStateLeavesAndReentersIt)
{
    Owner owner;
    owner.machine.SetCurrentState(B::Instance());
    owner.ChangeState(B::Instance());
    EXPECT_EQ(owner.log, (Log{"B.Exit", "B.Enter"}));
    EXPECT_EQ(owner.machine.GetCurrentState(), B::Instance());
    EXPECT_EQ(owner.machine.GetPreviousState(), B::Instance());
}

TEST(StateMachine, AnEmptyNewStateChangesNothing)
{
    Owner owner;
    owner.machine.SetCurrentState(A::Instance());
    owner.ChangeState(B::Instance());
    // Drops the entries of the setup, so that anything the empty change ran would show.
    owner.log.clear();
    owner.ChangeState(nullptr);
    EXPECT_EQ(owner.log, Log{});
    EXPECT_EQ(owner.machine.GetCurrentState(), B::Instance());
    EXPECT_EQ(owner.machine.GetPreviousState(), A::Instance());
    // B still executes, so the empty change did not leave the machine without a state.
    owner.machine.Update(1.0f);
    EXPECT_EQ(owner.log, Log{"B.Execute(1.0)"});
}

TEST(StateMachine, AMachineWithoutACurrentStateEntersTheNewOneWithoutAnExit)
{
    Owner owner;
    owner.ChangeState(A::Instance());
    EXPECT_EQ(owner.log, Log{"A.Enter"});
    EXPECT_EQ(owner.machine.GetCurrentState(), A::Instance());
    EXPECT_EQ(owner.machine.GetPreviousState(), nullptr);
}

TEST(StateMachine, UpdateRunsTheGlobalStateFirstThenTheCurrentOneAsItIsThen)
{
    struct Case
    {
        const char* name;
        zmvoState<Owner>* global;
        zmvoState<Owner>* current;
        Log expected; // after two updates of 0.5
    };
    // In the SwitchToB row the first update logs the switch, A's exit and B's entry, then executes
    // B. Had the machine read the current state before running the global one, A would execute
    // after its own Exit.
    const Case cases[] = {
        {"no global state: exactly one Execute", nullptr, A::Instance(), {"A.Execute(0.5)", "A.Execute(0.5)"}},
        {"global state on every update, before the current one",
         G::Instance(),
         A::Instance(),
         {"G.Execute(0.5)", "A.Execute(0.5)", "G.Execute(0.5)", "A.Execute(0.5)"}},
        {"the current state is read after the global state changed it",
         SwitchToB::Instance(),
         A::Instance(),
         {"Switch.Execute", "A.Exit", "B.Enter", "B.Execute(0.5)", "Switch.Execute", "B.Execute(0.5)"}},
        {"no current state: only the global one", G::Instance(), nullptr, {"G.Execute(0.5)", "G.Execute(0.5)"}},
        {"no state at all: nothing", nullptr, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.machine.SetGlobalState(c.global);
        owner.machine.SetCurrentState(c.current);
        owner.machine.Update(0.5f);
        owner.machine.Update(0.5f);
        EXPECT_EQ(owner.log, c.expected);
        EXPECT_EQ(owner.machine.GetGlobalState(), c.global);
    }
}

TEST(StateMachine, OwnersShareOneObjectPerStateClassAndKeepTheirOwnState)
{
    // Two null pointers would pass the equality below.
    ASSERT_NE(A::Instance(), nullptr);
    EXPECT_EQ(A::Instance(), A::Instance());
    // A and B are unrelated classes, so their pointers compare only as pointers to the common
    // base.
    EXPECT_NE(static_cast<zmvoState<Owner>*>(A::Instance()), static_cast<zmvoState<Owner>*>(B::Instance()));

    Owner first, second;
    first.machine.SetCurrentState(A::Instance());
    second.machine.SetCurrentState(A::Instance());
    EXPECT_EQ(first.machine.GetCurrentState(), second.machine.GetCurrentState());

    // The shared A object runs its Exit for the first owner only; the second owner's state and log
    // stay as they were.
    first.ChangeState(B::Instance());
    EXPECT_EQ(first.machine.GetCurrentState(), B::Instance());
    EXPECT_EQ(second.machine.GetCurrentState(), A::Instance());
    EXPECT_EQ(second.log, Log{});
    second.machine.Update(2.0f);
    EXPECT_EQ(second.log, Log{"A.Execute(2.0)"});
    EXPECT_EQ(first.log, (Log{"A.Exit", "B.Enter"}));
}
} // namespace
