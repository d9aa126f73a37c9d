// Shell construction and atlas painting.
#include "builder.h"

#include <cstdio>
#include <cstdlib>

namespace assetgen
{

// per_row_ is a whole-number division, so the atlas holds per_row_ * per_row_ cells: a 256 texture
// with 64 cells gives 4 per row and 16 in all. cell(), lathe() and paint_texture() all turn a cell
// index into a place with this one number.
Builder::Builder(Model& model, int texture_size, int cell_size)
    : model_(model), size_(texture_size), cell_size_(cell_size), per_row_(texture_size / cell_size)
{
    model_.texture_size = texture_size;
}

int Builder::joint(const std::string& name, const std::string& parent, Vec3 position)
{
    return joint(name, parent, position, Mat4());
}

// Parents must be added before their children, because the parent is looked up by name at once.
// position and orientation are in model space; finish_skeleton() later derives the parent-relative
// values from them.
int Builder::joint(const std::string& name, const std::string& parent, Vec3 position, const Mat4& orientation)
{
    Joint j;
    j.name = name;
    j.parent = parent;
    j.parent_index = parent.empty() ? -1 : index(parent);
    // index() gives -1 for an unknown name, the same value that marks a root, so the name has to
    // be tested too. Otherwise a misspelt parent would quietly become a second root.
    if (!parent.empty() && j.parent_index < 0)
    {
        std::fprintf(stderr, "assetgen: parent %s of %s is not defined before it\n", parent.c_str(), name.c_str());
        std::exit(1);
    }
    j.position = position;
    j.orientation = orientation;
    int i = static_cast<int>(model_.joints.size());
    // Adding a name twice keeps both joints but makes later lookups find the newer one.
    names_[name] = i;
    model_.joints.push_back(j);
    return i;
}

int Builder::index(const std::string& name) const
{
    auto it = names_.find(name);
    return it == names_.end() ? -1 : it->second;
}

// Call this after the last joint(). It reads the model-space fields and writes just the file_
// fields, so neither the loop order nor a repeated call changes the result.
void Builder::finish_skeleton()
{
    for (Joint& j : model_.joints)
    {
        if (j.parent_index < 0)
        {
            j.file_rotation = angles_of(j.orientation);
            j.file_position = j.position;
            continue;
        }
        const Joint& p = model_.joints[j.parent_index];
        Mat4 parent_inverse = inverse_affine(p.orientation);
        // Points are row vectors, so a child's model orientation is its local one times the
        // parent's; multiplying by the inverse on the right leaves the local part.
        j.file_rotation = angles_of(j.orientation * parent_inverse);
        // The offset is also expressed in the parent's axes. With an unturned parent at (0, 10,
        // 0), a child at (0, 14, 0) stores (0, 4, 0).
        j.file_position = transform_vector(j.position - p.position, parent_inverse);
    }
}

// Returns the cell with the same paint and both colours if there is one, so shells can share it.
// The second colour counts even for paints that do not use it: two flat cells that differ just
// there take two places.
int Builder::cell(Colour colour, Paint paint, Colour second)
{
    for (size_t i = 0; i < cells_.size(); ++i)
    {
        const Cell& c = cells_[i];
        if (c.paint == paint && c.colour.r == colour.r && c.colour.g == colour.g && c.colour.b == colour.b &&
            c.second.r == second.r && c.second.g == second.g && c.second.b == second.b)
            return static_cast<int>(i);
    }
    if (static_cast<int>(cells_.size()) >= per_row_ * per_row_)
    {
        std::fprintf(stderr, "assetgen: texture atlas of %s is full\n", model_.entry.c_str());
        std::exit(1);
    }
    cells_.push_back({colour, second, paint});
    return static_cast<int>(cells_.size()) - 1;
}

// Builds rings of vertices from the profile, joins neighbouring rings with triangles, then settles
// winding, normals and reference counts for the new triangles. The profile must have at least one
// point. No vertex is shared with an earlier shell, which check_model() in main.cpp relies on to
// tell shells apart.
void Builder::lathe(int bone, const Mat4& frame, const std::vector<std::pair<float, float>>& profile, int segments,
                    int cell_index)
{
    const float pi = 3.14159265358979f;
    const int first_vertex = static_cast<int>(model_.vertices.size());
    const int first_triangle = static_cast<int>(model_.triangles.size());
    // Island inside its cell, with a margin of dilated colour around it.
    const float margin = cell_size_ >= 64 ? 8.0f : 5.0f;
    // Cells are numbered row by row: with 4 per row, index 5 is column 1, row 1. In a 256 texture
    // with 64 cells, column 0 then maps u from 8/256 to 56/256.
    const int cx = cell_index % per_row_, cy = cell_index / per_row_;
    const float u0 = (cx * cell_size_ + margin) / size_, u1 = ((cx + 1) * cell_size_ - margin) / size_;
    const float w0 = (cy * cell_size_ + margin) / size_, w1 = ((cy + 1) * cell_size_ - margin) / size_;

    struct Row
    {
        int first; // first vertex index
        bool pole; // one vertex only
        float v;
    };
    std::vector<Row> rows;
    auto add_vertex = [&](Vec3 local) {
        Vertex v;
        v.p = transform_point(local, frame);
        v.bone = bone;
        model_.vertices.push_back(v);
        return static_cast<int>(model_.vertices.size()) - 1;
    };
    const int n = static_cast<int>(profile.size());
    // Flat caps for open ends: an extra pole row at the end's height.
    std::vector<std::pair<float, float>> full;
    // A radius above zero leaves a hole at that end. The extra point at the same height and radius
    // 0 closes it with a flat fan.
    if (profile.front().first > 0)
        full.push_back({0.0f, profile.front().second});
    full.insert(full.end(), profile.begin(), profile.end());
    if (profile.back().first > 0)
        full.push_back({0.0f, profile.back().second});
    (void)n;
    const int rows_n = static_cast<int>(full.size());
    for (int i = 0; i < rows_n; ++i)
    {
        Row r;
        r.first = static_cast<int>(model_.vertices.size());
        // v is spread evenly over the rows, not by height. A capped tube has 4 rows, so each cap
        // and the side take a third of the island.
        r.v = w0 + (w1 - w0) * (rows_n > 1 ? float(i) / float(rows_n - 1) : 0.0f);
        float radius = full[i].first, h = full[i].second;
        // A pole is one vertex shared by its whole fan. A ring of radius 0 would give coincident
        // vertices and triangles without area.
        r.pole = radius <= 0;
        if (r.pole)
            add_vertex(v3(0, h, 0));
        else
            for (int j = 0; j < segments; ++j)
            {
                // The ring stops one step short of the full turn; the last quad reuses vertex 0,
                // which keeps the shell closed.
                float a = 2 * pi * j / segments;
                add_vertex(v3(radius * std::cos(a), h, radius * std::sin(a)));
            }
        rows.push_back(r);
    }
    // Texture coordinates belong to triangle corners, not vertices, so the seam vertex can carry
    // u0 in one triangle and u1 in another.
    auto add_triangle = [&](int a, int b, int c, float ua, float va, float ub, float vb, float uc, float vc) {
        Triangle t;
        t.v[0] = a;
        t.v[1] = b;
        t.v[2] = c;
        t.s[0] = ua;
        t.s[1] = ub;
        t.s[2] = uc;
        t.t[0] = va;
        t.t[1] = vb;
        t.t[2] = vc;
        model_.triangles.push_back(t);
    };
    auto u_at = [&](float j) { return u0 + (u1 - u0) * j / segments; };
    for (int i = 0; i + 1 < rows_n; ++i)
    {
        const Row &a = rows[i], &b = rows[i + 1];
        for (int j = 0; j < segments; ++j)
        {
            // The vertex index wraps but the texture position does not: with 8 segments, the last
            // quad joins vertices 7 and 0 while u runs from 7/8 to the island's end.
            int j1 = (j + 1) % segments;
            if (a.pole && b.pole)
                continue;
            if (a.pole)
                add_triangle(a.first, b.first + j, b.first + j1, u_at(j + 0.5f), a.v, u_at(j), b.v, u_at(j + 1), b.v);
            else if (b.pole)
                add_triangle(a.first + j, b.first, a.first + j1, u_at(j), a.v, u_at(j + 0.5f), b.v, u_at(j + 1), a.v);
            else
            {
                add_triangle(a.first + j, b.first + j, b.first + j1, u_at(j), a.v, u_at(j), b.v, u_at(j + 1), b.v);
                add_triangle(a.first + j, b.first + j1, a.first + j1, u_at(j), a.v, u_at(j + 1), b.v, u_at(j + 1), a.v);
            }
        }
    }
    // Orient the shell outward: a closed shell wound outward has a positive signed volume.
    const int last_triangle = static_cast<int>(model_.triangles.size());
    // The sum is six times the signed volume, and its sign is all that is used. It also catches a
    // frame that mirrors the shell, which turns the winding round.
    double volume = 0;
    for (int t = first_triangle; t < last_triangle; ++t)
    {
        const Triangle& tr = model_.triangles[t];
        Vec3 p0 = model_.vertices[tr.v[0]].p, p1 = model_.vertices[tr.v[1]].p, p2 = model_.vertices[tr.v[2]].p;
        volume += dot(p0, cross(p1, p2));
    }
    for (int t = first_triangle; t < last_triangle; ++t)
    {
        Triangle& tr = model_.triangles[t];
        if (volume < 0)
        {
            // Swapping two corners reverses the winding; their texture coordinates must move with
            // them.
            std::swap(tr.v[1], tr.v[2]);
            std::swap(tr.s[1], tr.s[2]);
            std::swap(tr.t[1], tr.t[2]);
        }
        Vec3 p0 = model_.vertices[tr.v[0]].p, p1 = model_.vertices[tr.v[1]].p, p2 = model_.vertices[tr.v[2]].p;
        // Taken after the swap, since the cross product changes sign with the winding.
        tr.normal = normalize(cross(p1 - p0, p2 - p0));
        for (int k = 0; k < 3; ++k)
            model_.vertices[tr.v[k]].references++;
    }
    (void)first_vertex;
}

// The profile is a unit circle's half from height 1 to -1. With 4 rings the radii are 0, 0.71, 1,
// 0.71, 0.
void Builder::ellipsoid(int bone, Vec3 centre, Vec3 radii, int segments, int rings, int cell_index, const Mat4& turn)
{
    const float pi = 3.14159265358979f;
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i)
    {
        float a = pi * i / rings;
        // The end radii are set to exact zero because the sine may miss it by rounding. A tiny
        // positive rest would make lathe() add a minute ring and a cap.
        profile.push_back({i == 0 || i == rings ? 0.0f : std::sin(a), std::cos(a)});
    }
    // Applied from left to right: the radii stretch the sphere along its own axes, then it is
    // turned, then moved to its centre.
    Mat4 frame = scaling(radii) * turn * translation(centre);
    lathe(bone, frame, profile, segments, cell_index);
}

// Makes a frame whose local y axis points from b to a with unit length, so profile heights stay in
// model units while x and z are scaled by the radii. a and b must differ.
Mat4 frame_along(Vec3 a, Vec3 b, float radius_x, float radius_z)
{
    Vec3 d = a - b;
    Vec3 axis = normalize(d);
    // The reference must not be nearly parallel to the axis, or the cross product shrinks towards
    // zero. Within about 26 degrees of z, x is used instead.
    Vec3 ref = std::fabs(axis.z) < 0.9f ? v3(0, 0, 1) : v3(1, 0, 0);
    Vec3 e1 = normalize(cross(axis, ref));
    // This order keeps the frame right-handed: for an axis of (0, 1, 0), e1 is (1, 0, 0) and e2 is
    // (0, 0, 1).
    Vec3 e2 = cross(e1, axis);
    Mat4 f;
    Vec3 rows[3] = {e1 * radius_x, axis, e2 * radius_z};
    for (int i = 0; i < 3; ++i)
    {
        f.m[i][0] = rows[i].x;
        f.m[i][1] = rows[i].y;
        f.m[i][2] = rows[i].z;
    }
    Vec3 mid = (a + b) * 0.5f;
    f.m[3][0] = mid.x;
    f.m[3][1] = mid.y;
    f.m[3][2] = mid.z;
    return f;
}

void Builder::limb(int bone, Vec3 a, Vec3 b, float radius, int segments, int rings, int cell_index, float overshoot,
                   float flatten)
{
    const float pi = 3.14159265358979f;
    // The overshoot is shared by both ends: a length of 10 with 0.15 gives a half of 5.75, so the
    // shape reaches 0.75 past a and b.
    float half = length(a - b) * 0.5f * (1 + overshoot);
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i)
    {
        float t = pi * i / rings;
        profile.push_back({i == 0 || i == rings ? 0.0f : std::sin(t), std::cos(t) * half});
    }
    lathe(bone, frame_along(a, b, radius, radius * flatten), profile, segments, cell_index);
}

void Builder::tube(int bone, Vec3 a, Vec3 b, float radius_a, float radius_b, int segments, int cell_index)
{
    float half = length(a - b) * 0.5f;
    // The frame has unit radii, so the profile carries the real ones. An end with radius 0 becomes
    // a pole and gives a cone.
    lathe(bone, frame_along(a, b, 1, 1), {{radius_a, half}, {radius_b, -half}}, segments, cell_index);
}

static int clamp_channel(int v)
{
    // Never exact black: the texture loader keys black out, and JPEG noise must not reach it.
    return v < 28 ? 28 : (v > 255 ? 255 : v);
}

// Run this after the last call to cell(); a cell added later would stay plain grey in the picture.
void Builder::paint_texture()
{
    Image& img = model_.image;
    img.width = img.height = size_;
    img.rgb.assign(static_cast<size_t>(size_) * size_ * 3, 0);
    // Unused cells get a neutral mid grey so nothing in the atlas is black.
    for (size_t i = 0; i < img.rgb.size(); ++i)
        img.rgb[i] = 96;
    for (size_t c = 0; c < cells_.size(); ++c)
    {
        const Cell& cell = cells_[c];
        int x0 = static_cast<int>(c) % per_row_ * cell_size_, y0 = static_cast<int>(c) / per_row_ * cell_size_;
        for (int y = 0; y < cell_size_; ++y)
            for (int x = 0; x < cell_size_; ++x)
            {
                // fy runs over the whole cell, not over the island inside the margin. In a 64 cell
                // the island spans 0.125 to 0.875, so shading there goes from about 1.16 down to
                // 0.78.
                float fy = (y + 0.5f) / cell_size_, fx = (x + 0.5f) / cell_size_;
                float r = cell.colour.r, g = cell.colour.g, b = cell.colour.b;
                if (cell.paint == Paint::shaded)
                {
                    // Painted modelling light: the scene is seen from above and the diffuse term is weak.
                    float k = 1.22f - 0.5f * fy;
                    r *= k;
                    g *= k;
                    b *= k;
                }
                else if (cell.paint == Paint::two_tone)
                {
                    // Measured on the island of a 64 cell, 0.62 lies about two thirds down, where
                    // the second colour takes over.
                    if (fy >= 0.62f)
                    {
                        r = cell.second.r;
                        g = cell.second.g;
                        b = cell.second.b;
                    }
                }
                else if (cell.paint == Paint::glow)
                {
                    // d is 0 in the middle and 1 at the top and bottom edges. At fy 0.75, d is 0.5
                    // and k is 0.75, so three quarters of the first colour remain.
                    float d = std::fabs(fy - 0.5f) * 2;
                    float k = 1 - d * d;
                    r = cell.second.r + (r - cell.second.r) * k;
                    g = cell.second.g + (g - cell.second.g) * k;
                    b = cell.second.b + (b - cell.second.b) * k;
                }
                // A faint, fixed speckle so large areas do not look plastic.
                unsigned h = static_cast<unsigned>((x0 + x) * 73856093u) ^ static_cast<unsigned>((y0 + y) * 19349663u);
                h = (h ^ (h >> 13)) * 1274126177u;
                // Gives -4 to 4. The same step goes to all three channels, so it changes
                // brightness rather than hue.
                int n = static_cast<int>((h >> 24) % 9) - 4;
                (void)fx;
                uint8_t* p = &img.rgb[(static_cast<size_t>(y0 + y) * size_ + (x0 + x)) * 3];
                p[0] = static_cast<uint8_t>(clamp_channel(static_cast<int>(r) + n));
                p[1] = static_cast<uint8_t>(clamp_channel(static_cast<int>(g) + n));
                p[2] = static_cast<uint8_t>(clamp_channel(static_cast<int>(b) + n));
            }
    }
}

// The points must be non-empty and sorted by frame. From (0, 0) to (10, 4), frame 2.5 gives t
// 0.25, s about 0.146 and a value of about 0.59.
float curve(float f, const std::vector<std::pair<float, float>>& points)
{
    if (f <= points.front().first)
        return points.front().second;
    if (f >= points.back().first)
        return points.back().second;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto &a = points[i], &b = points[i + 1];
        // Where two points share a frame, the segment before them matches first, so the curve
        // jumps there without a division by zero.
        if (f >= a.first && f <= b.first)
        {
            float t = (f - a.first) / (b.first - a.first);
            float s = 0.5f - 0.5f * std::cos(t * 3.14159265358979f);
            return a.second + (b.second - a.second) * s;
        }
    }
    return points.back().second;
}

} // namespace assetgen
