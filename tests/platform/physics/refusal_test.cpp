// Pointers the kit did not hand out, or already freed, are refused without a crash and change nothing.
#include "physics_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace physics_scene;

namespace
{

// Calls the kit through stale, foreign, mistyped and null pointers, and with unusable numbers,
// then checks what comes back and that live objects kept their state. A refused setter does
// nothing, while a refused getter returns a neutral value such as zero, identity, false or null.
// The tests therefore give live bodies values that differ from those neutral ones. The last two
// tests run the calls in a child process and match what it writes to stderr.
TEST(PhysicsRefusal, FreedBodyIsRefusedByEveryCall)
{
    Scene scene;
    neRigidBody* freed = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // The geometry handle is taken while the body is alive, so that it goes stale together with
    // the body and its own calls can be checked below.
    neGeometry* geometry = freed->AddGeometry();
    neRigidBody* kept = scene.add_box(v3(10.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    scene.simulator()->FreeRigidBody(freed);

    freed->SetPos(v3(1.0f, 2.0f, 3.0f));
    freed->SetVelocity(v3(1.0f, 2.0f, 3.0f));
    freed->SetMass(2.0f);
    freed->UpdateBoundingInfo();
    EXPECT_EQ(freed->AddGeometry(), nullptr);
    // The body stood at y = 5 and the refused SetPos asked for 2, so a result of 0 shows that
    // neither the old state nor the new value is reachable.
    EXPECT_EQ(freed->GetPos()[1], 0.0f);
    EXPECT_EQ(freed->GetMass(), 0.0f);
    EXPECT_EQ(freed->GetRotationM3()[0][0], 1.0f) << "identity for a refused body";
    EXPECT_FALSE(freed->IsIdle());
    geometry->SetBoxSize(5.0f, 5.0f, 5.0f);
    neV3 size;
    EXPECT_FALSE(geometry->GetBoxSize(size));
    scene.simulator()->FreeRigidBody(freed); // a second free is refused too

    // The other body is untouched and the world goes on.
    scene.step();
    EXPECT_LT(kept->GetPos()[1], 5.0f);
    // An x of exactly 10 also rules out the zero that a refused body would report.
    EXPECT_EQ(kept->GetPos()[0], 10.0f);
}

TEST(PhysicsRefusal, NewBodiesNeverTakeAFreedBodysAddress)
{
    Scene scene;
    std::vector<neRigidBody*> freed;
    // Each body is freed before the next is made, which gives an allocator every chance to hand
    // the same address out again.
    for (int i = 0; i < 50; ++i)
    {
        neRigidBody* body = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(1.0f, 1.0f, 1.0f));
        scene.simulator()->FreeRigidBody(body);
        freed.push_back(body);
    }
    for (int i = 0; i < 50; ++i)
    {
        neRigidBody* body = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(1.0f, 1.0f, 1.0f));
        for (neRigidBody* old : freed)
        {
            // If an address were reused, a stale pointer would pass as live and its calls would
            // act on the new body.
            ASSERT_NE(body, old);
        }
    }
    for (neRigidBody* old : freed)
    {
        // Fifty live bodies now stand at y = 5, so a stale pointer that reached one of them would
        // read 5 instead of 0.
        EXPECT_EQ(old->GetPos()[1], 0.0f);
    }
}

TEST(PhysicsRefusal, BodyOfAnotherSimulatorOrKindIsNotFreed)
{
    Scene mine, theirs;
    neRigidBody* foreign = theirs.add_box(v3(0.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // Four mismatched frees follow: the wrong simulator, the wrong simulator and kind, the right
    // simulator with the wrong kind, and the fixed ground freed as a movable body.
    mine.simulator()->FreeRigidBody(foreign);
    mine.simulator()->FreeAnimatedBody(reinterpret_cast<neAnimatedBody*>(foreign));
    theirs.simulator()->FreeAnimatedBody(reinterpret_cast<neAnimatedBody*>(foreign));
    theirs.simulator()->FreeRigidBody(reinterpret_cast<neRigidBody*>(theirs.ground()));
    theirs.step();
    EXPECT_LT(foreign->GetPos()[1], 5.0f) << "the body still lives in its own simulator";
    // A refused body would read 0 here, so -5 shows that the ground is still registered.
    EXPECT_EQ(theirs.ground()->GetPos()[1], -5.0f) << "the ground still lives";
}

TEST(PhysicsRefusal, ForeignPointersAreRefused)
{
    Scene scene;
    // The address of this int stands in for a body, a fixed body and a simulator in turn. Its
    // value is checked afterwards to show that no call wrote through the pointer.
    int not_a_body = 0;
    auto* body = reinterpret_cast<neRigidBody*>(&not_a_body);
    body->SetPos(v3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetPos()[0], 0.0f);
    EXPECT_EQ(not_a_body, 0);
    scene.simulator()->FreeRigidBody(body);
    auto* fixed = reinterpret_cast<neAnimatedBody*>(&not_a_body);
    fixed->SetPos(v3(1.0f, 2.0f, 3.0f));
    scene.simulator()->FreeAnimatedBody(fixed);
    auto* simulator = reinterpret_cast<neSimulator*>(&not_a_body);
    EXPECT_EQ(simulator->CreateRigidBody(), nullptr);
    simulator->Advance(0.033f, 1);
    neSimulator::DestroySimulator(simulator);
    neSimulator::DestroySimulator(nullptr);
    scene.simulator()->FreeRigidBody(nullptr);
    scene.simulator()->FreeAnimatedBody(nullptr);
    EXPECT_EQ(not_a_body, 0);
}

TEST(PhysicsRefusal, BodiesOfADestroyedSimulatorAreRefused)
{
    neSimulatorSizeInfo sizes;
    neSimulator* sim = neSimulator::CreateSimulator(sizes);
    neRigidBody* body = sim->CreateRigidBody();
    neAnimatedBody* fixed = sim->CreateAnimatedBody();
    neGeometry* geometry = body->AddGeometry();
    // Destroying the simulator ends its bodies and their geometries too, so all four pointers held
    // here are stale from now on.
    neSimulator::DestroySimulator(sim);
    body->SetPos(v3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetPos()[0], 0.0f);
    EXPECT_EQ(fixed->GetPos()[0], 0.0f);
    geometry->SetBoxSize(1.0f, 1.0f, 1.0f);
    sim->Advance(0.033f, 1);
    sim->FreeRigidBody(body);
    // A second destroy must be refused like any other call on a stale simulator, not free it
    // again.
    neSimulator::DestroySimulator(sim);
}

TEST(PhysicsRefusal, NonsenseNumbersAreRefusedAndChangeNothing)
{
    Scene scene;
    neRigidBody* body = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(kIconSize, 1.0f, kIconSize));
    // One bad component refuses the whole vector: had the other two been taken, y would now be 0
    // instead of 5.
    body->SetPos(v3(NAN, 0.0f, 0.0f));
    body->SetVelocity(v3(0.0f, INFINITY, 0.0f));
    // Bullet treats a body of zero mass as static, so accepting this would stop the box from
    // falling in the step below.
    body->SetMass(0.0f);
    body->SetMass(-1.0f);
    body->SetInertiaTensor(v3(-1.0f, 1.0f, 1.0f));
    EXPECT_EQ(body->GetPos()[1], 5.0f);
    EXPECT_EQ(body->GetVelocity()[1], 0.0f);
    EXPECT_EQ(body->GetMass(), kMass);
    scene.step();
    EXPECT_LT(body->GetPos()[1], 5.0f) << "still a dynamic body";
}

// Each refused call tells the developer in one line naming the call; a bad argument on a live object reads as a bad
// pointer does. The lines are counted per process, so each check runs in a process of its own.
TEST(PhysicsRefusal, EachRefusalWritesOneLineNamingTheCall)
{
    // The threadsafe style runs the test program afresh for the child instead of only forking it,
    // so refusals counted in earlier tests do not carry over. NewBodiesNeverTakeAFreedBodysAddress
    // alone makes fifty.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* kLine = ": not a live object of a live simulator\n";
    const std::string pointer = " refused 0x[0-9a-f]+";
    // The pattern is anchored at both ends and lists the calls in the order they are made, so a
    // missing, extra or reordered line fails the match.
    const std::string expected = "^physics: neRigidBody::SetPos" + pointer + kLine +       //
                                 "physics: neRigidBody::SetMass" + pointer + kLine +       //
                                 "physics: neGeometry::SetBoxSize" + pointer + kLine +     //
                                 "physics: neAnimatedBody::GetPos" + pointer + kLine +     //
                                 "physics: neSimulator::SetGravity" + pointer + kLine +    //
                                 "physics: neSimulator::FreeRigidBody" + pointer + kLine + //
                                 "physics: neSimulator::Advance" + pointer + kLine + "$";
    // The child leaves through _Exit, which skips the Scene destructor and exit handlers that
    // might write more. It does not promise to flush streams either, hence the fflush before it.
    EXPECT_EXIT(
        {
            Scene scene;
            neRigidBody* freed = scene.add_box(v3(0.0f, 5.0f, 0.0f), v3(1.0f, 1.0f, 1.0f));
            neRigidBody* live = scene.add_box(v3(5.0f, 5.0f, 0.0f), v3(1.0f, 1.0f, 1.0f));
            neGeometry* geometry = live->AddGeometry();
            scene.simulator()->FreeRigidBody(freed);
            int not_a_body = 0;
            freed->SetPos(v3(1.0f, 2.0f, 3.0f));
            live->SetMass(-1.0f);
            geometry->SetBoxSize(NAN, 1.0f, 1.0f);
            reinterpret_cast<neAnimatedBody*>(&not_a_body)->GetPos();
            scene.simulator()->SetGravity(v3(0.0f, INFINITY, 0.0f));
            scene.simulator()->FreeRigidBody(freed);
            reinterpret_cast<neSimulator*>(&not_a_body)->Advance(kStep, 1);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), expected);
}

TEST(PhysicsRefusal, AfterSixteenRefusalsTheRestAreNotReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Of the 40 refused calls, fifteen give plain lines, the sixteenth adds the closing note, and
    // the pattern then demands the end of the output, so the other 24 must be silent.
    EXPECT_EXIT(
        {
            int not_a_body = 0;
            for (int i = 0; i < 40; ++i)
                reinterpret_cast<neRigidBody*>(&not_a_body)->GetMass();
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "(physics: neRigidBody::GetMass refused 0x[0-9a-f]+: not a live object of a live simulator\n){15}"
        "physics: neRigidBody::GetMass refused 0x[0-9a-f]+: not a live object of a live simulator "
        "\\(further refusals are not reported\\)\n$");
}

} // namespace
