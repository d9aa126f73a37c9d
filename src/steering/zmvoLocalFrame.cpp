/*
 * Converts points and directions between world space and a frame of three axes and an origin, and
 * rebuilds the axes around a new forward. Dot products lead into the frame and a weighted sum of
 * the axes leads back, so the two undo each other only while the axes are orthonormal. Setters
 * store their argument unchecked; the Orthonormalise chain ends in OrthonormaliseFromUnitForward,
 * which restores that condition.
 */
#include "steering/zmvoLocalFrame.h"

zmvoLocalFrame::zmvoLocalFrame()
{
    // The members start as zero vectors; the identity is built the same way as ResetFrame does.
    m_vForward = Vec3(0.0f, 0.0f, 1.0f);
    // During construction this virtual call runs this class's version, not a derived override.
    m_vSide = LocalForwardToSide(m_vForward);
    m_vUp = Vec3(0.0f, 1.0f, 0.0f);
    m_vPosition = Vec3(0.0f, 0.0f, 0.0f);
}

Vec3 zmvoLocalFrame::GetSide() const
{
    return m_vSide;
}

Vec3 zmvoLocalFrame::SetSide(Vec3 s)
{
    return m_vSide = s;
}

Vec3 zmvoLocalFrame::GetUp() const
{
    return m_vUp;
}

Vec3 zmvoLocalFrame::SetUp(Vec3 u)
{
    return m_vUp = u;
}

Vec3 zmvoLocalFrame::GetForward() const
{
    return m_vForward;
}

Vec3 zmvoLocalFrame::SetForward(Vec3 f)
{
    return m_vForward = f;
}

Vec3 zmvoLocalFrame::GetPosition() const
{
    return m_vPosition;
}

Vec3 zmvoLocalFrame::SetPosition(Vec3 p)
{
    return m_vPosition = p;
}

bool zmvoLocalFrame::IsRightHanded() const
{
    return true;
}

void zmvoLocalFrame::ResetFrame()
{
    SetForward(Vec3(0.0f, 0.0f, 1.0f));
    SetSide(LocalForwardToSide(Vec3(0.0f, 0.0f, 1.0f)));
    SetUp(Vec3(0.0f, 1.0f, 0.0f));
    SetPosition(Vec3(0.0f, 0.0f, 0.0f));
}

Vec3 zmvoLocalFrame::WorldToLocalDirection(const Vec3& v) const
{
    return Vec3(v.Dot(GetSide()), v.Dot(GetUp()), v.Dot(GetForward()));
}

Vec3 zmvoLocalFrame::WorldToLocalPoint(const Vec3& p) const
{
    // The origin comes off before the rotation; LocalToWorldPoint adds it back after.
    return WorldToLocalDirection(p - GetPosition());
}

Vec3 zmvoLocalFrame::LocalToWorldPoint(const Vec3& p) const
{
    return LocalToWorldDirection(p) + GetPosition();
}

Vec3 zmvoLocalFrame::LocalToWorldDirection(const Vec3& v) const
{
    return GetSide() * v.x + GetUp() * v.y + GetForward() * v.z;
}

void zmvoLocalFrame::DeriveSideFromForwardAndUp()
{
    const Vec3 side = IsRightHanded() ? GetForward().Cross(GetUp()) : GetUp().Cross(GetForward());
    SetSide(side.Normalised());
}

void zmvoLocalFrame::OrthonormaliseFromUnitForward(const Vec3& unitForward)
{
    SetForward(unitForward);
    // Needs the new forward and the old up: forward (1, 0, 0) with up (0, 1, 0) gives side (0, 0,
    // 1).
    DeriveSideFromForwardAndUp();
    // Unit length already when forward and side are unit and perpendicular, so no normalisation here.
    SetUp(IsRightHanded() ? GetSide().Cross(GetForward()) : GetForward().Cross(GetSide()));
}

void zmvoLocalFrame::OrthonormaliseFromForwardAndUp(const Vec3& forward, const Vec3& up)
{
    // Stored first because it only sets the roll; the chain then replaces it with an exact
    // perpendicular.
    SetUp(up);
    OrthonormaliseFromForward(forward.Normalised());
}

void zmvoLocalFrame::OrthonormaliseFromForward(const Vec3& forward)
{
    OrthonormaliseFromUnitForward(forward.Normalised());
}

Vec3 zmvoLocalFrame::LocalForwardToSide(const Vec3& v) const
{
    return IsRightHanded() ? Vec3(-v.z, v.y, v.x) : Vec3(v.z, v.y, v.x);
}

Vec3 zmvoLocalFrame::WorldForwardToSide(const Vec3& v) const
{
    return LocalToWorldDirection(LocalForwardToSide(WorldToLocalDirection(v)));
}
