// The effect framework's programs on a real device: two GLSL texts, blocks written at offsets, passes.
#include "d3d9/device_bridge.h"
#include "scene.h"

#include <cstring>
#include <string>
#include <vector>

using namespace zmvo_test;
using platform::d3d9::create_shader_program;
using platform::d3d9::program_block;
using platform::d3d9::release_shader_program;
using platform::d3d9::set_shader_pass;
using platform::d3d9::ShaderProgram;
using platform::d3d9::UniformBlock;
using platform::d3d9::write_block;

namespace
{

// Positions in the scene's view pixels mapped as its orthographic camera maps them, so that a program and fixed
// function put a quad on the same pixels.
const char* const kVertex = R"(#version 450
layout(location = 0) in vec3 a_position;
void main()
{
    gl_Position = vec4(a_position.xy * (2.0 / 128.0), a_position.z, 1.0);
}
)";

const char* const kVertexWithOffset = R"(#version 450
layout(location = 0) in vec3 a_position;
uniform vec2 u_pixel_offset;
void main()
{
    gl_Position = vec4(a_position.xy * (2.0 / 128.0), a_position.z, 1.0);
    gl_Position.xy += u_pixel_offset * gl_Position.w;
}
)";

const char* const kBlockColour = R"(#version 450
layout(binding = 2, std140) uniform Colour
{
    vec4 colour;
};
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = colour;
}
)";

constexpr unsigned kColourBinding = 2;

struct Vec4
{
    float x, y, z, w;
};

class ShaderPrograms : public DeviceScene
{
  protected:
    void TearDown() override
    {
        set_shader_pass(device, nullptr);
        for (ShaderProgram* p : programs)
            release_shader_program(device, p);
        DeviceScene::TearDown();
    }

    ShaderProgram* make(const char* vertex, const char* fragment, bool integer_indices = true)
    {
        std::string log;
        ShaderProgram* p = create_shader_program(device, vertex, fragment, integer_indices, &log);
        EXPECT_NE(nullptr, p) << log;
        if (p)
            programs.push_back(p);
        return p;
    }

    // A program drawing the colour of its block, made the current pass.
    UniformBlock* colour_pass(Vec4 colour)
    {
        ShaderProgram* p = make(kVertex, kBlockColour);
        UniformBlock* block = p ? program_block(p, kColourBinding, sizeof(Vec4)) : nullptr;
        EXPECT_NE(nullptr, block);
        if (block)
        {
            EXPECT_TRUE(write_block(block, 0, &colour, sizeof colour));
        }
        set_shader_pass(device, p);
        return block;
    }

    // Which pixels of the last read-back are not black.
    std::vector<bool> coverage() const
    {
        std::vector<bool> lit;
        for (uint32_t p : window.pixels())
            lit.push_back((p & 0xFFFFFF) != 0);
        return lit;
    }

    std::vector<ShaderProgram*> programs;
};

} // namespace

TEST_F(ShaderPrograms, AProgramDrawsTheColourOfItsBlock)
{
    ASSERT_NE(nullptr, colour_pass({0.2f, 0.4f, 0.6f, 1.0f}));
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{51, 102, 153}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(-30), row(0)), Rgb{0, 0, 0}, 0)) << "outside the quad";
}

// The group colours of a character are set between the draws of one pass.
TEST_F(ShaderPrograms, AWriteAfterThePassBeganReachesTheNextDraw)
{
    UniformBlock* block = colour_pass({1, 0, 0, 1});
    ASSERT_NE(nullptr, block);
    quad(-40, -10, -20, 10, 0.5f, 0xFFFFFFFF);
    const float green = 1.0f;
    // Only the green channel: the write lands at its offset and the rest of the copy stays.
    EXPECT_TRUE(write_block(block, 4, &green, sizeof green));
    quad(20, -10, 40, 10, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-30), row(0)), Rgb{255, 0, 0}, 0)) << "the draw before the write";
    EXPECT_TRUE(near_rgb(window.rgb(column(30), row(0)), Rgb{255, 255, 0}, 0)) << "the draw after it";
}

// Skin vertices (FVF 0x1116) carry four bytes of blend indices; an unsigned integer input reads the first as a
// number, a float input reads all four as 0 to 255.
TEST_F(ShaderPrograms, BlendIndicesReachIntegerAndFloatInputs)
{
    const char* const integer_vertex = R"(#version 450
layout(location = 0) in vec3 a_position;
layout(location = 2) in uint a_bone;
flat out uint v_bone;
void main()
{
    gl_Position = vec4(a_position.xy * (2.0 / 128.0), a_position.z, 1.0);
    v_bone = a_bone;
}
)";
    const char* const palette = R"(#version 450
layout(binding = 2, std140) uniform Palette
{
    vec4 colours[4];
};
flat in uint v_bone;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = colours[v_bone];
}
)";
    const char* const float_vertex = R"(#version 450
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_bones;
out vec4 v_colour;
void main()
{
    gl_Position = vec4(a_position.xy * (2.0 / 128.0), a_position.z, 1.0);
    v_colour = vec4(a_bones.xyz / 4.0, 1.0);
}
)";
    const char* const float_fragment = R"(#version 450
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = v_colour;
}
)";
    struct Skin
    {
        float x, y, z;
        uint8_t bones[4];
        float nx, ny, nz, u, v;
    };
    static_assert(sizeof(Skin) == 36, "FVF 0x1116 is 36 bytes");
    auto quad_of = [](float x0, float x1, const uint8_t(&bones)[4]) {
        std::vector<Skin> q;
        for (float y : {10.0f, -10.0f})
            for (float x : {x0, x1})
                q.push_back(Skin{x, y, 0.5f, {bones[0], bones[1], bones[2], bones[3]}, 0, 0, -1, 0, 0});
        return q;
    };
    const uint8_t second[4] = {2, 0, 0, 0}, first_of_many[4] = {1, 3, 3, 3}, spread[4] = {1, 2, 3, 0};
    std::vector<Skin> vertices = quad_of(-50, -30, second);
    for (const auto& q : {quad_of(-10, 10, first_of_many), quad_of(30, 50, spread)})
        vertices.insert(vertices.end(), q.begin(), q.end());
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Skin)), 0x208, 0x1116, D3DPOOL_DEFAULT,
                                                 &vb, nullptr));
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &data, 0));
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Skin));
    vb->Unlock();

    ShaderProgram* integer = make(integer_vertex, palette, true);
    ShaderProgram* floating = make(float_vertex, float_fragment, false);
    ASSERT_TRUE(integer && floating);
    UniformBlock* colours = program_block(integer, kColourBinding, 4 * sizeof(Vec4));
    ASSERT_NE(nullptr, colours);
    const Vec4 table[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    ASSERT_TRUE(write_block(colours, 0, table, sizeof table));

    device->SetFVF(0x1116);
    device->SetStreamSource(0, vb, 0, sizeof(Skin));
    device->BeginScene();
    set_shader_pass(device, integer);
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2));
    set_shader_pass(device, floating);
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 8, 2));
    device->EndScene();
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-40), row(0)), Rgb{0, 255, 0}, 0)) << "joint 2";
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{255, 0, 0}, 0)) << "joint 1, the other bytes ignored";
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(0)), Rgb{64, 128, 191}, 1)) << "bytes 1, 2, 3 as floats";
}

// GL leaves an integer input undefined unless the attribute's signedness matches it: unsigned bytes feed only
// unsigned inputs, and a float input takes no integer attribute. A program whose input disagrees with how it is to
// be fed is refused, with the input named.
TEST_F(ShaderPrograms, ABlendIndexInputOfAnotherTypeThanItsFeedIsRefused)
{
    const auto vertex_reading = [](const char* type, const char* to_float) {
        return std::string("#version 450\nlayout(location = 0) in vec3 a_position;\nlayout(location = 2) in ") + type +
               " a_bone;\nvoid main()\n{\n    gl_Position = vec4(a_position.xy * (2.0 / 128.0), a_position.z + " +
               to_float + ", 1.0);\n}\n";
    };
    const struct
    {
        const char* type;
        const char* to_float;
        bool integer;
        bool accepted;
    } cases[] = {
        {"uint", "float(a_bone) * 1e-6", true, true},     {"uvec4", "float(a_bone.x) * 1e-6", true, true},
        {"vec4", "a_bone.x * 1e-6", false, true},         {"int", "float(a_bone) * 1e-6", true, false},
        {"ivec4", "float(a_bone.y) * 1e-6", true, false}, {"vec4", "a_bone.x * 1e-6", true, false},
        {"uint", "float(a_bone) * 1e-6", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.integer ? " fed integers" : " fed floats"));
        std::string log;
        ShaderProgram* p =
            create_shader_program(device, vertex_reading(c.type, c.to_float), kBlockColour, c.integer, &log);
        EXPECT_EQ(c.accepted, p != nullptr) << log;
        if (p)
            programs.push_back(p);
        else
            EXPECT_NE(std::string::npos, log.find("a_bone")) << log;
    }
}

// After a pass, NULL (or releasing the current program) gives fixed function back, with the state it had.
TEST_F(ShaderPrograms, LeavingThePassDrawsFixedFunctionAsBefore)
{
    D3DMATERIAL9 material{};
    material.Emissive = {0.0f, 0.5f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    window.read();
    const Rgb lit = window.rgb(column(0), row(0));
    ASSERT_TRUE(near_rgb(lit, Rgb{0, 128, 255}, 1)) << "lit by its emissive colour";

    for (bool by_release : {false, true})
    {
        SCOPED_TRACE(by_release ? "the current program released" : "the pass set to NULL");
        ASSERT_NE(nullptr, colour_pass({1, 0, 1, 1}));
        quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
        window.read();
        ASSERT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{255, 0, 255}, 0));
        if (by_release)
        {
            release_shader_program(device, programs.back());
            programs.pop_back();
        }
        else
        {
            set_shader_pass(device, nullptr);
        }
        quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
        window.read();
        EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), lit, 0));
    }
}

// Texts GL refuses give no program and the messages that say why.
TEST_F(ShaderPrograms, TextsThatDoNotBuildGiveTheirMessages)
{
    const char* const unlinkable = R"(#version 450
in vec4 v_never_written;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = v_never_written;
}
)";
    const struct
    {
        const char* name;
        const char* vertex;
        const char* fragment;
        const char* says;
    } cases[] = {
        {"a syntax error in the vertex stage", "#version 450\nvoid main() { gl_Position = vec4(1.0) }\n", kBlockColour,
         "vertex"},
        {"a syntax error in the fragment stage", kVertex, "#version 450\nvoid main() { discard }\n", "fragment"},
        {"stages that do not link", kVertex, unlinkable, "link"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string log;
        EXPECT_EQ(nullptr, create_shader_program(device, c.vertex, c.fragment, true, &log));
        EXPECT_NE(std::string::npos, log.find(c.says)) << log;
        EXPECT_GT(log.size(), std::strlen(c.says) + 20) << "the driver's own message follows: " << log;
    }
    // The device draws on as before.
    unlit();
    quad(-20, -20, 20, 20, 0.5f, 0xFF00FF00);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 255, 0}, 0));
}

// Only the bytes a write changed go up: two writes far apart in one block both reach the draw, and bytes written
// again with their own value leave the rest alone.
TEST_F(ShaderPrograms, WritesFarApartInOneBlockBothReachTheDraw)
{
    const char* const two_colours = R"(#version 450
layout(binding = 2, std140) uniform Colours
{
    vec4 first;
    vec4 filler[62];
    vec4 last;
};
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = first + last;
}
)";
    ShaderProgram* p = make(kVertex, two_colours);
    ASSERT_NE(nullptr, p);
    UniformBlock* block = program_block(p, kColourBinding, 64 * sizeof(Vec4));
    ASSERT_NE(nullptr, block);
    set_shader_pass(device, p);
    const Vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 0}, none{0, 0, 0, 0};
    ASSERT_TRUE(write_block(block, 0, &red, sizeof red));
    quad(-40, -10, -20, 10, 0.5f, 0xFFFFFFFF);
    ASSERT_TRUE(write_block(block, 0, &red, sizeof red));
    ASSERT_TRUE(write_block(block, 63 * sizeof(Vec4), &blue, sizeof blue));
    quad(-10, -10, 10, 10, 0.5f, 0xFFFFFFFF);
    ASSERT_TRUE(write_block(block, 0, &none, sizeof none));
    quad(20, -10, 40, 10, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-30), row(0)), Rgb{255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{255, 0, 255}, 0)) << "the first and the last vector";
    EXPECT_TRUE(near_rgb(window.rgb(column(30), row(0)), Rgb{0, 0, 255}, 0)) << "the last vector kept";
}

// A block must exist at its binding and be covered by its size; writes outside it change nothing.
TEST_F(ShaderPrograms, BlocksAndWritesOutsideThemAreRefused)
{
    ShaderProgram* p = make(kVertex, kBlockColour);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, program_block(p, 5, sizeof(Vec4))) << "no block at binding 5";
    EXPECT_EQ(nullptr, program_block(p, kColourBinding, 8)) << "smaller than the vec4";
    UniformBlock* block = program_block(p, kColourBinding, sizeof(Vec4));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(block, program_block(p, kColourBinding, sizeof(Vec4))) << "the same block again";
    EXPECT_EQ(nullptr, program_block(p, kColourBinding, 2 * sizeof(Vec4))) << "another size for it";

    const Vec4 blue{0, 0, 1, 1};
    ASSERT_TRUE(write_block(block, 0, &blue, sizeof blue));
    const Vec4 red{1, 0, 0, 1};
    EXPECT_FALSE(write_block(block, 4, &red, sizeof red)) << "runs 4 bytes past the end";
    EXPECT_FALSE(write_block(block, SIZE_MAX, &red, 1)) << "an offset that wraps";
    EXPECT_FALSE(write_block(nullptr, 0, &red, sizeof red));
    set_shader_pass(device, p);
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 0, 255}, 0)) << "the refused writes left it blue";
}

// A program that declares u_pixel_offset rasterises like fixed function: an edge a quarter pixel off a pixel
// boundary covers the same pixels both ways, and not without the offset.
TEST_F(ShaderPrograms, ThePixelOffsetPutsEdgesWhereFixedFunctionPutsThem)
{
    auto draw_and_read = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        quad(-19.75f, -19.75f, 19.75f, 19.75f, 0.5f, 0xFFFFFFFF);
        window.read();
        return coverage();
    };
    unlit();
    const std::vector<bool> fixed = draw_and_read();
    ASSERT_EQ(1, (int)fixed[(size_t)row(0) * kSize + column(0)]);

    ShaderProgram* with_offset = make(kVertexWithOffset, kBlockColour);
    ShaderProgram* without = make(kVertex, kBlockColour);
    ASSERT_TRUE(with_offset && without);
    const Vec4 white{1, 1, 1, 1};
    for (ShaderProgram* p : {with_offset, without})
        ASSERT_TRUE(write_block(program_block(p, kColourBinding, sizeof white), 0, &white, sizeof white));
    set_shader_pass(device, with_offset);
    EXPECT_EQ(fixed, draw_and_read());
    set_shader_pass(device, without);
    EXPECT_NE(fixed, draw_and_read()) << "the edges must fall where the offset decides";
}

// Once the engine has released the device (held by a D3DX object, say), programs and their blocks take calls
// without GL work or a crash, and no new program is made.
TEST_F(ShaderPrograms, AReleasedDeviceMakesEveryEntryHarmless)
{
    ShaderProgram* p = make(kVertex, kBlockColour);
    ASSERT_NE(nullptr, p);
    UniformBlock* block = program_block(p, kColourBinding, sizeof(Vec4));
    ASSERT_NE(nullptr, block);
    set_shader_pass(device, p);
    platform::d3d9::hold_device(device);
    buffer->Release();
    buffer = nullptr;
    window.close();

    std::string log;
    EXPECT_EQ(nullptr, create_shader_program(device, kVertex, kBlockColour, true, &log));
    EXPECT_NE(std::string::npos, log.find("released")) << log;
    EXPECT_EQ(block, program_block(p, kColourBinding, sizeof(Vec4)));
    EXPECT_EQ(nullptr, program_block(p, 3, sizeof(Vec4)));
    const Vec4 red{1, 0, 0, 1};
    EXPECT_TRUE(write_block(block, 0, &red, sizeof red));
    set_shader_pass(device, p);
    device->SetFVF(0x152);
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
    set_shader_pass(device, nullptr);
    release_shader_program(device, p);
    programs.clear();
    release_shader_program(device, p); // freed already: ignored
    platform::d3d9::release_device(device);
    device = nullptr;
}
