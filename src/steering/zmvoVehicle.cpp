#include "steering/zmvoVehicle.h"

#include "steering/zmvoPath.h"

#include <cmath>

zmvoVehicle::zmvoVehicle()
    : m_fWanderSide(0.0f), m_fWanderUp(0.0f), m_vOtherPositionAtApproach(0.0f, 0.0f, 0.0f),
      m_vOwnPositionAtApproach(0.0f, 0.0f, 0.0f), m_fMass(0.0f), m_fRadius(0.0f), m_fSpeed(0.0f), m_fMaxForce(0.0f),
      m_fMaxSpeed(0.0f), m_vSmoothedAcceleration(0.0f, 0.0f, 0.0f)
{
    Reset();
}

zmvoVehicle::~zmvoVehicle() = default;

void zmvoVehicle::Reset()
{
    ResetFrame();
    m_fWanderSide = 0.0f;
    m_fWanderUp = 0.0f;
    SetMass(1.0f);
    SetSpeed(0.0f);
    SetRadius(0.5f);
    SetMaxForce(0.1f);
    SetMaxSpeed(1.0f);
    m_vSmoothedAcceleration = Vec3(0.0f, 0.0f, 0.0f);
}

float zmvoVehicle::GetMass() const
{
    return m_fMass;
}

float zmvoVehicle::SetMass(float mass)
{
    return m_fMass = mass;
}

float zmvoVehicle::GetRadius() const
{
    return m_fRadius;
}

float zmvoVehicle::SetRadius(float radius)
{
    return m_fRadius = radius;
}

Vec3 zmvoVehicle::GetVelocity() const
{
    return GetForward() * GetSpeed();
}

float zmvoVehicle::GetSpeed() const
{
    return m_fSpeed;
}

float zmvoVehicle::SetSpeed(float speed)
{
    return m_fSpeed = speed;
}

Vec3 zmvoVehicle::PredictPosition(float time) const
{
    return GetPosition() + GetVelocity() * time;
}

float zmvoVehicle::GetMaxForce() const
{
    return m_fMaxForce;
}

float zmvoVehicle::SetMaxForce(float maxForce)
{
    return m_fMaxForce = maxForce;
}

float zmvoVehicle::GetMaxSpeed() const
{
    return m_fMaxSpeed;
}

float zmvoVehicle::SetMaxSpeed(float maxSpeed)
{
    return m_fMaxSpeed = maxSpeed;
}

void zmvoVehicle::OnSpareHook(std::uint32_t) {}

void zmvoVehicle::OnPathFollow(const Vec3&, const Vec3&, const Vec3&, float) {}

void zmvoVehicle::OnOverlap(const zmvoVehicle&, float) {}

void zmvoVehicle::OnCollisionThreat(const zmvoVehicle&, float, const Vec3&, const Vec3&) {}

void zmvoVehicle::AlignToVelocity(const Vec3& newVelocity, float)
{
    const float speed = GetSpeed();
    if (speed > 0.0f)
        OrthonormaliseFromUnitForward(Vec3(newVelocity.x / speed, newVelocity.y / speed, newVelocity.z / speed));
}

Vec3 zmvoVehicle::LimitSteeringAtLowSpeed(const Vec3& force, float)
{
    const float limit = 0.2f * GetMaxSpeed();
    const float speed = GetSpeed();
    if (speed > limit)
        return force;
    if (force == Vec3Zero)
        return force;
    // A vehicle without a positive maximum speed cannot move at all; there is no cone to open, and speed / limit
    // would be 0 / 0.
    if (!(limit > 0.0f))
        return force;

    // The cone stays nearly shut until close to the limit: half-angle 0.1 degrees at half of it, 90 degrees at
    // about 96.6 %, and the whole sphere (cosine -1) at the limit.
    const double power = std::pow(static_cast<double>(speed / limit), 20.0);
    const float cosineLimit = static_cast<float>(1.0 - 2.0 * power);
    return ClampToCone(true, force, cosineLimit, GetForward());
}

void zmvoVehicle::IntegrateSteering(const Vec3& force, float elapsed)
{
    const Vec3 adjusted = LimitSteeringAtLowSpeed(force, elapsed);
    const Vec3 clipped = adjusted.TruncateLength(GetMaxForce());

    // A mass of zero would make the acceleration infinite and the whole vehicle NaN from then on; such a body is
    // moved as if it weighed 1.
    const float mass = GetMass();
    const Vec3 newAcceleration = mass != 0.0f ? Vec3(clipped.x / mass, clipped.y / mass, clipped.z / mass) : clipped;

    Vec3 velocity = GetVelocity();

    // The acceleration that moves the vehicle follows the wanted one with a lag, which keeps the motion free of
    // jitter when the wanted force flips from frame to frame.
    if (elapsed > 0.0f)
    {
        const float rate = ClampFloat(9.0f * elapsed, 0.15f, 0.4f);
        m_vSmoothedAcceleration = LerpVec3(rate, m_vSmoothedAcceleration, newAcceleration);
    }

    velocity = velocity + m_vSmoothedAcceleration * elapsed;
    velocity = velocity.TruncateLength(GetMaxSpeed());
    SetSpeed(velocity.Length());
    SetPosition(GetPosition() + velocity * elapsed);
    AlignToVelocity(velocity, elapsed);
}

Vec3 zmvoVehicle::SeekForce(const Vec3& target) const
{
    return (target - GetPosition()) - GetVelocity();
}

Vec3 zmvoVehicle::WanderForce(float elapsed)
{
    const float step = 12.0f * elapsed;
    m_fWanderSide = RandomDrift(m_fWanderSide, step, -1.0f, 1.0f);
    m_fWanderUp = RandomDrift(m_fWanderUp, step, -1.0f, 1.0f);
    return GetSide() * m_fWanderSide + GetUp() * m_fWanderUp;
}

float zmvoVehicle::TimeToClosestApproach(const zmvoVehicle& other) const
{
    return TimeToClosestApproach(GetPosition(), GetVelocity(), other);
}

float zmvoVehicle::TimeToClosestApproach(const Vec3& ownPosition, const Vec3& ownVelocity, const zmvoVehicle& other)
{
    const Vec3 relativeVelocity = other.GetVelocity() - ownVelocity;
    const float relativeSpeed = relativeVelocity.Length();
    if (relativeSpeed == 0.0f)
        return 0.0f;

    const Vec3 unitRelative(relativeVelocity.x / relativeSpeed, relativeVelocity.y / relativeSpeed,
                            relativeVelocity.z / relativeSpeed);
    const Vec3 relativePosition = ownPosition - other.GetPosition();
    return unitRelative.Dot(relativePosition) / relativeSpeed;
}

float zmvoVehicle::ClosestApproachDistance(const zmvoVehicle& other, float time)
{
    const Vec3 ownFuture = GetPosition() + GetForward() * GetSpeed() * time;
    const Vec3 otherFuture = other.GetPosition() + other.GetForward() * other.GetSpeed() * time;
    m_vOwnPositionAtApproach = ownFuture;
    m_vOtherPositionAtApproach = otherFuture;
    return (ownFuture - otherFuture).Length();
}

Vec3 zmvoVehicle::AvoidOverlapForce(float minSeparation, const std::vector<zmvoVehicle*>& group)
{
    const Vec3 position = GetPosition();
    const float radius = GetRadius();
    for (zmvoVehicle* other : group)
    {
        // The list takes any pointer it is given; an empty entry is nothing to keep clear of.
        if (other == this || other == nullptr)
            continue;
        const float threshold = other->GetRadius() + radius + minSeparation;
        if ((other->GetPosition() - position).Length() < threshold)
        {
            OnOverlap(*other, minSeparation);
            return (GetPosition() - other->GetPosition()).PerpendicularComponent(GetForward());
        }
    }
    return Vec3Zero;
}

namespace
{
// -1 steers towards -side, +1 towards +side: away from whatever lies on the side the offset points to.
float SteerAwayFrom(const Vec3& offset, const Vec3& side)
{
    return offset.Dot(side) > 0.0f ? -1.0f : 1.0f;
}
} // namespace

Vec3 zmvoVehicle::AvoidNeighboursForce(float minTimeToCollision, const std::vector<zmvoVehicle*>& group)
{
    float steer = 0.0f;
    const zmvoVehicle* threat = nullptr;
    float soonest = minTimeToCollision;
    Vec3 threatPosition(0.0f, 0.0f, 0.0f);
    Vec3 ownPosition(0.0f, 0.0f, 0.0f);

    const float danger = 2.0f * GetRadius();
    const Vec3 position = GetPosition();
    const Vec3 velocity = GetVelocity();
    for (zmvoVehicle* other : group)
    {
        if (other == this || other == nullptr)
            continue;
        const float time = TimeToClosestApproach(position, velocity, *other);
        // The distance is only worked out once both time tests pass; it records the predicted positions.
        if (time >= 0.0f && time < soonest && ClosestApproachDistance(*other, time) < danger)
        {
            soonest = time;
            threat = other;
            threatPosition = m_vOtherPositionAtApproach;
            ownPosition = m_vOwnPositionAtApproach;
        }
    }

    if (threat != nullptr)
    {
        const float parallelness = GetForward().Dot(threat->GetForward());
        if (parallelness < -0.707f)
        {
            // Head on: dodge away from where the other will be.
            steer = SteerAwayFrom(threatPosition - GetPosition(), GetSide());
        }
        else if (parallelness > 0.707f)
        {
            // Same way: dodge away from where the other is now.
            steer = SteerAwayFrom(threat->GetPosition() - GetPosition(), GetSide());
        }
        else if (GetSpeed() >= threat->GetSpeed())
        {
            // Crossing: the faster one turns away from the other's motion; the slower keeps its course.
            steer = SteerAwayFrom(threat->GetVelocity(), GetSide());
        }
        OnCollisionThreat(*threat, steer, ownPosition, threatPosition);
    }

    return GetSide() * steer;
}

Vec3 zmvoVehicle::FollowPathForce(float predictionTime, zmvoPath& path)
{
    const float distanceAhead = predictionTime * GetSpeed();
    const Vec3 futurePosition = PredictPosition(predictionTime);
    const float nowDistance = path.DistanceAlongPath(GetPosition());
    const float futureDistance = path.DistanceAlongPath(futurePosition);
    const bool rightWay = distanceAhead > 0.0f ? nowDistance < futureDistance : nowDistance > futureDistance;

    Vec3 tangent(0.0f, 0.0f, 0.0f);
    float outside = 0.0f;
    const Vec3 pointOnPath = path.NearestPointOnPath(futurePosition, tangent, outside);
    if (outside < 0.0f && rightWay)
        return Vec3Zero;

    const Vec3 target = path.PointAtDistance(nowDistance + distanceAhead);
    OnPathFollow(futurePosition, pointOnPath, target, outside);
    return SeekForce(target);
}
