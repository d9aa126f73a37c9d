// The motion queries every steered body answers, on top of its local frame.
#pragma once

#include "steering/zmvoLocalFrame.h"

// No fields; the frame part starts as the identity frame. No virtual destructor at this layer: that comes with
// zmvoTrailVehicle, the first layer through which vehicles are deleted.
class zmvoVehicleInterface : public zmvoLocalFrame
{
  public:
    virtual float GetMass() const = 0;
    virtual float SetMass(float mass) = 0;
    virtual float GetRadius() const = 0;
    virtual float SetRadius(float radius) = 0;
    // Always forward x speed: a vehicle moves where it faces.
    virtual Vec3 GetVelocity() const = 0;
    virtual float GetSpeed() const = 0;
    virtual float SetSpeed(float speed) = 0;
    // Straight-line extrapolation of the position after time.
    virtual Vec3 PredictPosition(float time) const = 0;
    virtual float GetMaxForce() const = 0;
    virtual float SetMaxForce(float maxForce) = 0;
    virtual float GetMaxSpeed() const = 0;
    virtual float SetMaxSpeed(float maxSpeed) = 0;
};
