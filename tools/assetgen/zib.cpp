// The Zib: a knee-high teal imp with a big round head, eyes on top, stubby arms, long curling toes and a tufted tail.
#include "builder.h"

#include <cmath>

namespace assetgen
{
namespace
{

const float pi = 3.14159265358979f;
// 18 degrees, about 0.314 radians.
const float head_tilt = 18.0f * pi / 180.0f;

// Joint indices looked up once by name, so that posing and meshing can address joints by side and
// position in the chain. Side 0 is left, at negative x, and side 1 is right.
struct Rig
{
    int root, pelvis, spine, spine1, spine2, neck, head;
    int arm[2][4]; // clavicle, upper arm, forearm, hand; [0] left, [1] right
    int leg[2][6]; // thigh, calf, foot, toe0, toe01, toe02
    int tail;
};

// Must run after the joints have been added, and the names put together here must match those
// build_zib gives them.
Rig rig_of(const Builder& b)
{
    Rig r;
    r.root = b.index("Bip01");
    r.pelvis = b.index("Bip01 Pelvis");
    r.spine = b.index("Bip01 Spine");
    r.spine1 = b.index("Bip01 Spine1");
    r.spine2 = b.index("Bip01 Spine2");
    r.neck = b.index("Bip01 Neck");
    r.head = b.index("Bip01 Head");
    const char* side[2] = {"L", "R"};
    const char* arm[4] = {"Clavicle", "UpperArm", "Forearm", "Hand"};
    const char* leg[6] = {"Thigh", "Calf", "Foot", "Toe0", "Toe01", "Toe02"};
    for (int s = 0; s < 2; ++s)
    {
        for (int i = 0; i < 4; ++i)
            r.arm[s][i] = b.index(std::string("Bip01 ") + side[s] + " " + arm[i]);
        for (int i = 0; i < 6; ++i)
            r.leg[s][i] = b.index(std::string("Bip01 ") + side[s] + " " + leg[i]);
    }
    r.tail = b.index("Bip01 Tail");
    return r;
}

using Curve = std::vector<std::pair<float, float>>;

// Fills k with the offsets from the bind pose at frame f; k must already have one key per joint.
// The frame alone picks the motion: 1 to 25, 25 to 40, 40 to 78, then 78 onwards, each range
// without its upper end. Frame 0 falls in none of them and stays in the stance.
void pose(const Rig& r, float f, std::vector<Key>& k)
{
    // The caller reuses k from frame to frame and each motion sets just some of the joints, so
    // without this reset the last pose would leak into the next.
    for (Key& key : k)
        key = Key();
    auto rot = [&](int j) -> Vec3& { return k[j].rotation; };
    if (f >= 1 && f < 25)
    {
        // Walk: a quick waddle, one stride pair per loop of 23.85 frames, passing the stance at its start.
        float p = 2 * pi * (f - 1) / 23.85f;
        // s is 0 at frame 1, reaches 1 near frame 7 and is back at 0 near frame 13, so the offsets
        // below vanish when the loop starts again.
        float s = std::sin(p);
        // The square gives two rises per loop, one for each step.
        k[r.root].position.y = 3.5f * s * s;
        rot(r.pelvis).z = 0.14f * s;
        // The spine leans back by half the pelvis roll, which keeps the upper body steadier than
        // the hips.
        rot(r.spine).z = -0.07f * s;
        rot(r.spine1).y = 0.08f * s;
        for (int side = 0; side < 2; ++side)
        {
            // The sign puts the legs in opposite phase: at s = 1 the left thigh is at -0.5,
            // forward, and the right at 0.5, back.
            float sign = side == 0 ? 1.0f : -1.0f;
            float swing = -0.5f * s * sign; // negative: the leg goes forward
            rot(r.leg[side][0]).x = swing;
            // The knee bends while its own thigh is moving forward, which for the left leg is when
            // cos(p) is positive. Where the sides change over, sin(2p) is 0, so the bend does not
            // jump.
            bool lifting = side == 0 ? std::cos(p) > 0 : std::cos(p) < 0;
            float bend = lifting ? 0.7f * std::fabs(std::sin(2 * p)) : 0.0f;
            rot(r.leg[side][1]).x = bend;
            // Foot and toe turn back part of the knee's bend: a bend of 0.7 gives -0.35 and -0.21.
            rot(r.leg[side][2]).x = -0.5f * bend;
            rot(r.leg[side][3]).x = -0.3f * bend;
            rot(r.arm[side][1]).x = 0.55f * s * sign; // arms swing against the legs
            rot(r.arm[side][2]).x = -0.3f * std::fabs(s);
        }
        rot(r.tail).y = -0.4f * s;
        rot(r.neck).z = -0.06f * s;
    }
    else if (f >= 25 && f < 40)
    {
        // Flee: two sprint loops of 7.1 frames, pitched forward, arms flung up, tail straight out.
        float q = 2 * pi * (f - 25) / 7.1f;
        // g runs at half the speed of q, one turn over both sprint loops, so that something can
        // happen in just one of them.
        float g = 2 * pi * (f - 25) / 14.2f;
        float s = std::sin(q);
        k[r.root].position.y = 9.0f * std::fabs(s);
        rot(r.spine).x = 0.3f;
        rot(r.spine1).x = 0.12f;
        // Takes back the 0.3 of the spine, so the head does not dip with the full pitch of the
        // body.
        rot(r.neck).x = -0.3f;
        // The glance begins in the second loop, near frame 32, and peaks near frame 36 with the
        // neck turned 1.2 radians. Squaring it below makes the turn start and end gently.
        float glance = g > pi ? std::sin(g - pi) : 0.0f;
        rot(r.neck).y = 1.2f * glance * glance;
        for (int side = 0; side < 2; ++side)
        {
            float sign = side == 0 ? 1.0f : -1.0f;
            rot(r.leg[side][0]).x = -0.95f * s * sign;
            // As in the walk, the knee folds while its thigh travels forward: from 0.35 up to
            // 1.05.
            float c = std::cos(q) * sign;
            rot(r.leg[side][1]).x = 0.35f + 0.7f * (c > 0 ? c : 0.0f);
            rot(r.leg[side][2]).x = -0.2f;
            // The raised arms wave between 2.15 and 2.75 radians. Adding side * pi puts them in
            // opposite phase, and the sign mirrors the lift so that both go up and outwards.
            rot(r.arm[side][1]).z = -sign * (2.45f + 0.3f * std::sin(2 * q + side * pi));
            rot(r.arm[side][1]).x = 0.25f * s * sign;
            rot(r.arm[side][2]).z = -sign * 0.3f;
        }
        rot(r.tail).x = -0.45f;
        rot(r.tail).y = 0.15f * std::sin(2 * q);
    }
    else if (f >= 40 && f < 78)
    {
        // Kick: plant, draw back (arms thrown back), whip through to meet the icon at 62-64, hop, settle.
        int R = 1, L = 0;
        // Positive turns the thigh back and negative forward: drawn back to 0.9 at frame 53,
        // through to -1.3 at frame 63. The curves of this motion have 0 at frames 40 and 77, so it
        // joins the stance at both ends; keep that when changing one.
        rot(r.leg[R][0]).x = curve(f, {{40, 0},
                                       {46, 0.5f},
                                       {53, 0.9f},
                                       {58, 0.65f},
                                       {61, -0.6f},
                                       {63, -1.3f},
                                       {66, -1.05f},
                                       {70, -0.3f},
                                       {77, 0}});
        // The knee is most folded at frame 53 and straight at 63, the moment the thigh is furthest
        // forward.
        rot(r.leg[R][1]).x = curve(
            f,
            {{40, 0}, {46, 0.7f}, {53, 1.4f}, {58, 1.2f}, {61, 0.35f}, {63, 0.0f}, {66, 0.1f}, {70, 0.25f}, {77, 0}});
        rot(r.leg[R][2]).x = curve(f, {{40, 0}, {53, 0.3f}, {61, -0.2f}, {63, -0.45f}, {70, 0}, {77, 0}});
        // The three toe joints share one curve, and as each hangs from the one before, the curl
        // adds up: 0.25 at frame 66 is 0.75 at the tip.
        for (int t = 3; t < 6; ++t)
            rot(r.leg[R][t]).x = curve(f, {{40, 0}, {53, 0.3f}, {60, 0.1f}, {63, -0.12f}, {66, 0.25f}, {77, 0}});
        rot(r.leg[L][0]).x = curve(f, {{40, 0}, {50, -0.15f}, {63, 0.2f}, {70, 0}, {77, 0}});
        rot(r.leg[L][1]).x = curve(f, {{40, 0}, {50, 0.35f}, {63, 0.25f}, {70, 0.1f}, {77, 0}});
        rot(r.leg[L][2]).x = curve(f, {{40, 0}, {50, -0.2f}, {63, -0.3f}, {70, -0.05f}, {77, 0}});
        // The body sinks by 4 while the standing knee is bent, is level again at the hit, rises to
        // 10 in the hop at frame 67 and dips by 3 after landing.
        k[r.root].position.y = curve(f, {{40, 0}, {50, -4}, {60, -4}, {63, 0}, {67, 10}, {70, 0}, {73, -3}, {77, 0}});
        for (int side = 0; side < 2; ++side)
        {
            rot(r.arm[side][1]).x =
                curve(f, {{40, 0}, {48, 0.9f}, {55, 1.1f}, {60, 0.3f}, {63, -0.7f}, {68, -0.45f}, {74, 0}, {77, 0}});
            rot(r.arm[side][1]).z = (side == 0 ? -1.0f : 1.0f) * curve(f, {{40, 0}, {55, 0.4f}, {66, 0.5f}, {77, 0}});
        }
        rot(r.spine).x = curve(f, {{40, 0}, {53, -0.18f}, {63, 0.22f}, {70, 0.05f}, {77, 0}});
        rot(r.tail).x = curve(f, {{40, 0}, {53, 0.35f}, {63, -0.35f}, {77, 0}});
    }
    else if (f >= 78)
    {
        // Idle: look left, look right, scratch the head, the tail curling and uncurling; ends in the stance.
        rot(r.neck).y = curve(f, {{78, 0}, {82, 0}, {90, -0.9f}, {97, -0.9f}, {105, 0.9f}, {111, 0.9f}, {117, 0}});
        rot(r.arm[1][1]).z = curve(f, {{116, 0}, {122, 2.3f}, {133, 2.3f}, {140, 0}});
        rot(r.arm[1][1]).x = curve(f, {{116, 0}, {122, -0.45f}, {133, -0.45f}, {140, 0}});
        // At 2.1 radians a frame one scratch takes about three frames. It runs inside the span
        // from 122 to 133 in which the arm is held up.
        float scratch = (f > 123 && f < 132) ? 0.3f * std::sin((f - 123) * 2.1f) : 0.0f;
        rot(r.arm[1][2]).z = curve(f, {{116, 0}, {122, 1.35f}, {133, 1.35f}, {140, 0}}) + scratch;
        rot(r.neck).z = curve(f, {{116, 0}, {122, -0.2f}, {133, -0.2f}, {140, 0}});
        // Half a sine wave: 0 at frame 78, 1 at 112.5 and 0 again at 147. Tail, toes and body are
        // scaled by it, so they leave the stance and return to it smoothly.
        float envelope = std::sin(pi * (f - 78) / 69.0f);
        if (f > 147)
            envelope = 0;
        // The periods divide the 69 frames evenly, two waves of 34.5 and three of 23.
        rot(r.tail).x = 0.5f * std::sin(2 * pi * (f - 78) / 34.5f) * envelope;
        rot(r.tail).y = 0.25f * std::sin(2 * pi * (f - 78) / 23.0f) * envelope;
        // The curl grows towards the tip: at full envelope the joints turn by -0.12, -0.24 and
        // -0.36, on top of one another.
        for (int t = 3; t < 6; ++t)
            for (int side = 0; side < 2; ++side)
                rot(r.leg[side][t]).x = -0.12f * envelope * (t - 2);
        k[r.root].position.y = 1.5f * std::sin(2 * pi * (f - 78) / 34.5f) * envelope;
    }
}

} // namespace

// The order matters: joints first, then finish_skeleton, then the index lookup and the parts that
// use it, with the texture painted once the parts are in place. The keys come last and are sized
// from the finished joint list.
Model build_zib()
{
    Model m;
    m.entry = "Zib_05.ms3d";
    m.texture = ".\\ZibsZib-low-256x256.jpg";
    m.fps = 20;
    m.total_frames = 150;
    Builder b(m, 256, 32);

    Mat4 head_axes; // local x up out of the head, y forward, z to the right; tipped forward
    float c = std::cos(head_tilt), s = std::sin(head_tilt);
    // Each row is one local axis in model space. With the tilt of 18 degrees, up is about (0,
    // 0.95, 0.31) and forward about (0, -0.31, 0.95); the third row is their cross product, so the
    // matrix is a pure rotation.
    head_axes.m[0][0] = 0, head_axes.m[0][1] = c, head_axes.m[0][2] = s;
    head_axes.m[1][0] = 0, head_axes.m[1][1] = -s, head_axes.m[1][2] = c;
    head_axes.m[2][0] = 1, head_axes.m[2][1] = 0, head_axes.m[2][2] = 0;

    const Vec3 head_pos = v3(0, 102, 0);
    // Head parts are placed along these two vectors so that they follow the tilt: 60 up the head's
    // axis is about 57 higher and 18.5 further forward.
    const Vec3 up = transform_vector(v3(1, 0, 0), head_axes), fwd = transform_vector(v3(0, 1, 0), head_axes);
    // Positions are given in model space, not relative to the parent, which is why root and pelvis
    // can share one point. A parent has to be added before its children.
    b.joint("Bip01", "", v3(0, 58, 0));
    b.joint("Bip01 Pelvis", "Bip01", v3(0, 58, 0));
    b.joint("Bip01 Spine", "Bip01 Pelvis", v3(0, 66, 0));
    b.joint("Bip01 Spine1", "Bip01 Spine", v3(0, 76, 0));
    b.joint("Bip01 Spine2", "Bip01 Spine1", v3(0, 86, 0));
    b.joint("Bip01 Neck", "Bip01 Spine2", v3(0, 96, 0));
    b.joint("Bip01 Head", "Bip01 Neck", head_pos, head_axes);
    b.joint("Bip01 HeadNub", "Bip01 Head", head_pos + up * 60, head_axes);
    const char* side_name[2] = {"L", "R"};
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        std::string p = std::string("Bip01 ") + side_name[sd] + " ";
        b.joint(p + "Clavicle", "Bip01 Neck", v3(x * 8, 92, 0));
        b.joint(p + "UpperArm", p + "Clavicle", v3(x * 24, 90, 0));
        b.joint(p + "Forearm", p + "UpperArm", v3(x * 29, 74, 1));
        b.joint(p + "Hand", p + "Forearm", v3(x * 31, 60, 3));
    }
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        std::string p = std::string("Bip01 ") + side_name[sd] + " ";
        b.joint(p + "Thigh", "Bip01 Pelvis", v3(x * 12, 52, 0));
        b.joint(p + "Calf", p + "Thigh", v3(x * 13, 31, 1));
        b.joint(p + "Foot", p + "Calf", v3(x * 13, 11, 0));
        b.joint(p + "Toe0", p + "Foot", v3(x * 13, 5, 10));
        b.joint(p + "Toe01", p + "Toe0", v3(x * 13, 4, 22));
        b.joint(p + "Toe02", p + "Toe01", v3(x * 13, 4, 33));
        // The nub marks where the last toe joint ends. It has to come directly after Toe02,
        // because the toe mesh takes the next joint in the list as the end of each piece.
        b.joint(p + "Toe0Nub", p + "Toe02", v3(x * 13, 7, 43));
    }
    b.joint("Bip01 Tail", "Bip01 Pelvis", v3(0, 52, -18));
    // The tail and its nub must stay neighbours too, as the tail mesh finds its tip at the index
    // after the tail.
    b.joint("Bip01 TailNub", "Bip01 Tail", v3(0, 74, -62));
    b.finish_skeleton();
    Rig r = rig_of(b);

    const int teal = b.cell({40, 176, 170});
    const int teal_dark = b.cell({30, 140, 140});
    const int belly = b.cell({214, 236, 196});
    const int orange = b.cell({250, 140, 40});
    const int white = b.cell({246, 246, 240});
    const int pupil = b.cell({40, 30, 44}, Paint::flat);
    const int mouth = b.cell({120, 40, 60}, Paint::flat);
    const int limb = b.cell({40, 170, 164}, Paint::flat);
    const int toe = b.cell({244, 136, 40}, Paint::flat);

    // Body: hips, belly and chest, each a closed shell on its own joint.
    b.ellipsoid(r.pelvis, v3(0, 60, -1), v3(24, 17, 20), 8, 5, teal);
    b.ellipsoid(r.spine1, v3(0, 79, 0), v3(27, 25, 22), 10, 5, teal);
    b.ellipsoid(r.spine, v3(0, 72, 11), v3(18, 19, 13), 8, 4, belly);
    b.ellipsoid(r.spine2, v3(0, 94, 0), v3(17, 9, 15), 8, 3, teal);
    // Head: a ball 60 across, its centre 30 up the head's axis; eyes on top, where the camera sees them.
    const Vec3 centre = head_pos + up * 30;
    b.ellipsoid(r.head, centre, v3(31, 29, 30), 10, 7, teal);
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        // The eye's centre lies about 28 from the middle of the head, so with a radius of 10 it
        // stands out some 8 beyond the ball.
        Vec3 eye = centre + up * 21 + fwd * 14 + v3(x * 12, 0, 0);
        b.ellipsoid(r.head, eye, v3(10, 10, 10), 8, 4, white);
        // The pupil sits about 7.7 from the eye's centre and with its radius of 4.5 breaks the
        // white surface by about 2, which makes it visible.
        b.ellipsoid(r.head, eye + up * 4 + fwd * 6.5f + v3(x * 1, 0, 0), v3(4.5f, 4.5f, 4.5f), 6, 3, pupil);
        // Pointed ears sticking out sideways.
        Vec3 base = centre + v3(x * 26, 4, -2), tip = centre + v3(x * 50, 18, -8);
        b.tube(r.head, base, tip, 8, 0.8f, 5, teal_dark);
    }
    b.ellipsoid(r.head, centre + fwd * 28 + up * -9, v3(11, 3.5f, 4), 6, 3, mouth);
    // Arms: stubby, with round hands.
    for (int sd = 0; sd < 2; ++sd)
    {
        // Limbs run between joint positions taken from the skeleton, so moving a joint above moves
        // and stretches its mesh with it.
        const Joint& ua = m.joints[r.arm[sd][1]];
        const Joint& fa = m.joints[r.arm[sd][2]];
        const Joint& ha = m.joints[r.arm[sd][3]];
        b.limb(r.arm[sd][1], ua.position, fa.position, 6.5f, 6, 4, limb);
        b.limb(r.arm[sd][2], fa.position, ha.position, 5.5f, 6, 4, limb);
        b.ellipsoid(r.arm[sd][3], ha.position + v3(0, -4, 1), v3(6.5f, 7, 6.5f), 6, 4, teal_dark);
    }
    // Legs: short, ending in long three-jointed orange toes.
    for (int sd = 0; sd < 2; ++sd)
    {
        const Joint& th = m.joints[r.leg[sd][0]];
        const Joint& ca = m.joints[r.leg[sd][1]];
        const Joint& ft = m.joints[r.leg[sd][2]];
        b.limb(r.leg[sd][0], th.position, ca.position, 9, 6, 4, limb);
        b.limb(r.leg[sd][1], ca.position, ft.position, 7, 6, 4, limb);
        b.ellipsoid(r.leg[sd][2], ft.position + v3(0, -5, 4), v3(9, 6, 12), 6, 4, teal_dark);
        for (int t = 3; t < 6; ++t)
        {
            Vec3 a = m.joints[r.leg[sd][t]].position, e = m.joints[r.leg[sd][t] + 1].position;
            // The radius shrinks from 4.6 to 3.9 and 3.2 along the three pieces.
            b.limb(r.leg[sd][t], a, e, 4.6f - 0.7f * (t - 3), 5, 3, toe, 0.25f, 0.8f);
        }
    }
    // Tail: a thin tube with an orange tuft at its end.
    {
        Vec3 a = m.joints[r.tail].position, e = m.joints[r.tail + 1].position;
        b.limb(r.tail, a, e, 3.2f, 6, 5, teal_dark, 0.05f);
        b.ellipsoid(r.tail, e + v3(0, 2, -2), v3(7, 8, 7), 6, 4, orange);
    }
    b.paint_texture();

    // Keys are stored by joint and then by frame, while pose gives the joints for one frame at a
    // time; the loops below turn one order into the other.
    m.keys.assign(m.joints.size(), std::vector<Key>(m.total_frames));
    std::vector<Key> k(m.joints.size());
    for (int f = 0; f < m.total_frames; ++f)
    {
        // Frames 148 and 149 repeat 147, where the idle is back in the stance, so the last keys
        // hold still.
        pose(r, static_cast<float>(f < 148 ? f : 147), k);
        for (size_t j = 0; j < m.joints.size(); ++j)
            m.keys[j][f] = k[j];
    }
    // These are sample frames within each motion, and each must lie in the range pose uses for it.
    // They are whole numbers because keys exist at whole frames.
    m.motions = {{"walk", {1, 4, 7, 10, 13, 16, 19, 22}},
                 {"flee", {25, 27, 29, 30, 32, 34, 36, 38}},
                 {"kick", {40, 48, 54, 58, 61, 63, 67, 73}},
                 {"idle", {78, 90, 100, 108, 122, 127, 134, 146}}};
    return m;
}

} // namespace assetgen
