// Contact sheets: each model from above and from its right side at several frames of every motion, skinned the
// way the running system skins it, drawn by a small software rasteriser with lambert shading and the texture.
#include "assetgen.h"

#include <algorithm>
#include <cfloat>
#include <map>

namespace assetgen
{

// Matrices act on row vectors, so a joint's absolute matrix is its local one times its parent's.
// One pass is enough because parents are listed before their children; a parent name not yet met
// makes the joint a root. If current is given it receives the absolute matrices of the frame, in
// joint order.
std::vector<Vec3> skin_at_frame(const ParsedModel& m, float frame, std::vector<Mat4>* current)
{
    const size_t n = m.joints.size();
    std::vector<Mat4> bind_abs(n), cur_abs(n);
    std::map<std::string, int> index;
    for (size_t j = 0; j < n; ++j)
    {
        const auto& jt = m.joints[j];
        Mat4 bind_local = joint_matrix(jt.rotation, jt.position);
        // Keys are relative to the bind pose; outside the keys (and with fewer than two) the joint keeps its bind pose.
        Mat4 cur_local = bind_local;
        // Rotation and position keys are paired by index and the time is taken from the rotation
        // key, so the two lists must be equally long.
        if (jt.rotation_keys.size() >= 2 && jt.rotation_keys.size() == jt.position_keys.size())
        {
            for (size_t k = 0; k < jt.rotation_keys.size(); ++k)
            {
                // Seconds become frames: 0.5 s at 20 frames a second is frame 10. The match is
                // exact and nothing is interpolated, so a frame between two keys shows the bind
                // pose.
                float kf = jt.rotation_keys[k].first * m.fps;
                if (kf == frame)
                {
                    Mat4 key = joint_matrix(jt.rotation_keys[k].second, jt.position_keys[k].second);
                    // With row vectors the left factor acts first, so the key moves the joint
                    // within its own bind axes.
                    cur_local = key * bind_local;
                    break;
                }
            }
        }
        auto p = index.find(jt.parent);
        if (jt.parent.empty() || p == index.end())
        {
            bind_abs[j] = bind_local;
            cur_abs[j] = cur_local;
        }
        else
        {
            bind_abs[j] = bind_local * bind_abs[p->second];
            cur_abs[j] = cur_local * cur_abs[p->second];
        }
        // The name is added after the parent lookup, so a joint naming itself counts as a root.
        // For duplicate names emplace keeps the first.
        index.emplace(jt.name, static_cast<int>(j));
    }
    if (current)
        *current = cur_abs;
    std::vector<Vec3> out(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        int b = m.vertices[i].bone;
        // A vertex without a valid bone stays where it was authored. Otherwise the inverse bind
        // matrix takes it into the joint's space and the current matrix brings it back out in the
        // new pose.
        if (b < 0 || static_cast<size_t>(b) >= n)
            out[i] = m.vertices[i].p;
        else
            out[i] = transform_point(m.vertices[i].p, inverse_affine(bind_abs[b]) * cur_abs[b]);
    }
    return out;
}

// The centre is the mean over triangle corners, not over vertices: a vertex shared by five
// triangles weighs five times, and one used by none has no effect. The corner indices must lie
// within the vertex list.
float bounding_radius(const ParsedModel& m)
{
    double sx = 0, sy = 0, sz = 0;
    size_t count = 0;
    for (const Triangle& t : m.triangles)
        for (int k = 0; k < 3; ++k)
        {
            Vec3 p = m.vertices[t.v[k]].p;
            sx += p.x;
            sy += p.y;
            sz += p.z;
            ++count;
        }
    if (count == 0)
        return 0;
    Vec3 c = v3(static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count));
    float r = 0;
    for (const Triangle& t : m.triangles)
        for (int k = 0; k < 3; ++k)
            r = std::max(r, length(m.vertices[t.v[k]].p - c));
    return r;
}

namespace
{

// The three axes are perpendicular and of unit length, so one scale holds across the tile and
// depth is in model units.
struct View
{
    // Screen right, screen up and towards the viewer, in model axes.
    Vec3 right, up, toward;
};

// Draws one model into the square tile at ox, oy with no perspective. The depth buffer spans the
// sheet and larger values are nearer, so a second call on the same tile hides correctly against
// the first. pos holds one position for each vertex of m.
void draw(Image& img, std::vector<float>& depth, int ox, int oy, int size, const View& v, float scale, Vec3 centre,
          const ParsedModel& m, const std::vector<Vec3>& pos, const Image& tex)
{
    const Vec3 light = normalize(v3(0.35f, 0.85f, 0.4f));
    for (const Triangle& t : m.triangles)
    {
        Vec3 p[3];
        float sx[3], sy[3], sz[3];
        for (int k = 0; k < 3; ++k)
        {
            p[k] = pos[t.v[k]];
            Vec3 d = p[k] - centre;
            sx[k] = ox + size * 0.5f + dot(d, v.right) * scale;
            sy[k] = oy + size * 0.5f - dot(d, v.up) * scale;
            sz[k] = dot(d, v.toward);
        }
        Vec3 n = normalize(cross(p[1] - p[0], p[2] - p[0]));
        if (dot(n, v.toward) <= 0)
            continue; // facing away: outward winding makes this the back
        // Shade runs from 0.38 facing away from the light to 1.08 facing it, which is why the
        // colour is capped at 255 below.
        float shade = 0.38f + 0.7f * std::max(0.0f, dot(n, light));
        // Clipping to the tile keeps a model that reaches past its edge out of the neighbouring
        // tiles.
        int minx = std::max(ox, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        int maxx = std::min(ox + size - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        int miny = std::max(oy, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        int maxy = std::min(oy + size - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        // This is twice the signed area on screen. Triangles seen almost edge-on are dropped
        // before it is used as a divisor.
        float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-6f)
            continue;
        for (int y = miny; y <= maxy; ++y)
            for (int x = minx; x <= maxx; ++x)
            {
                float px = x + 0.5f, py = y + 0.5f;
                // Each weight is the area opposite its corner divided by the whole. Both carry the
                // same sign inside the triangle, so the test below works for either winding on
                // screen.
                float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
                size_t di = static_cast<size_t>(y) * img.width + x;
                if (z <= depth[di])
                    continue;
                depth[di] = z;
                float u = w0 * t.s[0] + w1 * t.s[1] + w2 * t.s[2];
                float w = w0 * t.t[0] + w1 * t.t[1] + w2 * t.t[2];
                // Nearest texel, without wrapping: at a width of 256, u = 0.5 gives column 128,
                // and u = 1 would give 256 and is held at 255.
                int tx = std::clamp(static_cast<int>(u * tex.width), 0, tex.width - 1);
                int ty = std::clamp(static_cast<int>(w * tex.height), 0, tex.height - 1);
                const uint8_t* c = &tex.rgb[(static_cast<size_t>(ty) * tex.width + tx) * 3];
                uint8_t* o = &img.rgb[di * 3];
                for (int ch = 0; ch < 3; ++ch)
                    o[ch] = static_cast<uint8_t>(std::min(255.0f, c[ch] * shade));
            }
    }
}

} // namespace

// Each motion takes two rows, top view over side view, with one column per listed frame. Four
// motions of eight frames make a sheet of 1280 by 1280 pixels. The result is that of writing the
// PNG.
bool render_contact_sheet(const ParsedModel& model, const Image& tex, const std::vector<Model::Motion>& motions,
                          bool z_up, const std::string& path, const Attachment& attachment)
{
    const int cell = 160;
    size_t columns = 1;
    for (const auto& mo : motions)
        columns = std::max(columns, mo.frames.size());
    Image img;
    img.width = static_cast<int>(columns) * cell;
    img.height = static_cast<int>(motions.size()) * 2 * cell;
    img.rgb.assign(static_cast<size_t>(img.width) * img.height * 3, 0);
    std::vector<float> depth(static_cast<size_t>(img.width) * img.height, -FLT_MAX);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
        {
            bool odd = ((x / cell) + (y / cell)) % 2;
            uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
            p[0] = odd ? 92 : 104;
            p[1] = odd ? 100 : 112;
            p[2] = odd ? 120 : 132;
        }
    // One scale for the whole sheet, from the extent over every frame shown.
    auto placed = [&](float frame) {
        std::vector<Vec3> pos = skin_at_frame(model, frame);
        // Model z becomes height and y turns into -z. The minus sign makes this a rotation rather
        // than a mirror image, so the winding stays outward and the culling in draw still works.
        if (z_up) // the lantern is drawn turned upright and stretched as the scene places it
            for (Vec3& p : pos)
                p = v3(p.x * 70, p.z * 60, -p.y * 70);
        return pos;
    };
    // The box starts inside out so that the first point sets both ends.
    Vec3 lo = v3(FLT_MAX, FLT_MAX, FLT_MAX), hi = v3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const auto& mo : motions)
        for (int f : mo.frames)
            for (const Vec3& p : placed(static_cast<float>(f)))
            {
                lo = v3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = v3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
    Vec3 centre = (lo + hi) * 0.5f;
    float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // The largest extent fills 148 of the 160 pixels, leaving 6 on each side. An attachment is not
    // measured, so it may be clipped at the tile's edge.
    float scale = (cell - 12) / std::max(extent, 1e-6f);
    const View top{v3(1, 0, 0), v3(0, 0, 1), v3(0, 1, 0)};
    const View side{v3(0, 0, 1), v3(0, 1, 0), v3(1, 0, 0)};
    for (size_t r = 0; r < motions.size(); ++r)
        for (size_t c = 0; c < motions[r].frames.size(); ++c)
        {
            std::vector<Vec3> pos = placed(static_cast<float>(motions[r].frames[c]));
            int ox = static_cast<int>(c) * cell;
            draw(img, depth, ox, static_cast<int>(2 * r) * cell, cell, top, scale, centre, model, pos, tex);
            int oy = static_cast<int>(2 * r + 1) * cell;
            // Ground line in the side view.
            int gy = oy + cell / 2 + static_cast<int>(centre.y * scale);
            // Height 0 lies centre.y * scale below the middle of the tile: 50 at scale 1 is row
            // 130. The line is drawn before the model and leaves the depth alone, so the model
            // covers it.
            if (gy >= oy && gy < oy + cell)
                for (int x = ox; x < ox + cell; ++x)
                {
                    uint8_t* p = &img.rgb[(static_cast<size_t>(gy) * img.width + x) * 3];
                    p[0] = p[1] = p[2] = 60;
                }
            draw(img, depth, ox, oy, cell, side, scale, centre, model, pos, tex);
            if (attachment.model)
            {
                // The lantern upright at the hand's position less its drop, at its own world size.
                std::vector<Mat4> joints;
                skin_at_frame(model, static_cast<float>(motions[r].frames[c]), &joints);
                const Mat4& j = joints[attachment.joint];
                Vec3 hand = v3(j.m[3][0], j.m[3][1], j.m[3][2]);
                std::vector<Vec3> lp = skin_at_frame(*attachment.model, 0);
                // The sheet is in the carrier's model units, so world sizes are divided by its
                // scale: at a scale of 0.5 a drop of 10 becomes 20.
                float k = 1.0f / attachment.model_scale;
                // A rigid attachment turns with the joint, its placement being applied first in
                // the joint's axes. The other kind takes just the hand's position and stays
                // upright however the hand is turned.
                if (attachment.rigid)
                {
                    Mat4 world = attachment.placement * j;
                    for (Vec3& p : lp)
                        p = transform_point(p, world);
                }
                else
                    for (Vec3& p : lp)
                        p = v3(hand.x + p.x * 70 * k, hand.y - attachment.drop * k + p.z * 60 * k,
                               hand.z - p.y * 70 * k);
                draw(img, depth, ox, static_cast<int>(2 * r) * cell, cell, top, scale, centre, *attachment.model, lp,
                     *attachment.texture);
                draw(img, depth, ox, oy, cell, side, scale, centre, *attachment.model, lp, *attachment.texture);
            }
        }
    return write_png(path, img);
}

} // namespace assetgen
