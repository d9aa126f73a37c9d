// Poses for the checks: a model's vertices at a frame, skinned the way the running system skins them, and its
// bounding radius as the system computes it.
#include "assetgen.h"

#include <algorithm>
#include <map>

namespace assetgen
{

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
        if (jt.rotation_keys.size() >= 2 && jt.rotation_keys.size() == jt.position_keys.size())
        {
            for (size_t k = 0; k < jt.rotation_keys.size(); ++k)
            {
                float kf = jt.rotation_keys[k].first * m.fps;
                if (kf == frame)
                {
                    Mat4 key = joint_matrix(jt.rotation_keys[k].second, jt.position_keys[k].second);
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
        index.emplace(jt.name, static_cast<int>(j));
    }
    if (current)
        *current = cur_abs;
    std::vector<Vec3> out(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        int b = m.vertices[i].bone;
        if (b < 0 || static_cast<size_t>(b) >= n)
            out[i] = m.vertices[i].p;
        else
            out[i] = transform_point(m.vertices[i].p, inverse_affine(bind_abs[b]) * cur_abs[b]);
    }
    return out;
}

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

} // namespace assetgen
