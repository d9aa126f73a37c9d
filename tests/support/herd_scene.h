// A herd of characters as steered vehicles, spread at random over a floor, all in one vehicle list.
#pragma once

#include "steering/zmvoVehicle.h"
#include "steering/zmvoVehicleList.h"

#include <memory>
#include <vector>

namespace zmvo_test
{

struct HerdScene
{
    // `count` vehicles tuned as the characters are tuned, placed and headed at random over a floor of
    // halfWidth x halfDepth around the origin. The layer's rand is seeded with `seed` first, so one seed gives one
    // herd.
    HerdScene(int count, unsigned seed, float halfWidth = 512.0f, float halfDepth = 384.0f);
    HerdScene(const HerdScene&) = delete;
    HerdScene& operator=(const HerdScene&) = delete;

    std::vector<std::unique_ptr<zmvoVehicle>> owned;
    zmvoVehicleList list; // every vehicle of owned, in the same order
    float halfWidth;
    float halfDepth;
};

} // namespace zmvo_test
