// A position with three orthonormal axes: the pose of everything that steers.
#pragma once

#include "steering/Vec3.h"

// Local axes in world coordinates:
//
//     side     = local +x      up = local +y      forward = local +z (direction of travel)
//     position = local origin
//
// The operations keep side = forward x up and up = side x forward (the setters do not enforce it). The identity
// frame has side (-1, 0, 0), up (0, 1, 0), forward (0, 0, 1), so its side points towards world -x.
//
// Composite operations go through the virtual slots of the ones they are built from, so that a derived class that
// overrides a building block changes them too. No virtual destructor: frames are never deleted through this type.
class zmvoLocalFrame
{
  public:
    zmvoLocalFrame();

    virtual Vec3 GetSide() const;
    virtual Vec3 SetSide(Vec3 s);
    virtual Vec3 GetUp() const;
    virtual Vec3 SetUp(Vec3 u);
    virtual Vec3 GetForward() const;
    virtual Vec3 SetForward(Vec3 f);
    virtual Vec3 GetPosition() const;
    virtual Vec3 SetPosition(Vec3 p);

    virtual bool IsRightHanded() const;
    virtual void ResetFrame();

    virtual Vec3 WorldToLocalDirection(const Vec3& v) const;
    virtual Vec3 WorldToLocalPoint(const Vec3& p) const;
    virtual Vec3 LocalToWorldPoint(const Vec3& p) const;
    virtual Vec3 LocalToWorldDirection(const Vec3& v) const;

    // side := forward x up, normalised; a forward parallel to up leaves side zero.
    virtual void DeriveSideFromForwardAndUp();
    // unitForward must be of unit length; it is stored as given. The old up decides the roll.
    virtual void OrthonormaliseFromUnitForward(const Vec3& unitForward);
    virtual void OrthonormaliseFromForwardAndUp(const Vec3& forward, const Vec3& up);
    virtual void OrthonormaliseFromForward(const Vec3& forward);

    // A quarter turn about local y: (-v.z, v.y, v.x).
    virtual Vec3 LocalForwardToSide(const Vec3& v) const;
    // The same quarter turn about this frame's own up axis; forward comes out as -side.
    virtual Vec3 WorldForwardToSide(const Vec3& v) const;

  protected:
    Vec3 m_vSide;
    Vec3 m_vUp;
    Vec3 m_vForward;
    Vec3 m_vPosition;
};
