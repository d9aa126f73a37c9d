// The skinning effect the program carries, compiled as the device will receive it: its parameter table, the
// reflected blocks, the GLSL of both stages (checked by glslang's GLSL front end, as a driver reads it), the cache.
#include "d3dx9/effect/backend.h"
#include "d3dx9/effect/compiled_effect.h"
#include "effect_text.h"

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9::effect;
using effect_test::carried_effect;
using effect_test::replaced;
using testing::HasSubstr;
using testing::Not;

// Compiles a text that must succeed without a word: a null effect and any diagnostic, even beside
// a good effect, are each recorded as failures. EXPECT does not stop the test, so the result can
// still be null, which is why callers assert on it before going into the effect. Texts meant to
// fail go to compile_effect directly.
std::shared_ptr<const CompiledEffect> compile(const std::string& text)
{
    const EffectCompilation r = compile_effect(text.data(), text.size());
    EXPECT_NE(r.effect, nullptr) << r.diagnostics;
    EXPECT_EQ(r.diagnostics, "");
    return r.effect;
}

// The reference points into the effect, so the caller must hold its shared_ptr for as long as it
// uses the pass or the GLSL strings in it. The size checks only record a failure; at() then throws
// on an empty list, where operator[] would read out of bounds.
const CompiledPass& only_pass(const CompiledEffect& effect)
{
    EXPECT_EQ(effect.techniques.size(), 1u);
    EXPECT_EQ(effect.techniques.at(0).passes.size(), 1u);
    return effect.techniques.at(0).passes.at(0);
}

// The body of `void main()` in a GLSL text, one statement per entry.
std::vector<std::string> main_statements(const std::string& glsl)
{
    std::vector<std::string> statements;
    // The newline in front ties the match to a line of its own, so effect_stage_main() is not
    // taken for main.
    const std::size_t start = glsl.find("\nvoid main()\n{\n");
    if (start == std::string::npos)
        return statements;
    // 15 is the length of the text searched for: a newline, the 11 characters of "void main()", a
    // newline, a brace and a newline. The scan thus starts at the first statement.
    std::size_t at = start + 15;
    for (;;)
    {
        const std::size_t end = glsl.find('\n', at);
        // On a last line without a newline, end is npos and the count is huge; substr cuts it to
        // what is left, and the test below then drops that line.
        std::string line = glsl.substr(at, end - at);
        // Compared before the indentation goes, so only a brace in the first column ends the body;
        // the indented brace of an inner block would be kept as an entry.
        if (line == "}" || end == std::string::npos)
            break;
        // A blank line gives npos here and is erased whole, so it stays in the list as an empty
        // string and would fail an ElementsAre check.
        line.erase(0, line.find_first_not_of(' '));
        statements.push_back(line);
        at = end + 1;
    }
    return statements;
}

TEST(CarriedEffect, OneTechniqueRenderSceneWithOnePassP0)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->techniques.at(0).name, "RenderScene");
    const CompiledPass& pass = only_pass(*effect);
    EXPECT_EQ(pass.name, "P0");
    EXPECT_EQ(pass.vertex_shader.entry, "VS_StandardSkinning");
    EXPECT_EQ(pass.vertex_shader.profile, "vs_2_0");
    EXPECT_EQ(pass.pixel_shader.entry, "RenderScenePS");
    EXPECT_EQ(pass.pixel_shader.profile, "ps_1_1");
}

TEST(CarriedEffect, ParameterTableListsEveryParameterWithItsTypeShapeAndSemantic)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    using T = ParameterType;
    using C = ParameterClass;
    // Rows are compared by index, so their order is checked too. A float4 is 1 x 4, an object has
    // no rows or columns, and anything that is not an array counts one element, with is_array
    // telling it from an array of one.
    const struct
    {
        const char* name;
        ParameterType type;
        ParameterClass cls;
        unsigned rows, columns, elements;
        bool is_array;
        const char* semantic;
    } expected[] = {
        {"g_MeshTexture", T::Texture, C::Object, 0, 0, 1, false, ""},
        {"g_mhBones", T::Float, C::Matrix, 4, 4, 35, true, ""},
        {"g_NumLights", T::Int, C::Scalar, 1, 1, 1, false, ""},
        {"WorldViewProj", T::Float, C::Matrix, 4, 4, 1, false, "WorldViewProj"},
        {"WorldView", T::Float, C::Matrix, 4, 4, 1, false, "WorldView"},
        {"WorldViewIT", T::Float, C::Matrix, 3, 3, 1, false, "WorldViewIT"},
        {"LightAttenuation", T::Float, C::Vector, 1, 4, 1, false, ""},
        {"LightAmbient", T::Float, C::Vector, 1, 4, 1, false, ""},
        {"LightDiffuse", T::Float, C::Vector, 1, 4, 1, false, ""},
        {"LightPosition", T::Float, C::Vector, 1, 4, 12, true, ""},
        {"MeshTextureSampler", T::Sampler, C::Object, 0, 0, 1, false, ""},
    };
    const auto& parameters = effect->parameters.parameters;
    // Stops on a difference, since the loop uses one index for both lists.
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        const ParameterDecl& d = parameters[i].decl;
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.type, expected[i].type);
        EXPECT_EQ(d.cls, expected[i].cls);
        EXPECT_EQ(d.rows, expected[i].rows);
        EXPECT_EQ(d.columns, expected[i].columns);
        EXPECT_EQ(d.elements, expected[i].elements);
        EXPECT_EQ(d.is_array, expected[i].is_array);
        EXPECT_EQ(d.semantic, expected[i].semantic);
        EXPECT_TRUE(d.defaults.empty());
    }
}

TEST(CarriedEffect, EveryNumberParameterLiesInTheVertexBlockWithTheLayoutTheSettersAssume)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    const CompiledPass& pass = only_pass(*effect);
    const ParameterTable& table = effect->parameters;
    // Stops here if there is no block, because blocks[0] is read further down.
    ASSERT_EQ(table.blocks.size(), 1u) << "the pixel shader reads no parameter, so only the vertex stage has a block";
    ASSERT_EQ(pass.vertex_block, 0);
    EXPECT_EQ(pass.pixel_block, -1);
    const UniformBlock& block = table.blocks[0];
    EXPECT_EQ(block.stage, Stage::Vertex);
    EXPECT_EQ(block.binding, kVertexBlockBinding);
    // One block has one initial image, and it must cover the block to its last byte.
    EXPECT_EQ(effect->initial_images.size(), 1u);
    EXPECT_EQ(effect->initial_images.at(0).bytes.size(), block.size);

    // A stride of 0 means the parameter is no array or no matrix. Under std140 each vector of a
    // matrix takes 16 bytes, even the three-component ones of WorldViewIT, so a 4 x 4 bone takes 4
    // x 16 = 64, the array stride of g_mhBones.
    const struct
    {
        const char* name;
        ScalarKind kind;
        uint32_t array_stride, matrix_stride;
        bool row_major;
    } expected[] = {
        // HLSL's default column_major packing arrives as SPIR-V RowMajor.
        {"g_mhBones", ScalarKind::Float, 64, 16, true},     {"g_NumLights", ScalarKind::Int, 0, 0, false},
        {"WorldViewProj", ScalarKind::Float, 0, 16, true},  {"WorldView", ScalarKind::Float, 0, 16, true},
        {"WorldViewIT", ScalarKind::Float, 0, 16, true},    {"LightAttenuation", ScalarKind::Float, 0, 0, false},
        {"LightAmbient", ScalarKind::Float, 0, 0, false},   {"LightDiffuse", ScalarKind::Float, 0, 0, false},
        {"LightPosition", ScalarKind::Float, 16, 0, false},
    };
    std::vector<std::pair<uint32_t, uint32_t>> spans; // [offset, end) of each parameter, to check they are apart
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.name);
        const int index = table.find(e.name);
        // A missing name gives a negative index, which the cast below would turn into a huge one.
        ASSERT_GE(index, 0);
        const Parameter& p = table.parameters[std::size_t(index)];
        ASSERT_EQ(p.locations.size(), 1u);
        const ParameterLocation& l = p.locations[0];
        EXPECT_EQ(l.block, 0u);
        EXPECT_EQ(l.kind, e.kind);
        EXPECT_EQ(l.array_stride, e.array_stride);
        EXPECT_EQ(l.matrix_stride, e.matrix_stride);
        EXPECT_EQ(l.row_major, e.row_major);
        EXPECT_EQ(l.offset % 4, 0u);
        // The bytes of one element: 4 x 16 = 64 for a float4x4, 3 x 16 = 48 for WorldViewIT, 4 x 4
        // = 16 for a float4 and 4 for the int.
        const uint32_t element =
            p.decl.cls == ParameterClass::Matrix ? p.decl.columns * l.matrix_stride : 4 * p.decl.columns;
        // The last element counts with its own size, not its stride. g_mhBones spans 34 x 64 + 64
        // = 2240 bytes and LightPosition 11 x 16 + 16 = 192; with one element the stride drops
        // out.
        spans.emplace_back(l.offset, l.offset + (p.decl.elements - 1) * l.array_stride + element);
        EXPECT_LE(spans.back().second, block.size);
    }
    // Once the spans are ordered by offset, comparing neighbours is enough to show that no two of
    // them overlap.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << "two parameters overlap";
    for (const char* object : {"g_MeshTexture", "MeshTextureSampler"})
        EXPECT_TRUE(table.parameters[std::size_t(table.find(object))].locations.empty()) << object;
}

// GL gives a std140 block the length of its structure rounded up to a vec4; a block image any shorter is refused
// by the device. With an int after the last light, the structure itself ends 4 bytes into a vec4.
TEST(CarriedEffect, ABlockIsAsLongAsGlLaysItOutAWholeNumberOfVec4s)
{
    // The second replacement makes the vertex shader read g_Last, so the added int is in use and
    // not merely declared.
    const auto effect = compile(
        replaced(replaced(carried_effect(), "float4 LightPosition[12];", "float4 LightPosition[12];\nint g_Last;"),
                 "output.TextureUV = input.texCoord;", "output.TextureUV = input.texCoord * float(g_Last);"));
    ASSERT_NE(effect, nullptr);
    const ParameterTable& table = effect->parameters;
    ASSERT_EQ(table.blocks.size(), 1u);
    const Parameter& last = table.parameters[std::size_t(table.find("g_Last"))];
    ASSERT_EQ(last.locations.size(), 1u);
    EXPECT_EQ(table.blocks[0].size % 16, 0u);
    // Rounds the end of g_Last up to 16. At offset 32, for example, the int ends at 36 and (32 + 4
    // + 15) / 16 * 16 gives 48. This holds only while g_Last is the last member of the block.
    EXPECT_EQ(table.blocks[0].size, (last.locations[0].offset + 4 + 15) / 16 * 16);
}

// The locations 0, 2, 3 and 6 leave gaps because each belongs to a semantic; inputs are not
// numbered in the order a shader declares them. The checks match literal text, so a change of
// spacing in the generated GLSL fails them as well.
TEST(CarriedEffect, VertexInputsSitAtTheDevicesFixedLocationsAndBlendIndicesIsAnInteger)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    const CompiledPass& pass = only_pass(*effect);
    EXPECT_TRUE(pass.integer_blend_indices);
    const std::string& vs = pass.vertex_glsl;
    EXPECT_THAT(vs, HasSubstr("#version 450\n"));
    EXPECT_THAT(vs, HasSubstr("layout(location = 0) in vec4 a_position;"));
    // The joint index is an HLSL int, read from unsigned bytes: GL feeds those only to an unsigned input, which the
    // shader reads through a signed copy.
    EXPECT_THAT(vs, HasSubstr("layout(location = 2) in uint a_blendindices_bytes;\nint a_blendindices;\n"));
    EXPECT_THAT(vs, Not(HasSubstr("in int ")));
    EXPECT_THAT(vs, HasSubstr("layout(location = 3) in vec4 a_normal;"));
    EXPECT_THAT(vs, HasSubstr("layout(location = 6) in vec2 a_texcoord0;"));
    EXPECT_THAT(vs, HasSubstr("layout(binding = 0, std140) uniform VertexParameters"));
    EXPECT_THAT(vs, HasSubstr("uniform vec2 u_pixel_offset;"));
    // $Global is the name glslang gives the block of loose HLSL globals; it must have been
    // replaced, as a dollar sign is not allowed in a GLSL identifier.
    EXPECT_THAT(vs, Not(HasSubstr("$Global")));

    // Read as floats (D3DCOLOR or UBYTE4 normalised), the same input is not an integer.
    const auto floats = compile(replaced(carried_effect(), "int boneIndice", "float4 boneIndice"));
    ASSERT_NE(floats, nullptr);
    EXPECT_FALSE(only_pass(*floats).integer_blend_indices);
}

TEST(CarriedEffect, VertexMainRunsTheShaderThenClampsTheColourThenShiftsByHalfAPixel)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    const std::string& vs = only_pass(*effect).vertex_glsl;
    // ElementsAre fixes the whole body and its order. The signed copy must exist before the shader
    // reads it, and the clamp must follow the write: a colour of 1.5 leaves as 1. The shift is
    // multiplied by w because the perspective divide takes w out again: with w = 5, an offset of
    // 0.01 adds 0.05 to x and still moves the vertex by 0.01.
    EXPECT_THAT(main_statements(vs),
                testing::ElementsAre("a_blendindices = int(a_blendindices_bytes);", "effect_stage_main();",
                                     "v_color0 = clamp(v_color0, 0.0, 1.0);",
                                     "gl_Position.xy += u_pixel_offset * gl_Position.w;"));
    // A vector of joint indices keeps its width.
    const auto four = compile(replaced(replaced(carried_effect(), "int boneIndice", "int4 boneIndice"),
                                       "g_mhBones[input.boneIndice]", "g_mhBones[input.boneIndice.y]"));
    ASSERT_NE(four, nullptr);
    const std::string& vs4 = only_pass(*four).vertex_glsl;
    EXPECT_THAT(vs4, HasSubstr("layout(location = 2) in uvec4 a_blendindices_bytes;\nivec4 a_blendindices;\n"));
    EXPECT_THAT(main_statements(vs4), testing::Contains("a_blendindices = ivec4(a_blendindices_bytes);"));
    // Direct3D 9's POSITION output is GL's clip position, not a varying.
    EXPECT_THAT(vs, HasSubstr("gl_Position = "));
    EXPECT_THAT(vs, HasSubstr("layout(location = 0) out vec4 v_color0;"));
    EXPECT_THAT(vs, HasSubstr("layout(location = 1) out vec2 v_texcoord0;"));
}

TEST(CarriedEffect, PixelProgramReadsTheVaryingsBySemanticSamplesUnitZeroAndClampsItsOutput)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    const CompiledPass& pass = only_pass(*effect);
    const std::string& ps = pass.pixel_glsl;
    EXPECT_THAT(ps, HasSubstr("layout(binding = 0) uniform sampler2D MeshTextureSampler;"));
    // Both varyings have the locations the vertex stage writes them to, 0 for the colour and 1 for
    // the texture coordinate; the stages are matched by these numbers.
    EXPECT_THAT(ps, HasSubstr("layout(location = 0) in vec4 v_color0;"));
    EXPECT_THAT(ps, HasSubstr("layout(location = 1) in vec2 v_texcoord0;"));
    EXPECT_THAT(ps, HasSubstr("layout(location = 0) out vec4 o_color0;"));
    EXPECT_THAT(main_statements(ps),
                testing::ElementsAre("effect_stage_main();", "o_color0 = clamp(o_color0, 0.0, 1.0);"));
    EXPECT_THAT(ps, Not(HasSubstr("u_pixel_offset")));

    ASSERT_EQ(pass.samplers.size(), 1u);
    const PassSampler& s = pass.samplers[0];
    // The unit must equal the binding in the GLSL above, or the texture would be set on a unit the
    // shader does not sample.
    EXPECT_EQ(s.unit, 0u);
    EXPECT_EQ(s.sampler, "MeshTextureSampler");
    EXPECT_EQ(s.texture, "g_MeshTexture");
    ASSERT_EQ(s.states.size(), 3u);
    // States are compared by position, so their order is checked along with their values.
    const D3DSAMPLERSTATETYPE order[] = {D3DSAMP_MIPFILTER, D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.states[i].state, order[i]);
        EXPECT_EQ(s.states[i].value, DWORD(D3DTEXF_LINEAR));
    }
}

TEST(CarriedEffect, BothStagesCompileAndLinkAsADriverReadsThem)
{
    const auto effect = compile(carried_effect());
    ASSERT_NE(effect, nullptr);
    const CompiledPass& pass = only_pass(*effect);
    std::string log;
    EXPECT_TRUE(check_glsl(pass.vertex_glsl, pass.pixel_glsl, log)) << log;

    // The check does look: a vertex program writing a varying the other stage reads as another type fails.
    const std::string broken = replaced(pass.vertex_glsl, "out vec2 v_texcoord0;", "out vec3 v_texcoord0;");
    EXPECT_FALSE(check_glsl(broken, pass.pixel_glsl, log));
    // The last statement of main still uses the uniform, so without its declaration the vertex
    // stage does not compile, and the log has to name it.
    EXPECT_FALSE(check_glsl(replaced(pass.vertex_glsl, "uniform vec2 u_pixel_offset;", ""), pass.pixel_glsl, log));
    EXPECT_THAT(log, HasSubstr("u_pixel_offset"));
}

TEST(CarriedEffect, IdenticalTextsShareOneCompilationAndOtherTextsDoNot)
{
    const std::string a = carried_effect(), b = carried_effect(); // two buffers, one text
    // With different addresses, a shared result can only come from comparing the contents.
    ASSERT_NE(a.data(), b.data());
    const auto first = compile(a);
    const auto second = compile(b);
    ASSERT_NE(first, nullptr);
    // The same object, not just an equal one. Both pointers are still held, so equal addresses
    // cannot come from memory that was freed and used again.
    EXPECT_EQ(first.get(), second.get());

    // A comment changes nothing in the program but makes another text: the effect is a new object,
    // while its vertex GLSL is the same.
    const auto other = compile(a + "\n// another text\n");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(other->techniques.at(0).passes.at(0).vertex_glsl, first->techniques.at(0).passes.at(0).vertex_glsl);

    // A failure is not kept: the same broken text is diagnosed again.
    const std::string broken = replaced(a, "compile vs_2_0", "compile vs_9_9");
    // The second round would fail if the first had left behind an effect, or a failure without its
    // message.
    for (int i = 0; i < 2; ++i)
    {
        const EffectCompilation r = compile_effect(broken.data(), broken.size());
        EXPECT_EQ(r.effect, nullptr);
        EXPECT_THAT(r.diagnostics, HasSubstr("vs_9_9"));
    }
}

TEST(CarriedEffect, ThreadsCompilingOneNewTextAtOnceShareOneCompilation)
{
    // The added comment makes a text the other tests here do not compile, so the threads do not
    // simply find an earlier result.
    const std::string text = carried_effect() + "\n// compiled from four threads\n";
    // Sized before the threads start and never resized, so each thread writes its own element and
    // needs no lock.
    std::vector<std::shared_ptr<const CompiledEffect>> results(4);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run. The
    // lambda calls compile_effect and not the helper, which keeps the test's expectations on the
    // main thread.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = compile_effect(text.data(), text.size()).effect; });
    // Results may be read only after the joins, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread& t : threads)
        t.join();
    // Four null pointers would also be equal to one another, so the first is checked before the
    // comparison.
    ASSERT_NE(results[0], nullptr);
    for (const auto& r : results)
        EXPECT_EQ(r.get(), results[0].get());
}

} // namespace
