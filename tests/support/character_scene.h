// The characters as the scene draws them, for tests, renders and benchmarks: the four prototypes of the model
// cache on a device, and where each kind stands, what hangs on its joints, and how its owner lights it.
#pragma once

#include "models/zmvoModelCache.h"
#include "models/zmvoSkinnedMesh.h"
#include <d3d9.h>
#include <d3dx9.h>

#include <vector>

namespace zmvo_test
{

// The owners' ambient factors: a mesh's ambient four-vector is the device's D3DRS_AMBIENT colour times these.
constexpr float kZibAmbient = 4.2f;
constexpr float kMavoAmbient = 3.4f;
constexpr float kHelmetAmbient = 10.0f;

class CharacterCast
{
  public:
    // The four prototypes made as start-up makes them ("Zib_05.ms3d", "zib-helmet.ms3d", "lantern.ms3d",
    // "Mavo_06.ms3d"), each with its effect, in a cache of the cast's own; the scales that size them for a
    // screen of `screen_height` lines (drawn bounding radius H / 28, H / 9; the helmet H / 22 in Zib units).
    CharacterCast(IDirect3DDevice9* device, float screen_height);
    // Gives the prototypes' device objects back: a test's device goes long before its process ends.
    ~CharacterCast();
    CharacterCast(const CharacterCast&) = delete;
    CharacterCast& operator=(const CharacterCast&) = delete;

    // Every prototype was built with its texture and effect.
    bool ok() const;

    zmvoSkinnedMesh* zib = nullptr;
    zmvoSkinnedMesh* helmet = nullptr;
    zmvoSkinnedMesh* lantern = nullptr;
    zmvoSkinnedMesh* mavo = nullptr;
    float zib_scale = 1, mavo_scale = 1, helmet_scale = 1;
    zmvoModelCache cache;
};

// A character standing at `position` on the floor, scaled, its front (model +z) turned `heading` radians from +z
// towards +x.
D3DXMATRIX standing_world(float scale, const D3DXVECTOR3& position, float heading);

// The world position of `offset` in joint `joint`'s space of a mesh drawn with `world`.
D3DXVECTOR3 on_joint(const zmvoSkinnedMesh& mesh, int joint, const D3DXVECTOR3& offset, const D3DXMATRIX& world);

// A lamp carrier's helmet: Scaling(h) x RotationZ(-pi/2) x RotationX(pi/2) x Translation(34, 0, 0) x joint 6 x the
// carrier's world.
D3DXMATRIX helmet_world(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world, float helmet_scale);
// Where a lamp carrier's lamp light is (40, 40, 0 of joint 6) and the helmet's own light (45, 45, 0).
D3DXVECTOR3 lamp_light(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world);
D3DXVECTOR3 helmet_light(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world);

// Mavo's lantern, upright, 36 world units below joint 20 and of its own size: RotationX(-pi/2) x
// Scaling(70, 60, 70) x Translation(hand.x, hand.y - 36, hand.z).
D3DXMATRIX lantern_world(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world);
// Mavo's own two lights: (11, 21, 0) of joint 6 and (3, 3, 0) of joint 20, the lantern's light.
D3DXVECTOR3 mavo_head_light(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world);
D3DXVECTOR3 mavo_lantern_light(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world);

// Draws `mesh` as its owner does: `world` on the device, the mesh's ambient from D3DRS_AMBIENT times
// `ambient_factor`, the world positions of `lights` moved into eye space by the device's view, then Render.
HRESULT draw_character(IDirect3DDevice9* device, zmvoSkinnedMesh& mesh, const D3DXMATRIX& world, float ambient_factor,
                       const std::vector<D3DXVECTOR3>& lights);

} // namespace zmvo_test
