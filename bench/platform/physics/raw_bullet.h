// The physics kit's icon scene built straight on Bullet, tuned as the kit tunes its world and bodies: the floor the
// kit's own cost is measured against.
#pragma once

#include <memory>
#include <vector>

class btRigidBody;

namespace raw_bullet
{

class Scene
{
  public:
    // A world under gravity (0, -9.8, 0) with a fixed ground box of width x 10 x depth centred at (0, -5, 0), and
    // `count` icon boxes laid out as physics_scene::drop_icons lays them.
    Scene(float ground_width, float ground_depth, int count, float height = 10.0f);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One step of 0.033 s, as the kit's Advance takes it.
    void step();
    // Every box back at its start, level and still, awake.
    void restart();
    int sleeping() const;

  private:
    struct World;
    std::unique_ptr<World> world_;
};

} // namespace raw_bullet
