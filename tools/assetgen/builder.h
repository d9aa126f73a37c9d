// Builds a model out of closed shells, each bound rigidly to one joint, and paints the atlas cell each shell maps to.
#pragma once

#include "assetgen.h"

#include <map>
#include <utility>

namespace assetgen
{

enum class Paint
{
    shaded, // lighter on top, darker underneath
    glow,   // bright core fading to the rim colour: lamp glass, lantern chimney
    flat,
    two_tone, // the first colour for the top of the island, the second, bright, for its last third
};

struct Colour
{
    int r, g, b;
};

class Builder
{
  public:
    Builder(Model& model, int texture_size, int cell_size);

    int joint(const std::string& name, const std::string& parent, Vec3 position);
    int joint(const std::string& name, const std::string& parent, Vec3 position, const Mat4& orientation);
    int index(const std::string& name) const;
    // Works out the angles and offsets the file stores, relative to each parent's bind frame.
    void finish_skeleton();

    int cell(Colour colour, Paint paint = Paint::shaded, Colour second = {0, 0, 0});

    // A surface of revolution about the local y axis: profile points (radius, height) from top to bottom, mapped to
    // model space by frame (rows: local x, local y, local z, origin). Ends with a non-zero radius are capped.
    void lathe(int bone, const Mat4& frame, const std::vector<std::pair<float, float>>& profile, int segments,
               int cell_index);
    void ellipsoid(int bone, Vec3 centre, Vec3 radii, int segments, int rings, int cell_index,
                   const Mat4& turn = Mat4());
    // An ellipsoid stretched from a to b (a at the top of its texture), with the given radius across.
    void limb(int bone, Vec3 a, Vec3 b, float radius, int segments, int rings, int cell_index, float overshoot = 0.15f,
              float flatten = 1.0f);
    // A closed cylinder (or cone frustum) from a to b.
    void tube(int bone, Vec3 a, Vec3 b, float radius_a, float radius_b, int segments, int cell_index);

    void paint_texture();

  private:
    Model& model_;
    int size_, cell_size_, per_row_;
    struct Cell
    {
        Colour colour, second;
        Paint paint;
    };
    std::vector<Cell> cells_;
    std::map<std::string, int> names_;
};

Mat4 frame_along(Vec3 a, Vec3 b, float radius_x, float radius_z);

// Smooth (cosine-eased) interpolation through (frame, value) pairs; held flat outside them.
float curve(float f, const std::vector<std::pair<float, float>>& points);

} // namespace assetgen
