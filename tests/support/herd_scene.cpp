// Herds drawn from the layer's rand, so that a test and a benchmark given one seed steer the same characters.
#include "support/herd_scene.h"

#include "steering/Vec3.h"

#include <windows.h>

namespace zmvo_test
{

HerdScene::HerdScene(int count, unsigned seed, float width, float depth) : halfWidth(width), halfDepth(depth)
{
    srand(seed);
    for (int i = 0; i < count; ++i)
    {
        std::unique_ptr<zmvoVehicle> v(new zmvoVehicle);
        v->SetMass(1.0f);
        v->SetMaxForce(1.0f);
        v->SetMaxSpeed(5.0f);
        v->SetRadius(38.0f);
        const Vec3 p = RandomPointInUnitDiskXZ();
        v->SetPosition(Vec3(p.x * halfWidth, 0.0f, p.z * halfDepth));
        const Vec3 heading = RandomPointInUnitDiskXZ();
        v->OrthonormaliseFromForward(Vec3(heading.x, 0.0f, heading.z + 1e-3f));
        list.Add(v.get());
        owned.push_back(std::move(v));
    }
}

} // namespace zmvo_test
