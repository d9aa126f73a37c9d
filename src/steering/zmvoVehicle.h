// The steered body: a local frame with mass, radius, speed and limits on force and speed, moved one time step at a
// time by a steering force, and the steering behaviours that compute such forces.
#pragma once

#include "steering/zmvoTrailVehicle.h"

#include <cstdint>
#include <vector>

class zmvoPath;

class zmvoVehicle : public zmvoTrailVehicle
{
  public:
    zmvoVehicle();
    ~zmvoVehicle() override;

    // Identity frame, wander scalars 0, mass 1, speed 0, radius 0.5, maximum force 0.1, maximum speed 1.0,
    // smoothed acceleration zero. The approach positions are left as they are.
    void Reset();

    float GetMass() const override;
    float SetMass(float mass) override;
    float GetRadius() const override;
    float SetRadius(float radius) override;
    Vec3 GetVelocity() const override;
    float GetSpeed() const override;
    float SetSpeed(float speed) override;
    Vec3 PredictPosition(float time) const override;
    float GetMaxForce() const override;
    float SetMaxForce(float maxForce) override;
    float GetMaxSpeed() const override;
    float SetMaxSpeed(float maxSpeed) override;

    // Notification points for derived classes; the vehicle itself does nothing in them.
    virtual void OnSpareHook(std::uint32_t value);
    virtual void OnPathFollow(const Vec3& futurePosition, const Vec3& pointOnPath, const Vec3& target, float outside);
    virtual void OnOverlap(const zmvoVehicle& other, float minSeparation);
    virtual void OnCollisionThreat(const zmvoVehicle& threat, float steer, const Vec3& ownPosition,
                                   const Vec3& threatPosition);

    // Points the frame along newVelocity when the vehicle moves; at speed 0 the frame stays. elapsed is unused.
    virtual void AlignToVelocity(const Vec3& newVelocity, float elapsed);
    // Below a fifth of the maximum speed the force is turned into a cone about forward that opens with speed, so a
    // vehicle at rest starts straight ahead. elapsed is unused.
    virtual Vec3 LimitSteeringAtLowSpeed(const Vec3& force, float elapsed);

    // One time step of elapsed seconds under force: low-speed turning limit, maximum force, mass, smoothed
    // acceleration, maximum speed, move, and the frame turned along the new velocity.
    void IntegrateSteering(const Vec3& force, float elapsed);

    // --- Steering behaviours: each returns a force; Vec3Zero means nothing to steer for. ---

    // (target - position) - velocity: the desired velocity is the whole offset; IntegrateSteering clips it.
    Vec3 SeekForce(const Vec3& target) const;
    // Drifts the two wander scalars at 12 x elapsed per step (two random draws) and returns
    // side x wander side + up x wander up.
    Vec3 WanderForce(float elapsed);
    // When the two, going on straight, are nearest; 0 at equal velocities, negative when they move apart.
    float TimeToClosestApproach(const zmvoVehicle& other) const;
    // The distance of the two after time on their straight paths; keeps both predicted positions in this vehicle.
    float ClosestApproachDistance(const zmvoVehicle& other, float time);
    // A sideways push away from the first vehicle of group (this one skipped) that overlaps this one.
    Vec3 AvoidOverlapForce(float minSeparation, const std::vector<zmvoVehicle*>& group);
    // A unit sideways force away from the soonest vehicle of group that will come within two radii within
    // minTimeToCollision; zero when there is none, or when this vehicle is the slower one on a crossing path.
    Vec3 AvoidNeighboursForce(float minTimeToCollision, const std::vector<zmvoVehicle*>& group);
    // Seeks a point predictionTime x speed further along path unless the predicted position is already inside the
    // path's tube and moving the right way.
    Vec3 FollowPathForce(float predictionTime, zmvoPath& path);

  private:
    // TimeToClosestApproach with this vehicle's position and velocity read once by the caller, for the loop over
    // a whole group; the arithmetic is the same.
    static float TimeToClosestApproach(const Vec3& ownPosition, const Vec3& ownVelocity, const zmvoVehicle& other);

  public:
    float m_fWanderSide;             // wander scalar along side, in [-1, 1]
    float m_fWanderUp;               // wander scalar along up, in [-1, 1]
    Vec3 m_vOtherPositionAtApproach; // other vehicle's position kept by the last ClosestApproachDistance
    Vec3 m_vOwnPositionAtApproach;   // this vehicle's position kept by the same call
    float m_fMass;                   // the force is divided by it; expected > 0
    float m_fRadius;                 // body radius for the avoidance behaviours
    float m_fSpeed;                  // length of the velocity, >= 0
    float m_fMaxForce;               // longest steering force that takes effect
    float m_fMaxSpeed;               // highest speed; expected > 0
    Vec3 m_vSmoothedAcceleration;    // the acceleration that actually moves the vehicle, blended per step
};
