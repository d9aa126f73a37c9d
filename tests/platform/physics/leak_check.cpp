// Builds, steps and tears down worlds the way the system does, for a leak checker to watch: every body freed before
// the simulator goes, bodies left inside when it goes, and the last frees made from an exit handler.
#include "physics_scene.h"

#include <cstdio>
#include <cstdlib>

using namespace physics_scene;

namespace
{

// Torn down by an exit handler registered before the kit was first used, as the program's icon holder does.
neSimulator* g_exit_simulator = nullptr;
std::vector<neRigidBody*> g_exit_bodies;

void free_at_exit()
{
    for (neRigidBody* body : g_exit_bodies)
    {
        g_exit_simulator->FreeRigidBody(body);
    }
    neSimulator::DestroySimulator(g_exit_simulator);
    g_exit_bodies = std::vector<neRigidBody*>();
    std::puts("physics leak check: simulator destroyed at exit");
}

} // namespace

int main()
{
    std::atexit(free_at_exit);
    {
        // Fixed bodies freed first, then the movable ones, then the simulator.
        neSimulatorSizeInfo sizes;
        neAllocatorDefault allocator;
        neV3 gravity = v3(0.0f, -kGravity, 0.0f);
        neSimulator* sim = neSimulator::CreateSimulator(sizes, &allocator, &gravity);
        std::vector<neAnimatedBody*> fixed;
        std::vector<neRigidBody*> movable;
        for (int i = 0; i < 5; ++i)
        {
            neAnimatedBody* body = sim->CreateAnimatedBody();
            body->AddGeometry()->SetBoxSize(100.0f, i == 3 ? 0.0f : 10.0f, 80.0f);
            body->UpdateBoundingInfo();
            body->SetPos(v3(0.0f, -5.0f - 200.0f * i, 0.0f));
            fixed.push_back(body);
        }
        for (int i = 0; i < 20; ++i)
        {
            neRigidBody* body = sim->CreateRigidBody();
            body->AddGeometry()->SetBoxSize(3.2f, 1.0f, 3.2f);
            body->UpdateBoundingInfo();
            body->AddGeometry()->SetBoxSize(1.0f, 2.0f, 1.0f); // a second geometry makes a compound shape
            body->UpdateBoundingInfo();
            body->SetInertiaTensor(neBoxInertiaTensor(v3(3.2f, 1.0f, 3.2f), kMass));
            body->SetMass(kMass);
            body->SetPos(v3((i % 5) * 4.0f, 10.0f + i, (i / 5) * 4.0f));
            body->SetSleepingParameter(0.5f);
            movable.push_back(body);
        }
        for (int i = 0; i < 60; ++i)
        {
            sim->Advance(0.033f, 1);
        }
        movable[0]->SetVelocity(v3(11.0f, 0.0f, 0.0f));
        sim->Advance(0.033f, 1);
        for (neAnimatedBody* body : fixed)
        {
            sim->FreeAnimatedBody(body);
        }
        for (neRigidBody* body : movable)
        {
            sim->FreeRigidBody(body);
        }
        neSimulator::DestroySimulator(sim);
    }
    {
        // Destroyed with bodies still inside, some never given a shape.
        Scene scene;
        std::vector<neRigidBody*> icons = drop_icons(scene, 30);
        scene.simulator()->CreateRigidBody();
        scene.simulator()->CreateAnimatedBody()->AddGeometry();
        scene.simulator()->FreeRigidBody(icons[3]);
        scene.step(40);
    }
    {
        neSimulatorSizeInfo sizes;
        neV3 gravity = v3(0.0f, -kGravity, 0.0f);
        g_exit_simulator = neSimulator::CreateSimulator(sizes, nullptr, &gravity);
        for (int i = 0; i < 10; ++i)
        {
            neRigidBody* body = g_exit_simulator->CreateRigidBody();
            body->AddGeometry()->SetBoxSize(3.2f, 1.0f, 3.2f);
            body->UpdateBoundingInfo();
            body->SetPos(v3(i * 4.0f, 10.0f, 0.0f));
            g_exit_bodies.push_back(body);
        }
        g_exit_simulator->Advance(0.033f, 1);
    }
    std::puts("physics leak check: worlds built and torn down");
    return 0;
}
