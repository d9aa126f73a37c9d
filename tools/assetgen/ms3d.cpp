// Writing and reading back MilkShape 3D version 4 files, little-endian and unpadded.
#include "assetgen.h"

#include <cstring>

namespace assetgen
{
namespace
{

// Integers are cut to the width being written without complaint, so a count of 65536 passed to u16
// would be stored as 0. Callers keep their values in range.
class Out
{
  public:
    std::vector<uint8_t> bytes;
    void u8(int v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void u16(int v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
    }
    void f32(float f)
    {
        // The bits are copied rather than converted, so 1.0f goes out as 00 00 80 3F.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void text(const std::string& s, size_t n)
    {
        // Exactly n bytes are written: at most n - 1 characters, then zeros, so the field ends in
        // a zero even when the string is cut. "body" in a field of 32 gives 4 letters and 28
        // zeros.
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() && i + 1 < n ? static_cast<uint8_t>(s[i]) : 0);
    }
};

// Failure is sticky: once a read runs past the end, ok stays false, later reads give zero or an
// empty string and pos stops moving. A caller can therefore read a whole record and test ok
// afterwards. The byte vector is held by reference and must outlive the reader.
class In
{
  public:
    In(const std::vector<uint8_t>& b) : b_(b) {}
    bool ok = true;
    size_t pos = 0;
    bool need(size_t n)
    {
        // The subtraction is unsigned and would wrap to a huge number if pos were beyond the end;
        // the last test catches that case.
        if (!ok || b_.size() - pos < n || pos > b_.size())
            ok = false;
        return ok;
    }
    int u8()
    {
        return need(1) ? b_[pos++] : 0;
    }
    int u16()
    {
        if (!need(2))
            return 0;
        int v = b_[pos] | (b_[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(b_[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    float f32()
    {
        uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string text(size_t n)
    {
        if (!need(n))
            return std::string();
        std::string s(reinterpret_cast<const char*>(&b_[pos]), n);
        pos += n;
        // A field with no zero byte keeps its full n characters, because find then gives npos. The
        // ten-letter signature is read that way.
        return s.substr(0, s.find('\0'));
    }

  private:
    const std::vector<uint8_t>& b_;
};

} // namespace

// Records have no padding or offsets, so the order and width of each write here must match the
// reads in parse_ms3d. The vertex, triangle, joint and key counts are 16 bits wide, and fps must
// not be zero when there are keys.
std::vector<uint8_t> write_ms3d(const Model& m)
{
    Out o;
    o.text("MS3D000000", 11); // ten letters; the terminating byte of the helper is dropped below
    o.bytes.pop_back();
    o.u32(4);
    o.u16(static_cast<int>(m.vertices.size()));
    for (const Vertex& v : m.vertices)
    {
        o.u8(0);
        o.f32(v.p.x);
        o.f32(v.p.y);
        o.f32(v.p.z);
        // The bone is stored as a signed byte: -1, for no bone, becomes 0xFF and reads back as -1.
        // An index above 127 would come back negative.
        o.u8(static_cast<uint8_t>(static_cast<int8_t>(v.bone)));
        o.u8(v.references > 255 ? 255 : v.references);
    }
    o.u16(static_cast<int>(m.triangles.size()));
    for (const Triangle& t : m.triangles)
    {
        o.u16(0);
        for (int k = 0; k < 3; ++k)
            o.u16(t.v[k]);
        // The format holds a normal for each corner; the model has one per face, so it is repeated
        // three times.
        for (int k = 0; k < 3; ++k)
        {
            o.f32(t.normal.x);
            o.f32(t.normal.y);
            o.f32(t.normal.z);
        }
        for (int k = 0; k < 3; ++k)
            o.f32(t.s[k]);
        for (int k = 0; k < 3; ++k)
            o.f32(t.t[k]);
        o.u8(1);
        o.u8(0);
    }
    // One group with every triangle, using the one material.
    o.u16(1);
    o.u8(0);
    o.text("body", 32);
    o.u16(static_cast<int>(m.triangles.size()));
    for (size_t i = 0; i < m.triangles.size(); ++i)
        o.u16(static_cast<int>(i));
    o.u8(0);
    o.u16(1);
    o.text("skin", 32);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, zero[4] = {0, 0, 0, 1};
    for (float f : ambient)
        o.f32(f);
    for (float f : diffuse)
        o.f32(f);
    for (float f : zero)
        o.f32(f);
    for (float f : zero)
        o.f32(f);
    o.f32(0);    // shininess
    o.f32(1.0f); // transparency: opaque
    o.u8(0);     // mode
    o.text(m.texture, 128);
    o.text("", 128);
    o.f32(m.fps);
    o.f32(0);
    o.u32(static_cast<uint32_t>(m.total_frames));
    o.u16(static_cast<int>(m.joints.size()));
    for (size_t j = 0; j < m.joints.size(); ++j)
    {
        const Joint& jt = m.joints[j];
        o.u8(0);
        o.text(jt.name, 32);
        o.text(jt.parent, 32);
        o.f32(jt.file_rotation.x);
        o.f32(jt.file_rotation.y);
        o.f32(jt.file_rotation.z);
        o.f32(jt.file_position.x);
        o.f32(jt.file_position.y);
        o.f32(jt.file_position.z);
        const std::vector<Key> none;
        // A model may have fewer key lists than joints; the joints beyond them get zero keys.
        const std::vector<Key>& keys = j < m.keys.size() ? m.keys[j] : none;
        o.u16(static_cast<int>(keys.size()));
        o.u16(static_cast<int>(keys.size()));
        for (size_t k = 0; k < keys.size(); ++k)
        {
            // Key times are in seconds: key 10 at 20 frames a second is stored as 0.5. The
            // rotation keys go out as one run and the position keys as a second, with equal counts
            // and times, which skin_at_frame relies on to pair them by index.
            o.f32(static_cast<float>(k) / m.fps);
            o.f32(keys[k].rotation.x);
            o.f32(keys[k].rotation.y);
            o.f32(keys[k].rotation.z);
        }
        for (size_t k = 0; k < keys.size(); ++k)
        {
            o.f32(static_cast<float>(k) / m.fps);
            o.f32(keys[k].position.x);
            o.f32(keys[k].position.y);
            o.f32(keys[k].position.z);
        }
    }
    // The usual comment block: sub-version 1 and no comments.
    o.u32(1);
    for (int i = 0; i < 4; ++i)
        o.u32(0);
    return o.bytes;
}

// A wrong signature or version returns before m is touched. A file that ends early returns false
// with m partly filled, so m is to be used only after true. Vertex and material indices are passed
// on as stored, without a check against the lists they point into.
bool parse_ms3d(const std::vector<uint8_t>& bytes, ParsedModel& m, std::string& error)
{
    In in(bytes);
    if (in.text(10) != "MS3D000000" || in.u32() != 4)
    {
        error = "not an MS3D version 4 file";
        return false;
    }
    m = ParsedModel();
    int n = in.u16();
    // Testing ok in the loop stops a large count in a short file after the first incomplete
    // record, instead of adding thousands of zero ones.
    for (int i = 0; i < n && in.ok; ++i)
    {
        Vertex v;
        in.u8();
        v.p.x = in.f32();
        v.p.y = in.f32();
        v.p.z = in.f32();
        v.bone = static_cast<int8_t>(in.u8());
        v.references = in.u8();
        m.vertices.push_back(v);
    }
    n = in.u16();
    for (int i = 0; i < n && in.ok; ++i)
    {
        Triangle t;
        in.u16();
        for (int k = 0; k < 3; ++k)
            t.v[k] = in.u16();
        Vec3 normals[3];
        for (int k = 0; k < 3; ++k)
        {
            normals[k].x = in.f32();
            normals[k].y = in.f32();
            normals[k].z = in.f32();
        }
        t.normal = normals[0];
        // The model keeps one normal per face, so three equal corner normals collapse into one,
        // and a difference in any component gives the zero vector.
        for (int k = 1; k < 3; ++k)
            if (normals[k].x != normals[0].x || normals[k].y != normals[0].y || normals[k].z != normals[0].z)
                t.normal = v3(0, 0, 0); // corners disagree: the checks reject it
        for (int k = 0; k < 3; ++k)
            t.s[k] = in.f32();
        for (int k = 0; k < 3; ++k)
            t.t[k] = in.f32();
        in.u8();
        in.u8();
        m.triangles.push_back(t);
    }
    n = in.u16();
    for (int i = 0; i < n && in.ok; ++i)
    {
        ParsedModel::Group g;
        in.u8();
        in.text(32);
        int c = in.u16();
        for (int k = 0; k < c && in.ok; ++k)
            g.triangles.push_back(in.u16());
        g.material = static_cast<int8_t>(in.u8());
        m.groups.push_back(g);
    }
    n = in.u16();
    for (int i = 0; i < n && in.ok; ++i)
    {
        ParsedModel::Material mt;
        in.text(32);
        for (float& f : mt.ambient)
            f = in.f32();
        for (float& f : mt.diffuse)
            f = in.f32();
        // Specular and emissive colour, four floats each, are read past to keep the position
        // right; the single float after them is the shininess.
        for (int k = 0; k < 8; ++k)
            in.f32();
        in.f32();
        mt.transparency = in.f32();
        in.u8();
        mt.texture = in.text(128);
        in.text(128);
        m.materials.push_back(mt);
    }
    m.fps = in.f32();
    in.f32();
    m.total_frames = static_cast<int>(in.u32());
    n = in.u16();
    for (int i = 0; i < n && in.ok; ++i)
    {
        ParsedModel::PJoint j;
        in.u8();
        j.name = in.text(32);
        j.parent = in.text(32);
        j.rotation.x = in.f32();
        j.rotation.y = in.f32();
        j.rotation.z = in.f32();
        j.position.x = in.f32();
        j.position.y = in.f32();
        j.position.z = in.f32();
        // Both counts come before either run of keys. The declarators are evaluated left to right,
        // so r is the rotation count and p the position count.
        int r = in.u16(), p = in.u16();
        for (int k = 0; k < r && in.ok; ++k)
        {
            float t = in.f32();
            Vec3 v;
            v.x = in.f32();
            v.y = in.f32();
            v.z = in.f32();
            j.rotation_keys.push_back({t, v});
        }
        for (int k = 0; k < p && in.ok; ++k)
        {
            float t = in.f32();
            Vec3 v;
            v.x = in.f32();
            v.y = in.f32();
            v.z = in.f32();
            j.position_keys.push_back({t, v});
        }
        m.joints.push_back(j);
    }
    // One test covers the reads above because failure is sticky. Bytes after the joints, such as
    // the comment block, are not looked at.
    if (!in.ok)
    {
        error = "the file ends inside its records";
        return false;
    }
    return true;
}

} // namespace assetgen
