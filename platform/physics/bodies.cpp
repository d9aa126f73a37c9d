// neRigidBody, neAnimatedBody and neGeometry: every call looks its object up first and refuses unknown pointers.
#include "physics/conversions.h"
#include "physics/registry.h"

#include <algorithm>
#include <new>

using namespace platform::physics;

namespace
{

// Implements the physics objects' methods: each looks its record up from the object's own address,
// then reads or changes the record or calls the backend. The look-up also takes a flag for
// argument validity, and a null answer means refused: setters do nothing and getters return zero,
// false or the identity. Rigid and animated bodies share the helpers in the unnamed namespace. Box
// sizes only collect in the geometry records until UpdateBoundingInfo passes them to the backend,
// so the order is add, size, update; positions, rotations, masses and velocities go through at
// once.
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

// What both kinds of body answer alike, on the record their look-up gave: null when the call was refused, and then
// these do nothing and answer what a refused call answers.

neGeometry* add_geometry(BodyRecord* record, const char* operation, const void* self)
{
    if (record == nullptr)
    {
        return nullptr;
    }
    try
    {
        auto geometry = std::make_unique<GeometryRecord>();
        GeometryRecord* raw = geometry.get();
        geometry->owner = record;
        // The same box the backend gives a new body, so a geometry that is never sized changes
        // nothing by itself.
        geometry->size.Set(1.0f, 1.0f, 1.0f);
        // Room is made first so that the push_back below cannot throw. If emplace fails, the
        // unique_ptr still owns the record and frees it, and the simulator's table never keeps an
        // entry for a freed geometry.
        record->geometries.reserve(record->geometries.size() + 1);
        record->simulator->geometries.emplace(raw, raw);
        // Ownership passes to the body's record here. The geometry itself does not move in memory,
        // so raw stays valid as its look-up key.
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
    if (record == nullptr)
    {
        return;
    }
    try
    {
        std::vector<Vec3> sizes;
        sizes.reserve(record->geometries.size());
        for (const auto& geometry : record->geometries)
        {
            sizes.push_back(to_vec3(geometry->size));
        }
        // All boxes are replaced at once, and this also puts the body into the world. Without
        // geometries the count is 0 and the backend keeps a 1 x 1 x 1 box.
        backend::set_boxes(record->body, sizes.data(), sizes.size());
    }
    catch (const std::bad_alloc&)
    {
        report_refusal(operation, self);
    }
}

void set_position(BodyRecord* record, const neV3& position)
{
    if (record != nullptr)
    {
        backend::set_position(record->body, to_vec3(position));
    }
}

neV3 position_of(const BodyRecord* record)
{
    return record != nullptr ? to_ne(backend::position(record->body)) : zero_vector();
}

void set_rotation(BodyRecord* record, const neM3& rotation, const char* operation, const void* self)
{
    if (record == nullptr)
    {
        return;
    }
    Basis basis;
    // The backend demands orthonormal columns with determinant +1, so a matrix that cannot be
    // turned into such a basis is refused here, and the body keeps its orientation.
    if (!to_rotation(rotation, basis))
    {
        report_refusal(operation, self);
        return;
    }
    backend::set_basis(record->body, basis);
}

neM3 rotation_of(const BodyRecord* record)
{
    return record != nullptr ? to_ne(backend::basis(record->body)) : identity_matrix();
}

// The backend takes mass and inertia together, so the record supplies whichever of the two the
// caller did not change. record must not be null.
void apply_mass_props(RigidRecord* record)
{
    backend::set_mass_props(record->body, record->mass, to_vec3(record->inertia));
}

} // namespace

// --- neGeometry ---

void neGeometry::SetBoxSize(f32 width, f32 height, f32 depth)
{
    // Tested before the clamp below because std::max(NaN, 0.0f) returns NaN.
    const bool finite = is_finite(width) && is_finite(height) && is_finite(depth);
    if (GeometryRecord* geometry = geometry_or_refuse(this, "neGeometry::SetBoxSize", finite))
    {
        // Negative sizes become 0, the least the backend accepts: (-2, 1, 3) is stored as (0, 1,
        // 3).
        geometry->size.Set(std::max(width, 0.0f), std::max(height, 0.0f), std::max(depth, 0.0f));
    }
}

void neGeometry::SetBoxSize(const neV3& boxSize)
{
    SetBoxSize(boxSize[0], boxSize[1], boxSize[2]);
}

neBool neGeometry::GetBoxSize(neV3& boxSize)
{
    GeometryRecord* geometry = geometry_or_refuse(this, "neGeometry::GetBoxSize");
    if (geometry == nullptr)
    {
        return false;
    }
    // This is the stored size after clamping, which the backend may not have yet. On refusal
    // boxSize is left untouched.
    boxSize = geometry->size;
    return true;
}

// --- neRigidBody and neAnimatedBody alike ---

neGeometry* neRigidBody::AddGeometry()
{
    return add_geometry(rigid_or_refuse(this, "neRigidBody::AddGeometry"), "neRigidBody::AddGeometry", this);
}

neGeometry* neAnimatedBody::AddGeometry()
{
    return add_geometry(animated_or_refuse(this, "neAnimatedBody::AddGeometry"), "neAnimatedBody::AddGeometry", this);
}

void neRigidBody::UpdateBoundingInfo()
{
    update_bounding_info(rigid_or_refuse(this, "neRigidBody::UpdateBoundingInfo"), "neRigidBody::UpdateBoundingInfo",
                         this);
}

void neAnimatedBody::UpdateBoundingInfo()
{
    update_bounding_info(animated_or_refuse(this, "neAnimatedBody::UpdateBoundingInfo"),
                         "neAnimatedBody::UpdateBoundingInfo", this);
}

void neRigidBody::SetPos(const neV3& position)
{
    // The finiteness test travels with the look-up, so an unknown body and a bad position are
    // refused in the same place.
    set_position(rigid_or_refuse(this, "neRigidBody::SetPos", is_finite(position)), position);
}

void neAnimatedBody::SetPos(const neV3& position)
{
    set_position(animated_or_refuse(this, "neAnimatedBody::SetPos", is_finite(position)), position);
}

neV3 neRigidBody::GetPos()
{
    return position_of(rigid_or_refuse(this, "neRigidBody::GetPos"));
}

neV3 neAnimatedBody::GetPos()
{
    return position_of(animated_or_refuse(this, "neAnimatedBody::GetPos"));
}

void neRigidBody::SetRotation(const neM3& rotation)
{
    // No validity flag here: set_rotation checks the matrix itself and reports under the same
    // name.
    set_rotation(rigid_or_refuse(this, "neRigidBody::SetRotation"), rotation, "neRigidBody::SetRotation", this);
}

void neAnimatedBody::SetRotation(const neM3& rotation)
{
    set_rotation(animated_or_refuse(this, "neAnimatedBody::SetRotation"), rotation, "neAnimatedBody::SetRotation",
                 this);
}

neM3 neRigidBody::GetRotationM3()
{
    return rotation_of(rigid_or_refuse(this, "neRigidBody::GetRotationM3"));
}

neM3 neAnimatedBody::GetRotationM3()
{
    return rotation_of(animated_or_refuse(this, "neAnimatedBody::GetRotationM3"));
}

// --- neRigidBody alone ---

void neRigidBody::SetMass(f32 mass)
{
    // A body made massless would turn static in the middle of the world; only positive masses are taken.
    if (RigidRecord* record = rigid_or_refuse(this, "neRigidBody::SetMass", is_finite(mass) && mass > 0.0f))
    {
        // Stored first, because apply_mass_props reads the new value from the record.
        record->mass = mass;
        apply_mass_props(record);
    }
}

f32 neRigidBody::GetMass()
{
    RigidRecord* record = rigid_or_refuse(this, "neRigidBody::GetMass");
    // 0 can only stand for refusal as far as SetMass goes, since it accepts nothing but positive
    // values.
    return record != nullptr ? record->mass : 0.0f;
}

void neRigidBody::SetInertiaTensor(const neV3& diagonal)
{
    // Zero is allowed and means no turning about that axis; a negative component refuses the whole
    // vector.
    const bool valid = is_finite(diagonal) && diagonal[0] >= 0.0f && diagonal[1] >= 0.0f && diagonal[2] >= 0.0f;
    if (RigidRecord* record = rigid_or_refuse(this, "neRigidBody::SetInertiaTensor", valid))
    {
        record->inertia.Set(diagonal);
        apply_mass_props(record);
    }
}

void neRigidBody::SetInertiaTensor(const neM3& tensor)
{
    neV3 diagonal;
    // Only the diagonal is used and the other six elements are ignored, so the tensor should be
    // given in the body's principal axes.
    SetInertiaTensor(diagonal.Set(tensor[0][0], tensor[1][1], tensor[2][2]));
}

void neRigidBody::SetVelocity(const neV3& velocity)
{
    if (RigidRecord* record = rigid_or_refuse(this, "neRigidBody::SetVelocity", is_finite(velocity)))
    {
        backend::set_linear_velocity(record->body, to_vec3(velocity));
    }
}

void neRigidBody::SetAngularMomentum(const neV3& momentum)
{
    if (RigidRecord* record = rigid_or_refuse(this, "neRigidBody::SetAngularMomentum", is_finite(momentum)))
    {
        // Momentum goes in, while GetAngularVelocity answers velocity; the two differ by the
        // inertia.
        backend::set_angular_momentum(record->body, to_vec3(momentum));
    }
}

neV3 neRigidBody::GetVelocity()
{
    RigidRecord* record = rigid_or_refuse(this, "neRigidBody::GetVelocity");
    return record != nullptr ? to_ne(backend::linear_velocity(record->body)) : zero_vector();
}

neV3 neRigidBody::GetAngularVelocity()
{
    RigidRecord* record = rigid_or_refuse(this, "neRigidBody::GetAngularVelocity");
    return record != nullptr ? to_ne(backend::angular_velocity(record->body)) : zero_vector();
}

void neRigidBody::SetSleepingParameter(f32 sleepingParam)
{
    if (RigidRecord* record = rigid_or_refuse(this, "neRigidBody::SetSleepingParameter", is_finite(sleepingParam)))
    {
        // Kept here because the backend offers no way to read it back. With 0.5 the body sleeps
        // after 2 s below 0.3 units/s and 0.5 rad/s.
        record->sleeping_parameter = sleepingParam;
        backend::set_sleeping_parameter(record->body, sleepingParam);
    }
}

f32 neRigidBody::GetSleepingParameter()
{
    RigidRecord* record = rigid_or_refuse(this, "neRigidBody::GetSleepingParameter");
    return record != nullptr ? record->sleeping_parameter : 0.0f;
}

neBool neRigidBody::IsIdle()
{
    RigidRecord* record = rigid_or_refuse(this, "neRigidBody::IsIdle");
    // A refused call answers false, so an unknown body counts as not idle, and the backend is not
    // asked.
    return record != nullptr && backend::is_sleeping(record->body);
}
