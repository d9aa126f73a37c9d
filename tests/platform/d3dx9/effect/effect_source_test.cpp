// The effect front end on a text using what effects may write: what it records, what it leaves for glslang (on
// the same lines), and a multi-pass effect compiled through to GLSL with samplers and both stages' blocks.
#include "d3dx9/effect/effect_source.h"

#include "d3dx9/effect/backend.h"
#include "d3dx9/effect/compiled_effect.h"
#include "effect_text.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9::effect;
using effect_test::line_of;
using testing::HasSubstr;
using testing::Not;

// Checks the effect parser and the full compile against one sample text that mixes letter case,
// annotations, defaults, registers, sampler states and several passes. The early tests parse it
// afresh and compare the recorded parameters, samplers and techniques, then the HLSL left over,
// line by line. The later ones compile to GLSL and look at bindings, parameter blocks and whether
// the two stages fit together. The expectations depend on the sample's exact wording, order and
// line breaks, so an edit to it can upset several tests.
const char kEffect[] = R"(/* Most of what an effect may declare. */
texture Base : DIFFUSE < string ResourceName = "base.dds"; >;
Texture Detail;
float4 Tint : COLOR < string UIName = "tint"; float UIMin = 0; > = {0.5, 0.25, 1, 1};
shared float Fade = 0.75;
row_major float4x3 Frame;
half3 Gains[2] : register(c20);
static const float kScale = 2.0;

sampler BaseSampler = sampler_state
{
    Texture = <Base>;
    AddressU = CLAMP; addressv = Mirror;
    MipMapLodBias = -0.5;
    MaxAnisotropy = 4;
    BorderColor = 0xFF00FF00;
};
sampler2D DetailSampler = sampler_state { texture = (Detail); MINFILTER = point; };

struct VS_OUT { float4 p : POSITION; float4 c : COLOR; float2 uv : TEXCOORD; };

VS_OUT vs(float4 p : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.p = float4(mul(p, Frame), 1) * kScale;
    o.c = Tint * Fade;
    o.uv = uv;
    return o;
}

float4 ps_base(VS_OUT i) : COLOR0 { return tex2D(BaseSampler, i.uv) * i.c; }
float4 ps_detail(VS_OUT i) : COLOR0 { return tex2D(DetailSampler, i.uv) * Tint * float4(Gains[1], 1); }

Technique Plain < string Purpose = "base"; >
{
    pass { VertexShader = compile vs_1_1 vs(); PixelShader = compile ps_2_0 ps_base(); }
}
technique Detailed
{
    Pass First { VERTEXSHADER = compile vs_3_0 vs(); pixelshader = compile PS_3_0 ps_base(); }
    pass Second < int Order = 2; > { PixelShader = compile ps_2_b ps_detail(); VertexShader = compile vs_2_a vs(); }
};
)";

// Parses a text that is expected to be sound. A failure is recorded with the diagnostic, but the
// source is still returned, because ASSERT cannot be used in a function that returns a value; the
// caller then goes on with whatever was filled in.
EffectSource parse(const std::string& text)
{
    EffectSource source;
    std::string diagnostic;
    EXPECT_TRUE(parse_effect_source(text.data(), text.size(), source, diagnostic)) << diagnostic;
    return source;
}

// Finds a parameter by its exact name. The reference points into s, so s has to outlive it; the
// tests keep s in a local variable for that reason.
const ParameterDecl& parameter(const EffectSource& s, const std::string& name)
{
    for (const ParameterDecl& p : s.parameters)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    // Static so that the returned reference stays valid. A missing name thus shows up as a
    // recorded failure and mismatched fields, not as a dangling reference.
    static const ParameterDecl none;
    return none;
}

TEST(EffectSource, RecordsParametersWithShapesSemanticsAndDefaultsInDeclarationOrder)
{
    const EffectSource s = parse(kEffect);
    std::vector<std::string> names;
    for (const ParameterDecl& p : s.parameters)
        names.push_back(p.name);
    // Samplers count as parameters too and take their place in the same order, after the plain
    // values declared above them.
    EXPECT_THAT(
        names, testing::ElementsAre("Base", "Detail", "Tint", "Fade", "Frame", "Gains", "BaseSampler", "DetailSampler"))
        << "a static constant is no parameter";

    EXPECT_EQ(parameter(s, "Base").type, ParameterType::Texture);
    EXPECT_EQ(parameter(s, "Base").semantic, "DIFFUSE");
    EXPECT_EQ(parameter(s, "Detail").type, ParameterType::Texture);
    const ParameterDecl& tint = parameter(s, "Tint");
    EXPECT_EQ(tint.cls, ParameterClass::Vector);
    EXPECT_EQ(tint.semantic, "COLOR");
    EXPECT_EQ(tint.defaults, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(tint.line, 4);
    EXPECT_EQ(parameter(s, "Fade").defaults, (std::vector<float>{0.75f}));
    const ParameterDecl& frame = parameter(s, "Frame");
    EXPECT_EQ(frame.cls, ParameterClass::Matrix);
    // For float4x3 the first digit is the row count and the second the column count. Swapping them
    // would go unnoticed with a square matrix, but not with this one.
    EXPECT_EQ(frame.rows, 4u);
    EXPECT_EQ(frame.columns, 3u);
    EXPECT_TRUE(frame.row_major);
    const ParameterDecl& gains = parameter(s, "Gains");
    EXPECT_EQ(gains.type, ParameterType::Float) << "half is float here";
    EXPECT_EQ(gains.columns, 3u);
    EXPECT_EQ(gains.elements, 2u);
    EXPECT_TRUE(gains.is_array);
    EXPECT_EQ(gains.semantic, "") << "a register is a placement, not a semantic";
    EXPECT_EQ(parameter(s, "BaseSampler").type, ParameterType::Sampler);
}

TEST(EffectSource, RecordsSamplerStatesWhateverTheirCaseInDeclarationOrder)
{
    const EffectSource s = parse(kEffect);
    ASSERT_EQ(s.samplers.size(), 2u);
    const SamplerDecl& base = s.samplers[0];
    EXPECT_EQ(base.name, "BaseSampler");
    // Units follow the order of declaration: BaseSampler gets 0 and DetailSampler gets 1.
    EXPECT_EQ(base.unit, 0u);
    EXPECT_EQ(base.texture, "Base");
    float bias = -0.5f;
    DWORD bias_bits;
    // Direct3D passes the LOD bias as a float's bit pattern inside a DWORD. Copying the bytes of
    // -0.5f gives 0xBF000000, whereas a numeric conversion would lose the value.
    std::memcpy(&bias_bits, &bias, 4);
    // The Texture assignment is not among the states, as it is recorded in the texture field, so
    // six assignments in the sample leave five entries here. The lower-case addressv must be
    // recognised like the others.
    const std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> expected = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},
        {D3DSAMP_MIPMAPLODBIAS, bias_bits},    {D3DSAMP_MAXANISOTROPY, 4},
        {D3DSAMP_BORDERCOLOR, 0xFF00FF00u},
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(base.states.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(base.states[i].state, expected[i].first) << i;
        EXPECT_EQ(base.states[i].value, expected[i].second) << i;
    }
    const SamplerDecl& detail = s.samplers[1];
    EXPECT_EQ(detail.unit, 1u);
    // This texture is written in parentheses and the first in angle brackets; both forms must give
    // the bare name.
    EXPECT_EQ(detail.texture, "Detail");
    // Only states written in the text are recorded. No defaults are filled in for the rest.
    ASSERT_EQ(detail.states.size(), 1u);
    EXPECT_EQ(detail.states[0].state, D3DSAMP_MINFILTER);
    EXPECT_EQ(detail.states[0].value, DWORD(D3DTEXF_POINT));
}

TEST(EffectSource, RecordsTechniquesAndPassesWithTheirShaders)
{
    const EffectSource s = parse(kEffect);
    ASSERT_EQ(s.techniques.size(), 2u);
    EXPECT_EQ(s.techniques[0].name, "Plain");
    ASSERT_EQ(s.techniques[0].passes.size(), 1u);
    // A pass may go without a name, which is then recorded as an empty string.
    EXPECT_EQ(s.techniques[0].passes[0].name, "");
    EXPECT_EQ(s.techniques[0].passes[0].vertex.profile, "vs_1_1");
    EXPECT_EQ(s.techniques[0].passes[0].pixel.entry, "ps_base");
    const TechniqueDecl& detailed = s.techniques[1];
    ASSERT_EQ(detailed.passes.size(), 2u);
    EXPECT_EQ(detailed.passes[0].name, "First");
    // The profile keeps the case it was written in, so code that compares profiles has to allow
    // for upper case.
    EXPECT_EQ(detailed.passes[0].pixel.profile, "PS_3_0");
    EXPECT_EQ(detailed.passes[1].name, "Second");
    // This pass assigns its pixel shader before its vertex shader, so the stages must be told
    // apart by keyword and not by position.
    EXPECT_EQ(detailed.passes[1].vertex.entry, "vs");
    EXPECT_EQ(detailed.passes[1].vertex.profile, "vs_2_a");
    EXPECT_EQ(detailed.passes[1].pixel.entry, "ps_detail");
    EXPECT_EQ(detailed.passes[1].pixel.line, line_of(kEffect, "PixelShader = compile ps_2_b"));
}

TEST(EffectSource, LeavesGlslangPlainHlslOnTheSameLines)
{
    const std::string text = kEffect;
    const std::string hlsl = parse(text).hlsl;
    // Equal newline counts mean that whatever was cut left its line breaks behind. That is what
    // lets a line number from glslang be used for the effect text unchanged.
    EXPECT_EQ(std::count(hlsl.begin(), hlsl.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    // The strings are chosen not to hit HLSL that must stay. "COLOR <" matches only the annotated
    // parameter, since plain COLOR remains as a semantic in the structure and on the pixel
    // shaders.
    for (const char* gone : {"technique", "Technique", "sampler_state", "texture ", "Texture ", "compile", "pass",
                             "DIFFUSE", "COLOR <", "UIName", "ResourceName", "0.5, 0.25", "= 0.75"})
        EXPECT_THAT(hlsl, Not(HasSubstr(gone)));
    // Each line of HLSL proper is where it was, untouched.
    auto line = [](const std::string& s, int n) {
        std::size_t at = 0;
        for (int k = 1; k < n; ++k)
            at = s.find('\n', at) + 1;
        return s.substr(at, s.find('\n', at) - at);
    };
    for (const char* kept :
         {"static const float kScale = 2.0;", "VS_OUT vs(float4 p : POSITION, float2 uv : TEXCOORD0)",
          "    o.c = Tint * Fade;", "float4 ps_detail(VS_OUT i) : COLOR0 {"})
    {
        // The number comes from the original text and is then used on the HLSL, so a line that
        // moved would fail even if its words survived.
        const int n = line_of(text, kept);
        EXPECT_THAT(line(hlsl, n), HasSubstr(kept)) << kept;
    }
    // The generic sampler type becomes sampler2D and the state block disappears, leaving a plain
    // declaration on the first of the lines it covered.
    EXPECT_THAT(line(hlsl, line_of(text, "sampler BaseSampler")), HasSubstr("sampler2D BaseSampler;"));
    EXPECT_THAT(line(hlsl, line_of(text, "sampler2D DetailSampler")), HasSubstr("sampler2D DetailSampler;"));
    EXPECT_THAT(line(hlsl, line_of(text, "half3 Gains")), HasSubstr("half3 Gains[2] : register(c20);"));
    // MatchesRegex has to match the whole line, so between the name and the semicolon only spaces
    // may remain of the semantic, annotations and default.
    EXPECT_THAT(line(hlsl, line_of(text, "float4 Tint")), testing::MatchesRegex("float4 Tint *;"));
}

TEST(EffectSource, MultiPassEffectCompilesWithSamplersOnTheirUnitsAndEachStagesBlockBoundApart)
{
    const EffectCompilation r = compile_effect(kEffect, std::strlen(kEffect));
    ASSERT_NE(r.effect, nullptr) << r.diagnostics;
    const CompiledEffect& e = *r.effect;
    ASSERT_EQ(e.techniques.size(), 2u);
    const CompiledPass& second = e.techniques[1].passes.at(1);
    // ps_detail reads one of the two samplers, so the pass lists one. It still keeps unit 1 from
    // its declaration and is not renumbered from 0 within the pass.
    ASSERT_EQ(second.samplers.size(), 1u);
    EXPECT_EQ(second.samplers[0].unit, 1u) << "the second sampler declared reads unit 1";
    EXPECT_EQ(second.samplers[0].texture, "Detail");
    EXPECT_THAT(second.pixel_glsl, HasSubstr("layout(binding = 1) uniform sampler2D DetailSampler;"));
    // The sampler above is also at binding 1. The two do not clash, because OpenGL numbers texture
    // units and uniform block bindings separately.
    EXPECT_THAT(second.pixel_glsl, HasSubstr("layout(binding = 1, std140) uniform PixelParameters"));
    EXPECT_THAT(second.vertex_glsl, HasSubstr("layout(binding = 0, std140) uniform VertexParameters"));
    // pixel_block is an index into the effect's list of blocks, or -1 when the stage has none. It
    // must be checked before the cast to size_t, which would turn -1 into a huge index.
    ASSERT_GE(second.pixel_block, 0);
    EXPECT_EQ(e.parameters.blocks.at(std::size_t(second.pixel_block)).stage, Stage::Pixel);
    EXPECT_EQ(e.parameters.blocks.at(std::size_t(second.pixel_block)).binding, kPixelBlockBinding);
    // Tint is read by both stages of that pass, so both blocks hold it.
    const Parameter& tint = e.parameters.parameters.at(std::size_t(e.parameters.find("Tint")));
    // The three passes share vs, which reads Tint, giving three vertex blocks. Of their pixel
    // shaders only ps_detail reads it, while both passes using ps_base get it through the
    // interpolated colour. That makes 3 + 1 = 4 places to write when Tint changes.
    EXPECT_EQ(tint.locations.size(), 3u + 1u) << "three vertex blocks and the one pixel block that reads it";

    const CompiledPass& plain = e.techniques[0].passes.at(0);
    EXPECT_EQ(plain.pixel_block, -1) << "ps_base reads no parameter";
    EXPECT_FALSE(plain.integer_blend_indices);
    EXPECT_THAT(plain.vertex_glsl, HasSubstr("layout(location = 6) in vec2 a_texcoord0;"));
    // Tint * Fade can leave the range 0 to 1 once a program sets its own values, so the vertex
    // shader's colour output is clamped in the generated text.
    EXPECT_THAT(plain.vertex_glsl, HasSubstr("v_color0 = clamp(v_color0, 0.0, 1.0);"));

    for (const CompiledTechnique& t : e.techniques)
        for (const CompiledPass& p : t.passes)
        {
            std::string log;
            EXPECT_TRUE(check_glsl(p.vertex_glsl, p.pixel_glsl, log)) << t.name << "/" << p.name << ": " << log;
        }
    // One block name declared with two bindings is what the renaming prevents; the check sees it.
    std::string pixel = second.pixel_glsl;
    // Gives the pixel block the vertex block's name while it keeps binding 1 against the other's
    // 0. Both texts stay well formed on their own, so check_glsl can refuse the pair only by
    // comparing the stages.
    pixel.replace(pixel.find("PixelParameters"), std::strlen("PixelParameters"), "VertexParameters");
    std::string log;
    EXPECT_FALSE(check_glsl(second.vertex_glsl, pixel, log));
}

TEST(EffectSource, PixelShaderTakingThePositionReadsTheWindowPosition)
{
    // ps uses i.p in its result, so the position input is really read and cannot be dropped as
    // unused.
    const std::string text = R"(
struct VO { float4 p : POSITION; float4 c : COLOR0; };
VO vs(float4 p : POSITION) { VO o; o.p = p; o.c = p; return o; }
float4 ps(VO i) : COLOR { return i.c + i.p * 0.001; }
technique T { pass { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_3_0 ps(); } }
)";
    const EffectCompilation r = compile_effect(text.data(), text.size());
    ASSERT_NE(r.effect, nullptr) << r.diagnostics;
    const CompiledPass& pass = r.effect->techniques.at(0).passes.at(0);
    EXPECT_THAT(pass.pixel_glsl, HasSubstr("gl_FragCoord"));
    std::string log;
    // Finding the name is not enough: the position must also be wired so that the two stages still
    // fit together.
    EXPECT_TRUE(check_glsl(pass.vertex_glsl, pass.pixel_glsl, log)) << log;
}

} // namespace
