// neRigidBody, neAnimatedBody and neGeometry: every call looks its object up first and refuses unknown pointers.
#include "physics/conversions.h"
#include "physics/registry.h"

#include <algorithm>
#include <new>

using namespace platform::physics;

namespace
{

neV3 zero_vector()
{
    neV3 v;
    return v.SetZero();
}

neM3 identity_matrix()
{
    neM3 m;
    return m.SetIdentity();
}

neGeometry* add_geometry(BodyRecord* record, const char* operation, const void* self)
{
    try
    {
        auto geometry = std::make_unique<GeometryRecord>();
        GeometryRecord* raw = geometry.get();
        geometry->owner = record;
        geometry->size.Set(1.0f, 1.0f, 1.0f);
        record->geometries.reserve(record->geometries.size() + 1);
        record->simulator->geometries.emplace(raw, raw);
        record->geometries.push_back(std::move(geometry));
        return raw;
    }
    catch (const std::bad_alloc&)
    {
        report_refusal(operation, self);
        return nullptr;
    }
}

void update_bounding_info(BodyRecord* record, const char* operation, const void* self)
{
    try
    {
        std::vector<Vec3> sizes;
        sizes.reserve(record->geometries.size());
        for (const auto& geometry : record->geometries)
        {
            sizes.push_back(to_vec3(geometry->size));
        }
        backend::set_boxes(record->body, sizes.data(), sizes.size());
    }
    catch (const std::bad_alloc&)
    {
        report_refusal(operation, self);
    }
}

void set_rotation(BodyRecord* record, const neM3& rotation, const char* operation, const void* self)
{
    Basis basis;
    if (!to_rotation(rotation, basis))
    {
        report_refusal(operation, self);
        return;
    }
    backend::set_basis(record->body, basis);
}

void apply_mass_props(RigidRecord* record)
{
    backend::set_mass_props(record->body, record->mass, to_vec3(record->inertia));
}

} // namespace

// --- neGeometry ---

void neGeometry::SetBoxSize(f32 width, f32 height, f32 depth)
{
    GeometryRecord* geometry = find_geometry(this);
    if (geometry == nullptr || !is_finite(width) || !is_finite(height) || !is_finite(depth))
    {
        report_refusal("neGeometry::SetBoxSize", this);
        return;
    }
    geometry->size.Set(std::max(width, 0.0f), std::max(height, 0.0f), std::max(depth, 0.0f));
}

void neGeometry::SetBoxSize(const neV3& boxSize)
{
    SetBoxSize(boxSize[0], boxSize[1], boxSize[2]);
}

neBool neGeometry::GetBoxSize(neV3& boxSize)
{
    GeometryRecord* geometry = find_geometry(this);
    if (geometry == nullptr)
    {
        report_refusal("neGeometry::GetBoxSize", this);
        return false;
    }
    boxSize = geometry->size;
    return true;
}

// --- neRigidBody ---

neGeometry* neRigidBody::AddGeometry()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::AddGeometry", this);
        return nullptr;
    }
    return add_geometry(record, "neRigidBody::AddGeometry", this);
}

void neRigidBody::UpdateBoundingInfo()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::UpdateBoundingInfo", this);
        return;
    }
    update_bounding_info(record, "neRigidBody::UpdateBoundingInfo", this);
}

void neRigidBody::SetMass(f32 mass)
{
    RigidRecord* record = find_rigid_body(this);
    // A body made massless would turn static in the middle of the world; only positive masses are taken.
    if (record == nullptr || !is_finite(mass) || mass <= 0.0f)
    {
        report_refusal("neRigidBody::SetMass", this);
        return;
    }
    record->mass = mass;
    apply_mass_props(record);
}

f32 neRigidBody::GetMass()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetMass", this);
        return 0.0f;
    }
    return record->mass;
}

void neRigidBody::SetInertiaTensor(const neV3& diagonal)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr || !is_finite(diagonal) || diagonal[0] < 0.0f || diagonal[1] < 0.0f || diagonal[2] < 0.0f)
    {
        report_refusal("neRigidBody::SetInertiaTensor", this);
        return;
    }
    record->inertia.Set(diagonal);
    apply_mass_props(record);
}

void neRigidBody::SetInertiaTensor(const neM3& tensor)
{
    neV3 diagonal;
    SetInertiaTensor(diagonal.Set(tensor[0][0], tensor[1][1], tensor[2][2]));
}

void neRigidBody::SetPos(const neV3& position)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr || !is_finite(position))
    {
        report_refusal("neRigidBody::SetPos", this);
        return;
    }
    backend::set_position(record->body, to_vec3(position));
}

neV3 neRigidBody::GetPos()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetPos", this);
        return zero_vector();
    }
    return to_ne(backend::position(record->body));
}

void neRigidBody::SetRotation(const neM3& rotation)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::SetRotation", this);
        return;
    }
    set_rotation(record, rotation, "neRigidBody::SetRotation", this);
}

neM3 neRigidBody::GetRotationM3()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetRotationM3", this);
        return identity_matrix();
    }
    return to_ne(backend::basis(record->body));
}

void neRigidBody::SetVelocity(const neV3& velocity)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr || !is_finite(velocity))
    {
        report_refusal("neRigidBody::SetVelocity", this);
        return;
    }
    backend::set_linear_velocity(record->body, to_vec3(velocity));
}

neV3 neRigidBody::GetVelocity()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetVelocity", this);
        return zero_vector();
    }
    return to_ne(backend::linear_velocity(record->body));
}

void neRigidBody::SetAngularMomentum(const neV3& momentum)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr || !is_finite(momentum))
    {
        report_refusal("neRigidBody::SetAngularMomentum", this);
        return;
    }
    backend::set_angular_momentum(record->body, to_vec3(momentum));
}

neV3 neRigidBody::GetAngularVelocity()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetAngularVelocity", this);
        return zero_vector();
    }
    return to_ne(backend::angular_velocity(record->body));
}

void neRigidBody::SetSleepingParameter(f32 sleepingParam)
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr || !is_finite(sleepingParam))
    {
        report_refusal("neRigidBody::SetSleepingParameter", this);
        return;
    }
    record->sleeping_parameter = sleepingParam;
    backend::set_sleeping_parameter(record->body, sleepingParam);
}

f32 neRigidBody::GetSleepingParameter()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::GetSleepingParameter", this);
        return 0.0f;
    }
    return record->sleeping_parameter;
}

neBool neRigidBody::IsIdle()
{
    RigidRecord* record = find_rigid_body(this);
    if (record == nullptr)
    {
        report_refusal("neRigidBody::IsIdle", this);
        return false;
    }
    return backend::is_sleeping(record->body);
}

// --- neAnimatedBody ---

neGeometry* neAnimatedBody::AddGeometry()
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr)
    {
        report_refusal("neAnimatedBody::AddGeometry", this);
        return nullptr;
    }
    return add_geometry(record, "neAnimatedBody::AddGeometry", this);
}

void neAnimatedBody::UpdateBoundingInfo()
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr)
    {
        report_refusal("neAnimatedBody::UpdateBoundingInfo", this);
        return;
    }
    update_bounding_info(record, "neAnimatedBody::UpdateBoundingInfo", this);
}

void neAnimatedBody::SetPos(const neV3& position)
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr || !is_finite(position))
    {
        report_refusal("neAnimatedBody::SetPos", this);
        return;
    }
    backend::set_position(record->body, to_vec3(position));
}

neV3 neAnimatedBody::GetPos()
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr)
    {
        report_refusal("neAnimatedBody::GetPos", this);
        return zero_vector();
    }
    return to_ne(backend::position(record->body));
}

void neAnimatedBody::SetRotation(const neM3& rotation)
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr)
    {
        report_refusal("neAnimatedBody::SetRotation", this);
        return;
    }
    set_rotation(record, rotation, "neAnimatedBody::SetRotation", this);
}

neM3 neAnimatedBody::GetRotationM3()
{
    AnimatedRecord* record = find_animated_body(this);
    if (record == nullptr)
    {
        report_refusal("neAnimatedBody::GetRotationM3", this);
        return identity_matrix();
    }
    return to_ne(backend::basis(record->body));
}
