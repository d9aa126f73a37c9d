// The physics kit: simulator, rigid and animated bodies, box geometry and its math types.
//
// Units: lengths in physics units, time in seconds of simulated time, velocities in physics units per second,
// masses in the kit's mass unit. Orientations are matrices whose three vectors are a body's local x, y and z axes
// in world coordinates (right-handed, y up).
//
// Thread: one thread at a time. Calls never overlap; the kit takes no lock.
//
// Bodies and geometries are handed out by pointer; their addresses stay fixed while they live and are not reused for
// another body of the same simulator. A pointer the kit did not hand out, or one already freed, is refused: the call
// changes nothing and a getter returns zero (an identity orientation for GetRotationM3).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

typedef float f32;
typedef int32_t s32;
typedef uint32_t u32;
typedef unsigned char neByte;
typedef s32 neBool;

// A vector of three floats stored in four; the fourth is padding that the kit writes as 0 and never reads.
struct neV3
{
    f32 v[4];

    neV3& Set(f32 x, f32 y, f32 z)
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
        v[3] = 0.0f;
        return *this;
    }
    neV3& Set(const neV3& other)
    {
        return Set(other.v[0], other.v[1], other.v[2]);
    }
    neV3& SetZero()
    {
        return Set(0.0f, 0.0f, 0.0f);
    }

    f32& operator[](s32 i)
    {
        return v[i];
    }
    const f32& operator[](s32 i) const
    {
        return v[i];
    }

    f32 X() const
    {
        return v[0];
    }
    f32 Y() const
    {
        return v[1];
    }
    f32 Z() const
    {
        return v[2];
    }
    void SetX(f32 x)
    {
        v[0] = x;
    }
    void SetY(f32 y)
    {
        v[1] = y;
    }
    void SetZ(f32 z)
    {
        v[2] = z;
    }

    f32 Dot(const neV3& b) const
    {
        return v[0] * b.v[0] + v[1] * b.v[1] + v[2] * b.v[2];
    }
    neV3 Cross(const neV3& b) const
    {
        neV3 r;
        return r.Set(v[1] * b.v[2] - v[2] * b.v[1], v[2] * b.v[0] - v[0] * b.v[2], v[0] * b.v[1] - v[1] * b.v[0]);
    }
    f32 Length() const
    {
        return std::sqrt(Dot(*this));
    }
    // Leaves a zero vector unchanged.
    void Normalize()
    {
        f32 length = Length();
        if (length > 0.0f)
        {
            *this *= 1.0f / length;
        }
    }
    neBool IsZero() const
    {
        return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
    }

    neV3& operator+=(const neV3& b)
    {
        return Set(v[0] + b.v[0], v[1] + b.v[1], v[2] + b.v[2]);
    }
    neV3& operator-=(const neV3& b)
    {
        return Set(v[0] - b.v[0], v[1] - b.v[1], v[2] - b.v[2]);
    }
    neV3& operator*=(f32 s)
    {
        return Set(v[0] * s, v[1] * s, v[2] * s);
    }
    neV3& operator/=(f32 s)
    {
        return Set(v[0] / s, v[1] / s, v[2] / s);
    }
    neV3 operator-() const
    {
        neV3 r;
        return r.Set(-v[0], -v[1], -v[2]);
    }

    friend neV3 operator+(neV3 a, const neV3& b)
    {
        return a += b;
    }
    friend neV3 operator-(neV3 a, const neV3& b)
    {
        return a -= b;
    }
    friend neV3 operator*(neV3 a, f32 s)
    {
        return a *= s;
    }
    friend neV3 operator*(f32 s, neV3 a)
    {
        return a *= s;
    }
    friend neV3 operator/(neV3 a, f32 s)
    {
        return a /= s;
    }
};

// A 3 x 3 matrix kept as its three column vectors M[0], M[1], M[2]. For an orientation they are the body's local x,
// y and z axes in world coordinates, so (*this) * local gives the world direction of a local one.
struct neM3
{
    neV3 M[3];

    neV3& operator[](s32 i)
    {
        return M[i];
    }
    const neV3& operator[](s32 i) const
    {
        return M[i];
    }

    neM3& SetZero()
    {
        M[0].SetZero();
        M[1].SetZero();
        M[2].SetZero();
        return *this;
    }
    neM3& SetIdentity()
    {
        M[0].Set(1.0f, 0.0f, 0.0f);
        M[1].Set(0.0f, 1.0f, 0.0f);
        M[2].Set(0.0f, 0.0f, 1.0f);
        return *this;
    }
    neM3 Transpose() const
    {
        neM3 r;
        for (s32 i = 0; i < 3; ++i)
        {
            r.M[i].Set(M[0].v[i], M[1].v[i], M[2].v[i]);
        }
        return r;
    }
    neV3 operator*(const neV3& local) const
    {
        return M[0] * local.v[0] + M[1] * local.v[1] + M[2] * local.v[2];
    }
    neM3 operator*(const neM3& b) const
    {
        neM3 r;
        for (s32 i = 0; i < 3; ++i)
        {
            r.M[i] = (*this) * b.M[i];
        }
        return r;
    }
};

// A rigid transform: orientation and position.
struct neT3
{
    neM3 rot;
    neV3 pos;

    neT3& SetIdentity()
    {
        rot.SetIdentity();
        pos.SetZero();
        return *this;
    }
    neV3 operator*(const neV3& local) const
    {
        return rot * local + pos;
    }
};

// The inertia tensor of a solid box of full extents size (x, y, z) and the given mass: a diagonal matrix.
neM3 neBoxInertiaTensor(const neV3& size, f32 mass);
neM3 neBoxInertiaTensor(f32 width, f32 height, f32 depth, f32 mass);

// Sizing hints for a simulator. The kit grows as needed: no count limits anything and none makes a creation fail.
struct neSimulatorSizeInfo
{
    s32 rigidBodiesCount;
    s32 animatedBodiesCount;
    s32 rigidParticleCount;
    s32 controllersCount;
    s32 overlappedPairsCount;
    s32 geometriesCount;
    s32 constraintsCount;
    s32 constraintSetsCount;
    s32 constraintBufferSize;
    s32 sensorsCount;
    s32 terrainNodesStartCount;
    s32 terrainNodesGrowByCount;

    neSimulatorSizeInfo()
        : rigidBodiesCount(50), animatedBodiesCount(50), rigidParticleCount(50), controllersCount(50),
          overlappedPairsCount(50 * 99), geometriesCount(100), constraintsCount(100), constraintSetsCount(100),
          constraintBufferSize(2000), sensorsCount(100), terrainNodesStartCount(200), terrainNodesGrowByCount(-1)
    {
    }
};

// A memory source for the kit's bookkeeping.
class neAllocatorAbstract
{
  public:
    virtual ~neAllocatorAbstract() {}
    virtual neByte* Alloc(s32 size, s32 alignment = 0) = 0;
    virtual void Free(neByte* memory) = 0;
};

// The C heap. The simulator takes the allocator's address but neither keeps nor calls it, so the allocator may end
// before the simulator does.
class neAllocatorDefault : public neAllocatorAbstract
{
  public:
    neByte* Alloc(s32 size, s32 alignment = 0) override;
    void Free(neByte* memory) override;
};

// Timing figures of one Advance; the kit does not fill them, and callers pass NULL.
class nePerformanceReport;

// One collision shape of a body, centred on the body. A box of 1 x 1 x 1 until sized.
class neGeometry
{
  public:
    // Full extents along the body's local x, y and z; 0 is allowed (a flat box) and negatives count as 0.
    // The body takes the new size into account at its next UpdateBoundingInfo.
    void SetBoxSize(f32 width, f32 height, f32 depth);
    void SetBoxSize(const neV3& boxSize);
    // The full extents last set; false for a refused geometry.
    neBool GetBoxSize(neV3& boxSize);

  protected:
    neGeometry() = default;
    ~neGeometry() = default;
};

// A movable body. Created with mass 1, inertia (1, 1, 1), at the origin, level, at rest; it joins the simulation at
// its first UpdateBoundingInfo (a body without geometry does not move).
class neRigidBody
{
  public:
    // A new geometry attached to the body; the body owns it and frees it with itself.
    neGeometry* AddGeometry();
    // Makes the body collide with its current geometries.
    void UpdateBoundingInfo();

    // Positive masses only; a mass of 0 or below is refused.
    void SetMass(f32 mass);
    f32 GetMass();
    // The diagonal is used (principal axes along the body's own axes); set it before or after the mass.
    void SetInertiaTensor(const neM3& tensor);
    void SetInertiaTensor(const neV3& diagonal);

    // Moves the body's centre there from the next step on and wakes it; the orientation is kept.
    void SetPos(const neV3& position);
    // The body's centre now.
    neV3 GetPos();
    // Turns the body to that orientation (columns: local x, y, z axes in world coordinates) and wakes it.
    void SetRotation(const neM3& rotation);
    // The orientation now: M[0], M[1], M[2] are the body's local x, y and z axes in world coordinates.
    neM3 GetRotationM3();

    // The linear velocity from the next step on; wakes the body. The spin is left as it is.
    void SetVelocity(const neV3& velocity);
    neV3 GetVelocity();
    // Sets the spin from an angular momentum (world axes), through the inverse inertia; wakes the body.
    void SetAngularMomentum(const neV3& momentum);
    // The angular velocity now, in radians per second about world axes.
    neV3 GetAngularVelocity();

    // 0 or below: the body never falls asleep. Above 0: a body moving slower than 0.6 p units/s and turning slower
    // than p rad/s for 2 s of simulated time falls asleep; larger values let it sleep sooner. Default 0.5.
    void SetSleepingParameter(f32 sleepingParam);
    f32 GetSleepingParameter();
    // True while the body sleeps (it costs nothing and stays put until woken by a call above or by a contact).
    neBool IsIdle();

  protected:
    neRigidBody() = default;
    ~neRigidBody() = default;
};

// A fixed body: it stays where it is put, and rigid bodies collide with it.
class neAnimatedBody
{
  public:
    neGeometry* AddGeometry();
    void UpdateBoundingInfo();

    void SetPos(const neV3& position);
    neV3 GetPos();
    void SetRotation(const neM3& rotation);
    neM3 GetRotationM3();

  protected:
    neAnimatedBody() = default;
    ~neAnimatedBody() = default;
};

// A world of bodies under one gravity.
class neSimulator
{
  public:
    // Never returns NULL. gravity NULL means no gravity. The allocator is neither kept nor called.
    static neSimulator* CreateSimulator(const neSimulatorSizeInfo& sizeInfo, neAllocatorAbstract* alloc = NULL,
                                        const neV3* gravity = NULL);
    // Frees the simulator and every body still in it. Pointers to them are refused afterwards.
    static void DestroySimulator(neSimulator* sim);

    // Never return NULL (except from a refused simulator).
    neRigidBody* CreateRigidBody();
    neAnimatedBody* CreateAnimatedBody();
    // NULL is ignored; a body of another simulator, of the other kind or already freed is refused.
    void FreeRigidBody(neRigidBody* body);
    void FreeAnimatedBody(neAnimatedBody* body);

    // nSteps fixed steps of sec / nSteps seconds each, whatever the wall-clock time: Advance(0.033, 1) is exactly one
    // step of 0.033 s. sec <= 0 or nSteps <= 0 does nothing. perfReport is not filled.
    void Advance(f32 sec, s32 nSteps = 1, nePerformanceReport* perfReport = NULL);

    void SetGravity(const neV3& gravity);
    neV3 Gravity();

  protected:
    neSimulator() = default;
    ~neSimulator() = default;
};
