// assetgen: builds the characters, their textures and the credits picture, packs the four archives the program
// carries, writes their manifest, and refuses to finish when any figure the running system relies on is wrong.
//
//   assetgen <output folder>
#include "assetgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>

#include <zlib.h>

using namespace assetgen;

namespace
{

// Counted over the whole run. main() reads it at the end to decide on the manifest and the exit
// code.
int failures = 0;

// Reports and carries on, so one run can list several faults. Callers that cannot go on after a
// failed check must return themselves.
void check(bool ok, const std::string& what)
{
    if (!ok)
    {
        std::fprintf(stderr, "assetgen: check failed: %s\n", what.c_str());
        ++failures;
    }
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // A short write is remembered, not returned at once, so that the file is still closed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk just at the close, so its result counts as well. fclose()
    // stands first so that it runs even after a short write.
    return std::fclose(f) == 0 && ok;
}

// bytes holds the unpacked content; pack() compresses it without changing it.
struct Entry
{
    std::string name;
    std::vector<uint8_t> bytes;
};

// resource is used in messages and in the manifest; it is not stored in the packed file.
struct Archive
{
    int resource;
    std::string file;
    std::vector<Entry> entries;
};

const int zlib_level = 6; // its streams start with 78 9C, like every entry the reader has known
// The buffer check_archive() unpacks into. An entry that unpacks to more than this fails there.
const size_t reader_capacity = 2000000;

// Layout: a 4-byte total, then for each entry a 32-byte name, a 4-byte packed size and the zlib
// stream. The total counts the streams alone: packed sizes 100 and 50 give a total of 150 in a
// file of 4 + 2 * 36 + 150 = 226 bytes. The sizes are also appended to packed_sizes in entry order
// for the manifest.
std::vector<uint8_t> pack(const Archive& a, std::vector<uLongf>& packed_sizes)
{
    std::vector<uint8_t> body;
    uint32_t total = 0;
    for (const Entry& e : a.entries)
    {
        // compressBound() gives the worst case, so the output fits. compress2() then replaces n
        // with the real size, and just that much of z is copied below.
        uLongf n = compressBound(static_cast<uLong>(e.bytes.size()));
        std::vector<uint8_t> z(n);
        if (compress2(z.data(), &n, e.bytes.data(), static_cast<uLong>(e.bytes.size()), zlib_level) != Z_OK)
        {
            std::fprintf(stderr, "assetgen: compress2 failed for %s\n", e.name.c_str());
            std::exit(1);
        }
        // The zero fill and the copy of at most 31 characters leave a terminating zero in the
        // field. A longer name is cut and reported as a failed check.
        char name[32] = {0};
        check(e.name.size() <= 31, "entry name at most 31 characters: " + e.name);
        std::memcpy(name, e.name.data(), std::min<size_t>(e.name.size(), 31));
        body.insert(body.end(), name, name + 32);
        // Sizes are written low byte first by shifting, so the result does not depend on the
        // machine; le32() reads them back.
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<uint8_t>((n >> (8 * i)) & 0xFF));
        body.insert(body.end(), z.begin(), z.begin() + static_cast<long>(n));
        total += static_cast<uint32_t>(n);
        packed_sizes.push_back(n);
    }
    // The total leads the file but is known after the last entry, which is why the body is
    // collected separately.
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((total >> (8 * i)) & 0xFF));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

uint32_t le32(const uint8_t* p)
{
    // The top byte is made unsigned before the shift, as it could otherwise run into the sign bit
    // of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks a packed archive exactly as the program's reader does and checks names, order, sizes and the total.
void check_archive(const std::vector<uint8_t>& bytes, const Archive& a)
{
    const std::string where = "archive " + std::to_string(a.resource) + ": ";
    if (bytes.size() < 4)
    {
        check(false, where + "too short");
        return;
    }
    uint32_t total = le32(bytes.data()), sum = 0;
    // at is the offset of the current entry's header, just past the total. It advances by 36 plus
    // the packed size, so a wrong size also upsets the entries that follow.
    size_t at = 4;
    for (const Entry& e : a.entries)
    {
        // 36 is the name field plus the size field. Without a full header nothing further can be
        // located, so the walk ends here.
        if (at + 36 > bytes.size())
        {
            check(false, where + "entry header past the end");
            return;
        }
        // One byte more than the field, so the name ends in a zero even if all 32 bytes are used.
        char name[33] = {0};
        std::memcpy(name, &bytes[at], 32);
        check(e.name == name, where + "entry " + e.name + " in its place");
        uint32_t n = le32(&bytes[at + 32]);
        check(at + 36 + n <= bytes.size(), where + "entry " + e.name + " inside the archive");
        std::vector<uint8_t> out(reader_capacity);
        // On entry this is the room in the buffer, afterwards the unpacked length.
        uLongf length = reader_capacity;
        int rc = uncompress(out.data(), &length, &bytes[at + 36], n);
        check(rc == Z_OK, where + e.name + " unpacks within the reader's buffer");
        // If unpacking failed, that was already reported, so the comparison passes and does not
        // add a second failure.
        check(rc != Z_OK || (length == e.bytes.size() && std::memcmp(out.data(), e.bytes.data(), length) == 0),
              where + e.name + " unpacks to its bytes");
        check(bytes[at + 36] == 0x78 && bytes[at + 37] == 0x9C, where + e.name + " is a zlib stream");
        sum += n;
        at += 36 + n;
    }
    // Together with the check of the total, this catches bytes left over after the entries and a
    // sum that disagrees with them.
    check(at == bytes.size(), where + "nothing after the last entry");
    check(total == sum, where + "total equals the sum of the packed sizes");
}

// Judges the bytes as written, by parsing them again; src supplies the expected names and the
// texture size. m is an output as well: main() later takes frames, positions and manifest figures
// from it. A covered_frames of 0 skips the demand for key coverage.
void check_model(const Model& src, const std::vector<uint8_t>& bytes, ParsedModel& m,
                 const std::vector<std::pair<std::string, std::string>>& skeleton, int covered_frames)
{
    const std::string where = src.entry + ": ";
    std::string error;
    if (!parse_ms3d(bytes, m, error))
    {
        check(false, where + error);
        return;
    }
    check(m.vertices.size() <= 65535 && m.triangles.size() <= 65535, where + "16-bit counts");
    check(m.joints.size() == skeleton.size(), where + "joint count " + std::to_string(skeleton.size()));
    check(m.joints.size() <= 35, where + "at most 35 joints");
    // Holds the names met so far. A parent must already be in it, so that a single pass over the
    // joints can build each one from a finished parent.
    std::set<std::string> earlier;
    // Stops at the shorter list; a difference in length has been reported above, and the shared
    // part is still compared.
    for (size_t j = 0; j < m.joints.size() && j < skeleton.size(); ++j)
    {
        check(m.joints[j].name == skeleton[j].first, where + "joint " + std::to_string(j) + " is " + skeleton[j].first);
        check(m.joints[j].parent == skeleton[j].second, where + "parent of " + skeleton[j].first);
        check(m.joints[j].parent.empty() || earlier.count(m.joints[j].parent), where + "parents first");
        earlier.insert(m.joints[j].name);
    }
    // Bone ids: every vertex on a valid joint, or -1 throughout for a model without joints.
    for (const Vertex& v : m.vertices)
    {
        // A model without joints must have -1 on each vertex, since there is no joint that an
        // index could mean.
        if (m.joints.empty())
            check(v.bone == -1, where + "bone id -1 throughout");
        else
            check(v.bone >= 0 && v.bone < static_cast<int>(m.joints.size()), where + "valid bone id");
    }
    // End joints carry no vertices.
    for (const Vertex& v : m.vertices)
        if (v.bone >= 0 && static_cast<size_t>(v.bone) < m.joints.size())
            check(m.joints[v.bone].name.find("Nub") == std::string::npos, where + "no vertices on an end joint");
    check(m.groups.size() == 1, where + "one group");
    if (m.groups.size() == 1)
    {
        check(m.groups[0].material == 0, where + "group uses material 0");
        // Counts how often the group names each triangle. The equal sizes and a count of 1
        // throughout rule out missing, repeated and out-of-range entries.
        std::vector<int> seen(m.triangles.size(), 0);
        for (int t : m.groups[0].triangles)
            if (t >= 0 && static_cast<size_t>(t) < seen.size())
                seen[t]++;
        bool once = m.groups[0].triangles.size() == m.triangles.size();
        for (int s : seen)
            once = once && s == 1;
        check(once, where + "the group holds every triangle once");
    }
    check(m.materials.size() == 1 && m.materials[0].texture == src.texture, where + "one material naming its texture");
    // Keys: equal counts, equal strictly increasing times on whole frames, covering the behaviours' frames.
    for (const auto& j : m.joints)
    {
        check(j.rotation_keys.size() == j.position_keys.size(), where + j.name + " equal key counts");
        // Starts below zero so that a first key at time 0 counts as an increase.
        float last = -1;
        for (size_t k = 0; k < j.rotation_keys.size() && k < j.position_keys.size(); ++k)
        {
            float t = j.rotation_keys[k].first;
            check(t == j.position_keys[k].first, where + j.name + " key times agree");
            check(t > last, where + j.name + " key times increase");
            last = t;
            float frame = t * m.fps;
            // Times are stored in seconds as floats. The frame number divided by the rate and
            // multiplied again must give the same float, or a lookup by frame could land just
            // beside the key.
            check(frame == std::round(frame) && static_cast<float>(static_cast<int>(frame)) / m.fps * m.fps == frame,
                  where + j.name + " key times round-trip to whole frames");
        }
        // Frames count from 0, so 148 covered frames need a last key at frame 147 or later, and
        // the first key at time 0.
        if (covered_frames > 0)
            check(!j.rotation_keys.empty() && j.rotation_keys.front().first == 0 &&
                      j.rotation_keys.back().first * m.fps >= covered_frames - 1,
                  where + j.name + " keys cover the behaviours' frames");
    }
    // Normals: unit, outward (the winding's cross product), no degenerate triangles; UVs inside their margins.
    const float margin = 4.0f / src.texture_size;
    // The border here is 4 texels from the edge of the whole texture, 0.0156 at 256. lathe() keeps
    // at least 5 texels inside each cell, so its islands meet this.
    for (const Triangle& t : m.triangles)
    {
        bool indices = true;
        for (int k = 0; k < 3; ++k)
            indices = indices && t.v[k] < static_cast<int>(m.vertices.size());
        check(indices, where + "vertex indices in range");
        // The remaining tests read vertices through these indices, so a bad triangle is skipped
        // once it has been reported.
        if (!indices)
            continue;
        Vec3 p0 = m.vertices[t.v[0]].p, p1 = m.vertices[t.v[1]].p, p2 = m.vertices[t.v[2]].p;
        Vec3 c = cross(p1 - p0, p2 - p0);
        // The cross product's length is twice the area. Near zero it has no usable direction, and
        // the comparison with the normal would mean nothing.
        check(length(c) > 1e-7f, where + "no degenerate triangle");
        check(std::fabs(length(t.normal) - 1) < 1e-4f, where + "unit normals, equal on every corner");
        // A cosine above 0.999 allows about 2.6 degrees between the stored normal and the one the
        // corners give.
        check(dot(normalize(c), t.normal) > 0.999f, where + "normal along the winding");
        for (int k = 0; k < 3; ++k)
            check(t.s[k] >= margin && t.s[k] <= 1 - margin && t.t[k] >= margin && t.t[k] <= 1 - margin,
                  where + "texture coordinates inside the border margin");
    }
    // Outward winding per closed shell: shells share no vertices, so they are the connected components.
    std::vector<int> parent(m.vertices.size());
    // Union-find over the vertices: each starts as its own root, and the triangles below merge
    // their corners' sets.
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    // Returns the root of x and shortens the path on the way by pointing a vertex at its
    // grandparent, which keeps later searches quick.
    auto find = [&](int x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    // Corners 1 and 2 join corner 0. After the loop, two vertices have the same root exactly when
    // a chain of triangles connects them.
    for (const Triangle& t : m.triangles)
        for (int k = 1; k < 3; ++k)
            parent[find(t.v[k])] = find(t.v[0]);
    // Summed per root, so that a shell turned inside out cannot hide behind the larger volume of
    // the others.
    std::map<int, double> volume;
    // Counts edges with their direction: a triangle 3, 7, 9 adds 3 to 7, 7 to 9 and 9 to 3.
    std::map<std::pair<int, int>, int> edges;
    for (const Triangle& t : m.triangles)
    {
        Vec3 p0 = m.vertices[t.v[0]].p, p1 = m.vertices[t.v[1]].p, p2 = m.vertices[t.v[2]].p;
        volume[find(t.v[0])] += dot(p0, cross(p1, p2));
        for (int k = 0; k < 3; ++k)
            edges[{t.v[k], t.v[(k + 1) % 3]}]++;
    }
    for (const auto& v : volume)
        check(v.second > 0, where + "every shell wound outward");
    // Closed and consistently wound: every directed edge is matched by exactly one edge the other way.
    bool closed = true;
    for (const auto& e : edges)
    {
        // A neighbour with the same winding runs along the shared edge the other way, so 3 to 7
        // needs one 7 to 3. A hole, a flipped triangle or an edge shared by three triangles breaks
        // this.
        auto back = edges.find({e.first.second, e.first.first});
        closed = closed && e.second == 1 && back != edges.end() && back->second == 1;
    }
    check(closed, where + "every shell closed and consistently wound");
}

// Looks at the decoded picture, because lossy coding moves the values that paint_texture() kept
// away from black.
void check_jpeg(const std::vector<uint8_t>& bytes, int size, const std::string& name)
{
    Image img;
    check(decode_jpeg(bytes, img), name + " decodes");
    check(img.width == size && img.height == size, name + " is " + std::to_string(size) + " square");
    bool black = false;
    for (size_t i = 0; i + 2 < img.rgb.size(); i += 3)
        black = black || (img.rgb[i] == 0 && img.rgb[i + 1] == 0 && img.rgb[i + 2] == 0);
    check(!black, name + " has no texel at exact black");
}

void check_bmp(const std::vector<uint8_t>& b)
{
    // 118 bytes of headers and palette plus 128 rows of 128 bytes.
    check(b.size() == 16502, "credits picture is 16502 bytes");
    // The tests below read fixed offsets, so they need the full size.
    if (b.size() != 16502)
        return;
    check(b[0] == 'B' && b[1] == 'M' && le32(&b[2]) == 16502 && le32(&b[10]) == 118, "credits file header");
    // The info header starts at offset 14: its own size, width, height, planes and bits per pixel,
    // no compression, then the size of the pixel data and the number of palette entries.
    check(le32(&b[14]) == 40 && le32(&b[18]) == 256 && le32(&b[22]) == 128 && b[26] == 1 && b[28] == 4 &&
              le32(&b[30]) == 0 && le32(&b[34]) == 16384 && le32(&b[46]) == 16,
          "credits info header");
    for (int i = 0; i < 16; ++i)
    {
        // The palette follows 14 + 40 bytes of headers, with 4 bytes per colour. The byte order
        // does not matter for a test on black.
        const uint8_t* c = &b[54 + 4 * i];
        bool black = c[0] == 0 && c[1] == 0 && c[2] == 0;
        check(black == (i == 0), "only palette entry 0 is black");
    }
}

// The joint tables the program addresses by index and by name.
std::vector<std::pair<std::string, std::string>> expected_zib()
{
    // The order is the contract, because a joint's place is its index. The eight trunk joints take
    // 0 to 7, the arms 8 to 15, the legs 16 to 29 and the tail 30 and 31: 32 in all, within the
    // limit of 35.
    std::vector<std::pair<std::string, std::string>> s = {{"Bip01", ""},
                                                          {"Bip01 Pelvis", "Bip01"},
                                                          {"Bip01 Spine", "Bip01 Pelvis"},
                                                          {"Bip01 Spine1", "Bip01 Spine"},
                                                          {"Bip01 Spine2", "Bip01 Spine1"},
                                                          {"Bip01 Neck", "Bip01 Spine2"},
                                                          {"Bip01 Head", "Bip01 Neck"},
                                                          {"Bip01 HeadNub", "Bip01 Head"}};
    // The whole left arm comes before the right one, so the left clavicle is 8 and the right one
    // 12. The clavicles hang from the neck.
    for (const char* side : {"L", "R"})
    {
        std::string p = std::string("Bip01 ") + side + " ";
        s.push_back({p + "Clavicle", "Bip01 Neck"});
        s.push_back({p + "UpperArm", p + "Clavicle"});
        s.push_back({p + "Forearm", p + "UpperArm"});
        s.push_back({p + "Hand", p + "Forearm"});
    }
    // Seven joints per leg: the left thigh is 16 and the right one 23.
    for (const char* side : {"L", "R"})
    {
        std::string p = std::string("Bip01 ") + side + " ";
        s.push_back({p + "Thigh", "Bip01 Pelvis"});
        s.push_back({p + "Calf", p + "Thigh"});
        s.push_back({p + "Foot", p + "Calf"});
        s.push_back({p + "Toe0", p + "Foot"});
        s.push_back({p + "Toe01", p + "Toe0"});
        s.push_back({p + "Toe02", p + "Toe01"});
        s.push_back({p + "Toe0Nub", p + "Toe02"});
    }
    s.push_back({"Bip01 Tail", "Bip01 Pelvis"});
    s.push_back({"Bip01 TailNub", "Bip01 Tail"});
    return s;
}

std::vector<std::pair<std::string, std::string>> expected_mavo()
{
    const auto zib = expected_zib();
    // The trunk is shared with the first table, so a change to its first eight joints alters both
    // skeletons.
    std::vector<std::pair<std::string, std::string>> s(zib.begin(), zib.begin() + 8);
    // Seven joints per arm put the left at 8 to 14 and the right at 15 to 21. Joint 20, which
    // main() tests as the lantern hand, is therefore "Bip01 R Finger01"; a joint inserted before
    // it would shift that index.
    for (const char* side : {"L", "R"})
    {
        std::string p = std::string("Bip01 ") + side + " ";
        s.push_back({p + "Clavicle", "Bip01 Neck"});
        s.push_back({p + "UpperArm", p + "Clavicle"});
        s.push_back({p + "Forearm", p + "UpperArm"});
        s.push_back({p + "Hand", p + "Forearm"});
        s.push_back({p + "Finger0", p + "Hand"});
        s.push_back({p + "Finger01", p + "Finger0"});
        s.push_back({p + "Finger0Nub", p + "Finger01"});
    }
    // Six joints per leg, from 22 to 33, and no tail: 34 joints in all.
    for (const char* side : {"L", "R"})
    {
        std::string p = std::string("Bip01 ") + side + " ";
        s.push_back({p + "Thigh", "Bip01 Pelvis"});
        s.push_back({p + "Calf", p + "Thigh"});
        s.push_back({p + "Foot", p + "Calf"});
        s.push_back({p + "Toe0", p + "Foot"});
        s.push_back({p + "Toe01", p + "Toe0"});
        s.push_back({p + "Toe0Nub", p + "Toe01"});
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: assetgen <output folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    // The result is not looked at, because the folder may already exist. If it cannot be used,
    // writing the first archive fails and ends the run.
    mkdir(out.c_str(), 0755);

    Model zib = build_zib(), mavo = build_mavo(), helmet = build_helmet(), lantern = build_lantern();
    // One model on its way through the checks. model points at the locals above, which live until
    // main() ends; the byte vectors and parsed are filled in the loop below.
    struct Built
    {
        Model* model;
        std::vector<std::pair<std::string, std::string>> skeleton;
        int covered;
        std::vector<uint8_t> ms3d, jpeg;
        ParsedModel parsed;
    };
    // The order matters: later code uses built[0] to built[3] for Zib, Mavo, the helmet and the
    // lantern. The numbers are the frames that the keys must cover, 0 for the two without motions.
    std::vector<Built> built = {{&zib, expected_zib(), 148, {}, {}, {}},
                                {&mavo, expected_mavo(), 108, {}, {}, {}},
                                {&helmet, {{"Hat", ""}}, 0, {}, {}, {}},
                                {&lantern, {}, 0, {}, {}, {}}};
    // Taken by reference because the loop stores its results for the archives, the motion checks
    // and the manifest.
    for (Built& b : built)
    {
        b.ms3d = write_ms3d(*b.model);
        b.jpeg = encode_jpeg(b.model->image, 92);
        // Fills b.parsed from the written bytes, so it has to come before each later use of
        // built[].parsed.
        check_model(*b.model, b.ms3d, b.parsed, b.skeleton, b.covered);
        check_jpeg(b.jpeg, b.model->texture_size, b.model->texture);
    }
    check(helmet.joints.size() == 1 && helmet.keys.empty(), "the helmet's joint has no keys");
    {
        // Between two keys the system slerps: inside a motion, no joint turns by more than 60 degrees per frame.
        // Where one motion ends and the next begins the frame jumps instead, so those pairs are not compared.
        const std::vector<int> zib_starts = {1, 25, 40, 78, 148}, mavo_starts = {1, 51, 108};
        // Just the first two models have motions.
        for (int m = 0; m < 2; ++m)
        {
            const ParsedModel& p = built[m].parsed;
            const std::vector<int>& starts = m == 0 ? zib_starts : mavo_starts;
            float worst = 0;
            for (const auto& j : p.joints)
                for (size_t k = 1; k < j.rotation_keys.size(); ++k)
                {
                    // Key k is taken as frame k, which counts on one key for each frame from 0 on.
                    int frame = static_cast<int>(k);
                    // Skips the pair that leads into a motion's first frame: with 25 in the list,
                    // the turn from frame 24 to 25 is left out.
                    if (std::find(starts.begin(), starts.end(), frame) != starts.end())
                        continue;
                    // A zero offset leaves pure rotations, which is what the trace formula needs.
                    Mat4 a = joint_matrix(j.rotation_keys[k - 1].second, v3(0, 0, 0));
                    Mat4 b = joint_matrix(j.rotation_keys[k].second, v3(0, 0, 0));
                    float trace = 0;
                    // Summing the products of matching elements gives the trace of one rotation
                    // times the other's transpose, that is, of the turn between them.
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            trace += a.m[r][c] * b.m[r][c];
                    // For a turn by an angle, the trace is 1 + 2 cos(angle): a trace of 2 gives a
                    // cosine of 0.5 and so 60 degrees. The limits are needed because rounding can
                    // push the cosine of equal rotations just past 1, where acos gives NaN.
                    float angle = std::acos(std::max(-1.0f, std::min(1.0f, (trace - 1) / 2)));
                    worst = std::max(worst, angle);
                }
            check(worst < 60.0f * 3.14159265f / 180.0f,
                  built[m].model->entry + ": turns per frame well under 90 degrees");
            std::printf("assetgen: %s turns a joint by at most %.1f degrees per frame\n", built[m].model->entry.c_str(),
                        worst * 180.0f / 3.14159265f);
        }
    }
    {
        // The lantern hangs 36 world units below Mavo's joint 20: that hand stays high in every frame.
        const ParsedModel& p = built[1].parsed;
        // The height is taken from the vertices as stored in the file, not from an animated frame.
        float top = 0;
        for (const Vertex& v : p.vertices)
            top = std::max(top, v.p.y);
        // Starts at the full height, so the first lower frame replaces it.
        float lowest = top;
        for (int f = 0; f < p.total_frames; ++f)
        {
            std::vector<Mat4> joints;
            skin_at_frame(p, static_cast<float>(f), &joints);
            // The wrong joint count was reported earlier; this keeps a short skeleton from being
            // read past its end. The last row of a joint's matrix holds its position, and element
            // 1 is the height.
            if (joints.size() > 20)
                lowest = std::min(lowest, joints[20].m[3][1]);
        }
        // For a figure 60 units tall, the hand may not drop below 20.
        check(lowest >= top / 3, "Mavo's lantern hand at least a third of his height above the ground");
        std::printf("assetgen: Mavo %.1f tall, lantern hand at least %.1f up\n", top, lowest);
    }
    std::vector<uint8_t> credits = build_credits_bmp();
    check_bmp(credits);

    // The archives stand in the same order as built and as expected_names below, which is read
    // with the same index.
    std::vector<Archive> archives = {
        {121, "zib.zpk", {{zib.entry, built[0].ms3d}, {zib.texture, built[0].jpeg}}},
        {128,
         "mavo.zpk",
         {{mavo.entry, built[1].ms3d}, {mavo.texture, built[1].jpeg}, {"copyright_256x128.bmp", credits}}},
        {143, "helmet.zpk", {{helmet.entry, built[2].ms3d}, {helmet.texture, built[2].jpeg}}},
        {159, "lantern.zpk", {{lantern.entry, built[3].ms3d}, {lantern.texture, built[3].jpeg}}}};
    // The names and order the program and the materials look for.
    const char* expected_names[4][3] = {{"Zib_05.ms3d", ".\\ZibsZib-low-256x256.jpg", nullptr},
                                        {"Mavo_06.ms3d", ".\\Mavo-Texture.jpg", "copyright_256x128.bmp"},
                                        {"zib-helmet.ms3d", ".\\zibhelmet.JPG", nullptr},
                                        {"lantern.ms3d", ".\\lantern.jpg", nullptr}};
    std::string manifest = "# Generated by assetgen: figures of the packed archives and the models inside them.\n";
    for (size_t a = 0; a < archives.size(); ++a)
    {
        const Archive& ar = archives[a];
        // Each archive has three places to compare, and null means that the place must stay empty.
        // A missing entry and an unwanted third one both fail.
        for (size_t e = 0; e < 3; ++e)
        {
            const char* want = expected_names[a][e];
            check(want ? e < ar.entries.size() && ar.entries[e].name == want : e >= ar.entries.size(),
                  "entry order in archive " + std::to_string(ar.resource));
        }
        std::vector<uLongf> packed;
        std::vector<uint8_t> bytes = pack(ar, packed);
        // Runs before the file is written but does not stop the writing. A failed check shows in
        // the exit code and in the manifest not being written.
        check_archive(bytes, ar);
        if (!write_file(out + "/" + ar.file, bytes))
        {
            std::fprintf(stderr, "assetgen: cannot write %s/%s\n", out.c_str(), ar.file.c_str());
            return 1;
        }
        // Adds up to the same figure as the first 4 bytes of the archive.
        uint32_t total = 0;
        for (uLongf n : packed)
            total += static_cast<uint32_t>(n);
        manifest += "archive\t" + std::to_string(ar.resource) + "\t" + ar.file + "\ttotal\t" + std::to_string(total) +
                    "\tbytes\t" + std::to_string(bytes.size()) + "\n";
        // Entries are numbered from 1 in the manifest. packed has the same order as entries
        // because pack() appends one size for each.
        for (size_t e = 0; e < ar.entries.size(); ++e)
            manifest += "entry\t" + std::to_string(ar.resource) + "\t" + std::to_string(e + 1) + "\t" +
                        ar.entries[e].name + "\tpacked\t" + std::to_string(packed[e]) + "\tunpacked\t" +
                        std::to_string(ar.entries[e].bytes.size()) + "\n";
    }
    // The figures come from the parsed files, so the manifest describes what was written rather
    // than what was meant.
    for (const Built& b : built)
    {
        const ParsedModel& p = b.parsed;
        // The first joint stands for the model. Without joints, as for the lantern, both counts
        // are 0.
        size_t rk = p.joints.empty() ? 0 : p.joints[0].rotation_keys.size();
        size_t pk = p.joints.empty() ? 0 : p.joints[0].position_keys.size();
        // Starting at the opposite ends of a signed byte's range lets the first vertex set both. A
        // model without joints ends with -1 for both.
        int lo = 127, hi = -128;
        for (const Vertex& v : p.vertices)
            lo = std::min(lo, v.bone), hi = std::max(hi, v.bone);
        char radius[32];
        std::snprintf(radius, sizeof radius, "%.3f", bounding_radius(p));
        manifest += "model\t" + b.model->entry + "\tvertices\t" + std::to_string(p.vertices.size()) + "\ttriangles\t" +
                    std::to_string(p.triangles.size()) + "\tgroups\t" + std::to_string(p.groups.size()) +
                    "\tmaterials\t" + std::to_string(p.materials.size()) + "\tjoints\t" +
                    std::to_string(p.joints.size()) + "\tfps\t" + std::to_string(static_cast<int>(p.fps)) +
                    "\ttotal_frames\t" + std::to_string(p.total_frames) + "\trotation_keys\t" + std::to_string(rk) +
                    "\tposition_keys\t" + std::to_string(pk) + "\tmin_bone\t" + std::to_string(lo) + "\tmax_bone\t" +
                    std::to_string(hi) + "\tradius\t" + radius + "\ttexture\t" + b.model->texture + "\n";
        for (size_t j = 0; j < p.joints.size(); ++j)
            manifest += "joint\t" + b.model->entry + "\t" + std::to_string(j) + "\t" + p.joints[j].name + "\t" +
                        p.joints[j].parent + "\n";
        // The frames worth looking at in each motion, for the renders of the models through the program's draw.
        for (const Model::Motion& motion : b.model->motions)
        {
            std::string frames;
            // The comma goes before each number but the first, giving for instance 3,10,17.
            for (int f : motion.frames)
                frames += (frames.empty() ? "" : ",") + std::to_string(f);
            manifest += "motion\t" + b.model->entry + "\t" + motion.name + "\t" + frames + "\n";
        }
    }
    // Tested last, so that the faults of all models and archives have been printed before the run
    // ends.
    if (failures)
    {
        std::fprintf(stderr, "assetgen: %d checks failed\n", failures);
        return 1;
    }
    // Written last, and just when no check failed.
    if (!write_file(out + "/manifest.txt", std::vector<uint8_t>(manifest.begin(), manifest.end())))
        return 1;
    return 0;
}
