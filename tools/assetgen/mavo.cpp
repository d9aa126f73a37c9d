// Mavo: a tall, slow night caretaker in a long dark-blue coat and a wide hat, lantern in his right hand.
#include "builder.h"

#include <cmath>

namespace assetgen
{
namespace
{

// Generates a complete character in code: skeleton, coloured shapes and two baked animations.
// build_mavo declares the joints, looks up their indices into a Rig, then hangs shapes on them
// using the joint positions just declared. Last, it calls pose once per frame and copies the
// result into the model's key table. The Rig ties the halves together, so joints must exist before
// it is filled, and it must be filled before any shape or key is made.
const float pi = 3.14159265358979f;
const float head_tilt = 15.0f * pi / 180.0f;

// Joint indices, valid both for m.joints and for the key array given to pose. In arm and leg the
// first subscript is the side: 0 is L at negative x, 1 is R at positive x.
struct Rig
{
    int root, pelvis, spine, spine1, spine2, neck, head;
    int arm[2][7]; // clavicle, upper arm, forearm, hand, finger0, finger01, nub
    int leg[2][5]; // thigh, calf, foot, toe0, toe01
};

// Computes the whole body for frame f from scratch; k must already hold one Key per joint. Frames
// below 1 get just the held posture. Frames from 1 up to 51 add the recycle action, and later ones
// the walk. Forward is +z, and a negative x rotation swings a hanging limb forward.
void pose(const Rig& r, float f, std::vector<Key>& k)
{
    // k is reused between frames, so old values must go first; the += and -= steps below would
    // otherwise pile up.
    for (Key& key : k)
        key = Key();
    auto rot = [&](int j) -> Vec3& { return k[j].rotation; };
    // Held in every frame: a slight stoop, and the right arm carrying the lantern forward and steady.
    rot(r.spine).x = 0.06f;
    rot(r.spine1).x = 0.04f;
    rot(r.arm[1][1]).x = -0.35f;
    rot(r.arm[1][1]).z = -0.12f;
    rot(r.arm[1][2]).x = -0.75f;
    rot(r.arm[1][3]).x = 0.6f;
    if (f >= 1 && f < 51)
    {
        // Recycle: look down, reach into the satchel, crouch and lay the icon down, pat it, straighten, brush.
        rot(r.neck).x = curve(f, {{1, 0}, {8, 0.3f}, {24, 0.25f}, {36, 0.35f}, {44, 0.12f}, {50, 0}});
        rot(r.spine).x += curve(f, {{1, 0}, {8, 0.12f}, {24, 0.18f}, {30, 0.4f}, {37, 0.4f}, {44, 0.12f}, {50, 0}});
        Vec3& ua = rot(r.arm[0][1]);
        ua.x = curve(f, {{1, 0},
                         {8, 0},
                         {13, 0.4f},
                         {18, 0.4f},
                         {24, -0.75f},
                         {30, -0.95f},
                         {36, -0.95f},
                         {40, -0.55f},
                         {44, 0.15f},
                         {50, 0}});
        ua.z = curve(f, {{1, 0}, {9, -0.3f}, {18, -0.3f}, {24, 0}, {50, 0}});
        // One half sine wave that is 0 at 36 and 39.5, so the pat blends in without a jump. At
        // frame 38 it bends the forearm by a further 0.34.
        float pat = (f > 36 && f < 39.5f) ? 0.35f * std::sin((f - 36) * pi / 3.5f) : 0.0f;
        rot(r.arm[0][2]).x = curve(f, {{1, 0},
                                       {13, -0.7f},
                                       {18, -0.7f},
                                       {24, -0.9f},
                                       {30, -0.45f},
                                       {36, -0.4f},
                                       {40, -0.5f},
                                       {44, -0.2f},
                                       {50, 0}}) -
                             pat;
        // Nearly two full swings between frames 44 and 50, for example +0.23 at 45 and -0.19 at
        // 46. It is added after ua.x has its curve value, which would overwrite it otherwise.
        float brush = (f > 44 && f < 50) ? 0.25f * std::sin((f - 44) * 2.0f) : 0.0f;
        ua.x += brush;
        rot(r.arm[0][4]).x = curve(f, {{1, 0}, {13, 0.6f}, {22, 0.6f}, {26, 0.2f}, {36, 0.2f}, {40, 0}});
        // Crouch on bent knees, the feet kept planted.
        float d = curve(f, {{1, 0}, {24, 0}, {32, 1}, {38, 1}, {46, 0}, {50, 0}});
        // These offsets match the leg angles below. At d = 1 the thigh (45 long) and calf (41
        // long) reach down about 66 instead of 86 and put the foot about 14 forward, so the root
        // sinks 21 and shifts back 14.
        k[r.root].position = v3(0, -21 * d, -14 * d);
        // The right hand keeps the lantern up while he is down.
        rot(r.arm[1][1]).x -= 0.55f * d;
        rot(r.arm[1][2]).x -= 0.25f * d;
        for (int side = 0; side < 2; ++side)
        {
            // The three angles add up to 0 (-0.85 + 1.35 - 0.5), which keeps the soles level at
            // any depth. Change one and another has to make up for it.
            rot(r.leg[side][0]).x = -0.85f * d;
            rot(r.leg[side][1]).x = 1.35f * d;
            rot(r.leg[side][2]).x = -0.5f * d;
        }
    }
    else if (f >= 51)
    {
        // Walk: unhurried long strides, two per loop of 56.225 frames; the left arm swings, the right holds still.
        float p = 4 * pi * (f - 51) / 56.225f;
        float s = std::sin(p);
        // Squaring gives two dips per stride, one for each time the legs are spread widest.
        k[r.root].position.y = -3.0f * s * s;
        // Hips and chest twist in opposite directions.
        rot(r.pelvis).y = 0.08f * s;
        rot(r.spine2).y = -0.07f * s;
        for (int side = 0; side < 2; ++side)
        {
            float sign = side == 0 ? 1.0f : -1.0f;
            rot(r.leg[side][0]).x = -0.42f * s * sign;
            // A leg counts as lifting while its thigh swings forward; for the left one that is
            // while sin(p) rises, so cos(p) > 0. sin(2p) is 0 where cos(p) changes sign, so the
            // knee is straight when the legs swap roles.
            bool lifting = side == 0 ? std::cos(p) > 0 : std::cos(p) < 0;
            float bend = lifting ? 0.6f * std::fabs(std::sin(2 * p)) : 0.0f;
            rot(r.leg[side][1]).x = bend;
            rot(r.leg[side][2]).x = -0.4f * bend;
        }
        // The sign is opposite to the left thigh's, so arm and leg on that side swing against each
        // other.
        rot(r.arm[0][1]).x = 0.4f * s;
        rot(r.arm[0][2]).x = -0.15f * std::fabs(s);
        rot(r.neck).x = 0.04f * std::sin(2 * p);
    }
}

} // namespace

Model build_mavo()
{
    Model m;
    m.entry = "Mavo_06.ms3d";
    m.texture = ".\\Mavo-Texture.jpg";
    m.fps = 20;
    // Frame 0 is the held posture, 1 to 50 recycle, 51 to 107 the walk, and the last two repeat
    // 107.
    m.total_frames = 110;
    Builder b(m, 512, 64);

    Mat4 head_axes;
    float c = std::cos(head_tilt), s = std::sin(head_tilt);
    // Rows are the head's own axes in model space: x points up and leans 15 degrees toward +z, y
    // points forward and slightly down, z points across. Shapes placed along up and fwd therefore
    // follow head_tilt.
    head_axes.m[0][0] = 0, head_axes.m[0][1] = c, head_axes.m[0][2] = s;
    head_axes.m[1][0] = 0, head_axes.m[1][1] = -s, head_axes.m[1][2] = c;
    head_axes.m[2][0] = 1, head_axes.m[2][1] = 0, head_axes.m[2][2] = 0;
    const Vec3 up = transform_vector(v3(1, 0, 0), head_axes), fwd = transform_vector(v3(0, 1, 0), head_axes);
    const Vec3 head_pos = v3(0, 160, 1);

    // Positions are in model space, not relative to the parent, which is why the pelvis repeats
    // the root's. Parents are declared ahead of their children.
    b.joint("Bip01", "", v3(0, 100, 0));
    b.joint("Bip01 Pelvis", "Bip01", v3(0, 100, 0));
    b.joint("Bip01 Spine", "Bip01 Pelvis", v3(0, 112, 0));
    b.joint("Bip01 Spine1", "Bip01 Spine", v3(0, 126, 0));
    b.joint("Bip01 Spine2", "Bip01 Spine1", v3(0, 140, 0));
    b.joint("Bip01 Neck", "Bip01 Spine2", v3(0, 153, 0));
    b.joint("Bip01 Head", "Bip01 Neck", head_pos, head_axes);
    b.joint("Bip01 HeadNub", "Bip01 Head", head_pos + up * 32, head_axes);
    const char* side_name[2] = {"L", "R"};
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        std::string p = std::string("Bip01 ") + side_name[sd] + " ";
        b.joint(p + "Clavicle", "Bip01 Neck", v3(x * 9, 149, 0));
        b.joint(p + "UpperArm", p + "Clavicle", v3(x * 22, 146, 0));
        b.joint(p + "Forearm", p + "UpperArm", v3(x * 26, 117, 0));
        b.joint(p + "Hand", p + "Forearm", v3(x * 28, 91, 2));
        b.joint(p + "Finger0", p + "Hand", v3(x * 28, 84, 4));
        b.joint(p + "Finger01", p + "Finger0", v3(x * 28, 78, 5));
        b.joint(p + "Finger0Nub", p + "Finger01", v3(x * 28, 72, 5));
    }
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        std::string p = std::string("Bip01 ") + side_name[sd] + " ";
        b.joint(p + "Thigh", "Bip01 Pelvis", v3(x * 11, 97, 0));
        b.joint(p + "Calf", p + "Thigh", v3(x * 12, 52, 1));
        b.joint(p + "Foot", p + "Calf", v3(x * 12, 11, 0));
        b.joint(p + "Toe0", p + "Foot", v3(x * 12, 5, 12));
        b.joint(p + "Toe01", p + "Toe0", v3(x * 12, 5, 21));
        b.joint(p + "Toe0Nub", p + "Toe01", v3(x * 12, 5, 29));
    }
    b.finish_skeleton();

    Rig r;
    r.root = b.index("Bip01");
    r.pelvis = b.index("Bip01 Pelvis");
    r.spine = b.index("Bip01 Spine");
    r.spine1 = b.index("Bip01 Spine1");
    r.spine2 = b.index("Bip01 Spine2");
    r.neck = b.index("Bip01 Neck");
    r.head = b.index("Bip01 Head");
    for (int sd = 0; sd < 2; ++sd)
    {
        std::string p = std::string("Bip01 ") + side_name[sd] + " ";
        // The order of both tables must match the slots described in Rig, since pose and the shape
        // code pick joints by number.
        const char* arm[7] = {"Clavicle", "UpperArm", "Forearm", "Hand", "Finger0", "Finger01", "Finger0Nub"};
        const char* leg[5] = {"Thigh", "Calf", "Foot", "Toe0", "Toe01"};
        for (int i = 0; i < 7; ++i)
            r.arm[sd][i] = b.index(p + arm[i]);
        for (int i = 0; i < 5; ++i)
            r.leg[sd][i] = b.index(p + leg[i]);
    }

    const int coat = b.cell({44, 66, 150});
    const int coat_dark = b.cell({34, 50, 118});
    const int skin = b.cell({232, 184, 150});
    const int beard = b.cell({186, 186, 192});
    const int hat = b.cell({92, 64, 44});
    const int hat_band = b.cell({176, 60, 44});
    const int boots = b.cell({128, 80, 44});
    const int trousers = b.cell({70, 70, 78});
    const int satchel = b.cell({160, 110, 56});
    const int buckle = b.cell({230, 200, 90});
    const int eye = b.cell({40, 34, 40}, Paint::flat);
    const int nose = b.cell({224, 150, 130});

    // Coat: chest, a long flared skirt on the hips, collar.
    b.ellipsoid(r.spine1, v3(0, 132, 0), v3(24, 26, 17), 12, 6, coat);
    b.ellipsoid(r.spine, v3(0, 113, 1), v3(22, 16, 16), 12, 5, coat);
    // Pairs are radius and height, running from the waist down to a hem at 52, level with the knee
    // joints. The skirt hangs on the pelvis alone, so it does not bend with the thighs.
    b.lathe(r.pelvis, translation(v3(0, 0, 0)), {{19, 108}, {22, 96}, {26, 80}, {29, 64}, {30, 52}}, 14, coat_dark);
    b.ellipsoid(r.spine2, v3(0, 148, -1), v3(19, 8, 14), 10, 4, coat);
    // Satchel on his left hip with a brass buckle.
    b.ellipsoid(r.pelvis, v3(-30, 90, 2), v3(7, 11, 12), 10, 6, satchel);
    // x = -37 is the outer face of the satchel: centre -30 minus radius 7.
    b.ellipsoid(r.pelvis, v3(-37, 93, 2), v3(1.5f, 2.5f, 3), 6, 3, buckle);
    // Head: face, beard, nose, eyes, and the wide hat that reads from above.
    const Vec3 centre = head_pos + up * 12;
    b.ellipsoid(r.head, centre, v3(12.5f, 13, 12.5f), 10, 7, skin);
    b.ellipsoid(r.head, centre + fwd * 6 + up * -8, v3(11, 11, 9), 10, 5, beard);
    b.ellipsoid(r.head, centre + fwd * 12.5f + up * 1, v3(3, 3, 3.5f), 8, 4, nose);
    for (int sd = 0; sd < 2; ++sd)
    {
        float x = sd == 0 ? -1.0f : 1.0f;
        b.ellipsoid(r.head, centre + fwd * 11 + up * 4 + v3(x * 5, 0, 0), v3(1.8f, 1.8f, 1.2f), 6, 3, eye);
    }
    {
        // The hat's axis is the head's up axis; rows: across, up, forward.
        Mat4 frame;
        // Lets the lathe profiles below be written as if the hat stood upright at the origin; row
        // 3 then puts that origin 6 above the head's centre.
        Vec3 rows[3] = {v3(1, 0, 0), up, fwd};
        for (int i = 0; i < 3; ++i)
            frame.m[i][0] = rows[i].x, frame.m[i][1] = rows[i].y, frame.m[i][2] = rows[i].z;
        Vec3 base = centre + up * 6;
        frame.m[3][0] = base.x, frame.m[3][1] = base.y, frame.m[3][2] = base.z;
        // Goes down the crown, out along the brim to radius 38, then back in underneath to 13,
        // giving the brim a lower side.
        b.lathe(r.head, frame, {{11, 17}, {13.5f, 6}, {15, 4.2f}, {37, 2.5f}, {38, 1}, {13, 0}}, 16, hat);
        // Runs about half a unit outside the crown, and its lower edge sinks into the brim so that
        // no gap shows.
        b.lathe(r.head, frame, {{13.9f, 6.6f}, {15.1f, 3.2f}}, 16, hat_band);
    }
    // Arms in coat sleeves with skin mittens; the right hand grips the lantern's bail.
    for (int sd = 0; sd < 2; ++sd)
    {
        // These references point into m.joints, so no joint may be added while they are in use.
        const Joint& ua = m.joints[r.arm[sd][1]];
        const Joint& fa = m.joints[r.arm[sd][2]];
        const Joint& ha = m.joints[r.arm[sd][3]];
        const Joint& f0 = m.joints[r.arm[sd][4]];
        const Joint& f1 = m.joints[r.arm[sd][5]];
        const Joint& fn = m.joints[r.arm[sd][6]];
        b.ellipsoid(r.arm[sd][0], (m.joints[r.arm[sd][0]].position + ua.position) * 0.5f + v3(0, -1, 0), v3(10, 8, 9),
                    8, 4, coat);
        b.limb(r.arm[sd][1], ua.position, fa.position, 8, 8, 5, coat);
        b.limb(r.arm[sd][2], fa.position, ha.position, 7, 8, 5, coat);
        // The cuff begins 22% of the way from wrist to elbow. Its radius of 8.5 stands clear of
        // the sleeve's 7.
        b.tube(r.arm[sd][2], ha.position + (fa.position - ha.position) * 0.22f, ha.position + v3(0, -1, 0), 8.5f, 8.5f,
               8, coat_dark);
        b.ellipsoid(r.arm[sd][3], (ha.position + f0.position) * 0.5f, v3(6, 6, 6), 8, 4, skin);
        b.limb(r.arm[sd][4], f0.position, f1.position, 5.2f, 8, 4, skin, 0.3f);
        b.limb(r.arm[sd][5], f1.position, fn.position, 4.6f, 8, 4, skin, 0.3f);
    }
    // Legs: grey trousers below the coat, big brown boots.
    for (int sd = 0; sd < 2; ++sd)
    {
        const Joint& th = m.joints[r.leg[sd][0]];
        const Joint& ca = m.joints[r.leg[sd][1]];
        const Joint& ft = m.joints[r.leg[sd][2]];
        const Joint& t0 = m.joints[r.leg[sd][3]];
        const Joint& t1 = m.joints[r.leg[sd][4]];
        b.limb(r.leg[sd][0], th.position, ca.position, 10, 8, 5, trousers);
        b.limb(r.leg[sd][1], ca.position, ft.position + v3(0, 8, 0), 8, 8, 5, trousers);
        // The trouser leg stops 8 above the ankle joint; the boot shaft spans 22 to 2 above it and
        // is wider, so it hides that end.
        b.tube(r.leg[sd][1], ft.position + v3(0, 22, 0), ft.position + v3(0, 2, 0), 9.5f, 10, 10, boots);
        b.ellipsoid(r.leg[sd][2], ft.position + v3(0, -4, 5), v3(11, 8, 14), 10, 5, boots);
        // Both toe pieces start slightly behind their joint, overlapping the part before them so
        // the boot stays closed when the toes bend.
        b.limb(r.leg[sd][3], t0.position + v3(0, -1, -3), t1.position + v3(0, -1, 0), 8.5f, 8, 4, boots, 0.2f, 0.7f);
        b.limb(r.leg[sd][4], t1.position + v3(0, -1, -2), t1.position + v3(0, -1, 8), 8, 8, 4, boots, 0.2f, 0.65f);
    }
    b.paint_texture();

    // Indexed by joint first, then frame, and sized in full here because the loop below assigns by
    // index.
    m.keys.assign(m.joints.size(), std::vector<Key>(m.total_frames));
    std::vector<Key> k(m.joints.size());
    for (int f = 0; f < m.total_frames; ++f)
    {
        // The walk loop closes at 51 + 56.225 = 107.225, so 107 is the last whole frame inside it.
        // Frames 108 and 109 hold that pose instead of starting another stride.
        pose(r, static_cast<float>(f < 108 ? f : 107), k);
        for (size_t j = 0; j < m.joints.size(); ++j)
            m.keys[j][f] = k[j];
    }
    // The frame numbers must stay within the ranges pose uses for each action. The walk's are 7
    // apart, about an eighth of its loop, so one more step after 100 lands on 107, where the cycle
    // meets 51 again.
    m.motions = {{"recycle", {1, 8, 16, 24, 30, 36, 42, 49}}, {"walk", {51, 58, 65, 72, 79, 86, 93, 100}}};
    return m;
}

} // namespace assetgen
