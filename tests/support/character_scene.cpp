// The characters placed, attached and lit as their owners do it.
#include "support/character_scene.h"

#include "models/zmvoMS3DModel.h"

#include <cmath>

namespace zmvo_test
{
namespace
{

const float kPi = 3.14159265358979f;

// Each name is the cache key for adding a model, finding its mesh and deleting it, so the names
// here must match the literals in the constructor.
const struct
{
    const char* name;
    int resource;
} kCastModels[] = {{"Zib_05.ms3d", 121}, {"zib-helmet.ms3d", 143}, {"lantern.ms3d", 159}, {"Mavo_06.ms3d", 128}};

float radius_of(zmvoSkinnedMesh& mesh)
{
    D3DXVECTOR3 centre;
    float radius = 0;
    mesh.ComputeBoundingSphere(&centre, &radius);
    // A zero radius becomes 1, which keeps the divisions by it in the constructor finite.
    return radius > 0 ? radius : 1.0f;
}

} // namespace

CharacterCast::CharacterCast(IDirect3DDevice9* device, float screen_height)
{
    for (const auto& m : kCastModels)
        cache.AddModel(device, m.name, m.resource);
    zib = cache.FindMesh("Zib_05.ms3d");
    helmet = cache.FindMesh("zib-helmet.ms3d");
    lantern = cache.FindMesh("lantern.ms3d");
    mavo = cache.FindMesh("Mavo_06.ms3d");
    // The scales divide by radii read through the mesh pointers, so they are worked out only once
    // ok() has found all four; otherwise they stay 1.
    if (ok())
    {
        // With 1120 lines and a radius of 2 the scale is 1120 / 56 = 20, so the drawn radius is
        // 40, which is 1120 / 28.
        zib_scale = screen_height / (28.0f * radius_of(*zib));
        mavo_scale = screen_height / (9.0f * radius_of(*mavo));
        helmet_scale = screen_height / (22.0f * radius_of(*helmet));
    }
}

CharacterCast::~CharacterCast()
{
    // Looking the meshes up by name frees those that were made even when ok() is false. The cache
    // is a member, so it still exists while this body runs.
    for (const auto& m : kCastModels)
        if (zmvoSkinnedMesh* mesh = cache.FindMesh(m.name))
        {
            mesh->ReleaseDeviceObjects();
            delete mesh;
        }
    for (const auto& m : kCastModels)
        delete cache.FindModel(m.name);
}

bool CharacterCast::ok() const
{
    // The size test comes before the look at material 1, which must carry the texture.
    for (const zmvoSkinnedMesh* mesh : {zib, helmet, lantern, mavo})
        if (!mesh || !mesh->m_pEffect || mesh->m_vMaterials.size() < 2 || !mesh->m_vMaterials[1].texture)
            return false;
    return true;
}

D3DXMATRIX standing_world(float scale, const D3DXVECTOR3& position, float heading)
{
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixRotationY(&r, heading);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // Row vectors meet the leftmost matrix first: scaled and turned about the model's own origin,
    // then moved, so neither affects the position.
    return s * r * t;
}

D3DXVECTOR3 on_joint(const zmvoSkinnedMesh& mesh, int joint, const D3DXVECTOR3& offset, const D3DXMATRIX& world)
{
    const D3DXMATRIX* current = nullptr;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // For a joint the mesh can't give, the offset counts as model space.
    if (!mesh.GetJointTransform(joint, &current))
        current = &identity;
    const D3DXMATRIX both = *current * world;
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &offset, &both);
    return out;
}

D3DXMATRIX helmet_world(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world, float helmet_scale)
{
    D3DXMATRIX s, rz, rx, t;
    D3DXMatrixScaling(&s, helmet_scale, helmet_scale, helmet_scale);
    D3DXMatrixRotationZ(&rz, -kPi / 2);
    D3DXMatrixRotationX(&rx, kPi / 2);
    D3DXMatrixTranslation(&t, 34, 0, 0);
    const D3DXMATRIX* head = nullptr;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (!carrier.GetJointTransform(6, &head))
        head = &identity;
    // The 34 comes after the helmet's scaling, so helmet_scale leaves it alone, while the joint
    // and carrier_world still act on it. The two turns take the helmet's +y to the joint's +x and
    // its +z to the joint's -y.
    return s * rz * rx * t * *head * carrier_world;
}

D3DXVECTOR3 lamp_light(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world)
{
    return on_joint(carrier, 6, D3DXVECTOR3(40, 40, 0), carrier_world);
}

D3DXVECTOR3 helmet_light(const zmvoSkinnedMesh& carrier, const D3DXMATRIX& carrier_world)
{
    return on_joint(carrier, 6, D3DXVECTOR3(45, 45, 0), carrier_world);
}

D3DXMATRIX lantern_world(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world)
{
    // Only the joint's position is used, so the lantern stays upright however the hand turns.
    const D3DXVECTOR3 hand = on_joint(mavo, 20, D3DXVECTOR3(0, 0, 0), mavo_world);
    D3DXMATRIX r, s, t;
    D3DXMatrixRotationX(&r, -kPi / 2);
    D3DXMatrixScaling(&s, 70, 60, 70);
    D3DXMatrixTranslation(&t, hand.x, hand.y - 36, hand.z);
    // The turn takes model +z to +y before the scaling, so the 60 stretches the lantern's height.
    return r * s * t;
}

D3DXVECTOR3 mavo_head_light(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world)
{
    return on_joint(mavo, 6, D3DXVECTOR3(11, 21, 0), mavo_world);
}

D3DXVECTOR3 mavo_lantern_light(const zmvoSkinnedMesh& mavo, const D3DXMATRIX& mavo_world)
{
    return on_joint(mavo, 20, D3DXVECTOR3(3, 3, 0), mavo_world);
}

HRESULT draw_character(IDirect3DDevice9* device, zmvoSkinnedMesh& mesh, const D3DXMATRIX& world, float ambient_factor,
                       const std::vector<D3DXVECTOR3>& lights)
{
    device->SetTransform(D3DTS_WORLD, &world);
    DWORD ambient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    const D3DXCOLOR colour(ambient);
    // Opaque white with a factor of 4.2 gives 4.2 in all four components, alpha included.
    mesh.m_vAmbient = D3DXVECTOR4(colour.r, colour.g, colour.b, colour.a) * ambient_factor;
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    std::vector<D3DXVECTOR4> eye(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        D3DXVec3Transform(&eye[i], &lights[i], &view);
    // The eye-space array is local, so the pointer holds only during this call.
    return mesh.Render(eye.empty() ? nullptr : eye.data(), static_cast<int>(eye.size()));
}

} // namespace zmvo_test
