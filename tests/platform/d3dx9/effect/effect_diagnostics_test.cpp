// Effect texts that cannot be compiled: each refused with a diagnostic naming the line and what was wrong, and no
// input, however broken, crashes, hangs or succeeds without programs.
#include "d3dx9/effect/compiled_effect.h"
#include "effect_text.h"

#include <pthread.h>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9::effect;
using effect_test::carried_effect;
using effect_test::line_of;
using effect_test::replaced;
using testing::HasSubstr;

// Feeds broken and extreme effect texts to the compiler and checks the answer: a compiled effect,
// or a null effect with a diagnostic. The inputs are edits of one sound text from
// carried_effect(), so a refusal can be put down to the edit. A table of such edits drives one
// test, which looks up the expected line in the edited text itself. Further tests cover null and
// oversized input, deep nesting compiled on a thread with a small stack, and a sweep of truncated
// and randomly overwritten texts.
struct Malformed
{
    const char* name;
    std::string text;
    std::string fault;    // text on the line the diagnostic must name; empty: the line is not checked
    std::string expected; // part of the diagnostic
};

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Builds the table by applying one small edit per row to the same base text. A row's fault string
// is searched for in the edited text, so it must occur there, even when the original lacks it.
// Where no single line is to blame, or the line is not worth pinning down, the fault is left
// empty.
std::vector<Malformed> malformed_effects()
{
    const std::string e = carried_effect();
    // Runs from the technique to the end of the text, so replacing it removes everything after the
    // functions. A base text without that name would make substr throw, as find would return npos.
    const std::string technique = e.substr(e.find("technique RenderScene"));
    // 70 parentheses on either side of a single 0 pass the nesting limit of 64 while staying a
    // balanced expression, so depth is the only thing wrong with it.
    const std::string deep = std::string(70, '(') + "0" + std::string(70, ')');
    // Rows about limits are sized to land just beyond them: 513 if statements against 512, and
    // 33000 copies of " + 1", two tokens each, giving 66000 against 65536. The NulByte row passes
    // the length 21 explicitly, since a string built from the bare literal would stop at the zero:
    // 19 characters, the zero and the semicolon. The row on an unwritten pixel input edits both
    // the signature and the body, so that the input is read as well as declared.
    return {
        {"MissingTechnique", replaced(e, technique, ""), "", "the effect has no technique"},
        {"UnknownVertexProfile", replaced(e, "compile vs_2_0", "compile vs_4_0"), "compile vs_4_0",
         "'vs_4_0' is not a vertex shader profile"},
        {"PixelProfileForTheVertexShader", replaced(e, "compile vs_2_0", "compile ps_2_0"), "compile ps_2_0",
         "'ps_2_0' is not a vertex shader profile"},
        {"UnknownPixelProfile", replaced(e, "compile ps_1_1", "compile ps_5_0"), "compile ps_5_0",
         "'ps_5_0' is not a pixel shader profile"},
        {"UnknownParameterType", replaced(e, "int g_NumLights;", "double g_NumLights;"), "double g_NumLights",
         "'double' is not a parameter type"},
        {"StructureParameter",
         replaced(e, "VS_OUTPUT VS_StandardSkinning", "VS_INPUT g_Input;\nVS_OUTPUT VS_StandardSkinning"),
         "VS_INPUT g_Input;", "has the structure type 'VS_INPUT'"},
        {"HlslSyntaxError", replaced(e, "float d = length(L);", "float d = length(L) * * 2;"), "float d = length(L)",
         "technique 'RenderScene', pass 'P0', vertex shader VS_StandardSkinning (vs_2_0): line"},
        {"UnknownFieldInThePixelShader", replaced(e, "input.TextureUV)", "input.TextureUVW)"), "input.TextureUVW",
         "'TextureUVW' : no such field in structure"},
        {"UnterminatedBlock", replaced(e, "    }\n}\n", "    }\n"), "", "is not closed by '}'"},
        {"UnterminatedComment", replaced(e, "struct PS_OUTPUT", "/* struct PS_OUTPUT"), "/* struct PS_OUTPUT",
         "the comment opened here is not closed"},
        {"UnknownSamplerState", replaced(e, "MipFilter = LINEAR;", "MipFiltering = LINEAR;"), "MipFiltering",
         "'MipFiltering' is not a sampler state"},
        {"UnknownSamplerStateValue", replaced(e, "MagFilter = LINEAR;", "MagFilter = BILINEAR;"), "BILINEAR",
         "'BILINEAR' is not a value of MagFilter"},
        {"SamplerOfAnUndeclaredTexture", replaced(e, "<g_MeshTexture>", "<g_OtherTexture>"), "g_OtherTexture",
         "reads 'g_OtherTexture', which is not a texture declared before it"},
        {"MissingEntryPoint", replaced(e, "VS_StandardSkinning();", "VS_Skinning();"), "VS_Skinning();",
         "the entry point 'VS_Skinning' is not a function defined in the effect"},
        {"PassWithoutPixelShader", replaced(e, "PixelShader = compile ps_1_1 RenderScenePS();", ""), "pass P0",
         "has no PixelShader"},
        {"UnsupportedPassState", replaced(e, "    pass P0\n    {\n", "    pass P0\n    {\n        ZEnable = true;\n"),
         "ZEnable", "'ZEnable' is not a pass state"},
        {"EntryPointWithArguments", replaced(e, "RenderScenePS();", "RenderScenePS(true);"), "RenderScenePS(true)",
         "is given arguments"},
        {"PreprocessorDirective", replaced(e, "texture g_MeshTexture;", "#define N 35\ntexture g_MeshTexture;"),
         "#define", "preprocessor directives are not supported"},
        {"ByteOutsideAComment", replaced(e, "float4 LightDiffuse;", "float4 LightDiffus\xC3\xA9;"), "LightDiffus",
         "unexpected byte 0xC3"},
        {"NulByte", replaced(e, "float4 LightDiffuse;", std::string("float4 LightDiffuse\0;", 21)), "LightDiffuse",
         "unexpected byte 0x00"},
        {"ParameterDeclaredTwice", replaced(e, "float4 LightDiffuse;", "float4 LightDiffuse; float LightDiffuse;"),
         "float4 LightDiffuse", "the parameter 'LightDiffuse' is declared twice"},
        {"NestingTooDeep", replaced(e, "float3(0, 0, 0)", deep), "float3 c =", "nested deeper than 64"},
        {"ArraySizeThatIsNotANumber", replaced(e, "g_mhBones[35]", "g_mhBones[N]"), "g_mhBones[N]",
         "expected the array size of 'g_mhBones' as a number"},
        {"VertexInputNoFormatFeeds", replaced(e, "float2 texCoord : TEXCOORD0;", "float2 texCoord : TEXCOORD1;"),
         "VS_OUTPUT VS_StandardSkinning(", "has the semantic TEXCOORD1, which no vertex format feeds"},
        {"PixelInputTheVertexShaderDoesNotWrite",
         replaced(replaced(e, "RenderScenePS(VS_OUTPUT input)", "RenderScenePS(VS_OUTPUT input, float4 x : TEXCOORD5)"),
                  "* input.Diffuse;", "* input.Diffuse * x;"),
         "PS_OUTPUT RenderScenePS(", "reads TEXCOORD5, which the vertex shader does not write"},
        {"ParameterBlockTooLarge", replaced(e, "g_mhBones[35]", "g_mhBones[4096]"), "VS_OUTPUT VS_StandardSkinning(",
         "more than the 65536 a uniform block holds"},
        {"TechniqueWithoutPass", replaced(e, technique, "technique RenderScene { }\n"), "technique RenderScene",
         "the technique 'RenderScene' has no pass"},
        {"UnclosedAnnotations", replaced(e, "int g_NumLights;", "int g_NumLights < int x = 1; ;"), "int g_NumLights <",
         "the annotations opened here are not closed with '>'"},
        {"DefaultThatIsNotNumbers", replaced(e, "float4 LightAttenuation;", "float4 LightAttenuation = g_NumLights;"),
         "LightAttenuation =", "the default value of 'LightAttenuation' must be made of numbers"},
        {"EmptyText", "", "", "the effect text is empty"},
        {"TooManyBranches",
         replaced(e, "float3 c = float3(0, 0, 0);", "float3 c = 0;\n" + repeated("if (c.x > 0) c.y = 1;\n", 513)), "",
         "more than 512 branches and loops"},
        {"TooManyTokens", replaced(e, "float3 c = float3(0, 0, 0);", "float3 c = 0" + repeated(" + 1", 33000) + ";"),
         "float3 c = 0", "more than 65536 tokens"},
    };
}

TEST(EffectDiagnostics, MalformedTextsAreRefusedWithTheLineAndWhatWasWrong)
{
    for (const Malformed& m : malformed_effects())
    {
        // Adds the row's name to failures reported in this iteration, which otherwise would all
        // point at the same source lines.
        SCOPED_TRACE(m.name);
        const EffectCompilation r = compile_effect(m.text.data(), m.text.size());
        EXPECT_EQ(r.effect, nullptr);
        EXPECT_THAT(r.diagnostics, HasSubstr(m.expected));
        // Required even of rows with an empty fault, the empty text included: a diagnostic has to
        // carry some line number, though which one is left open.
        EXPECT_THAT(r.diagnostics, HasSubstr("line "));
        if (!m.fault.empty())
        {
            EXPECT_THAT(r.diagnostics, HasSubstr("line " + std::to_string(line_of(m.text, m.fault)) + ":"));
        }
    }
}

TEST(EffectDiagnostics, UnclosedBlockNamesTheLineOfItsOpeningBrace)
{
    // The pass keeps its closing brace and the one after it goes, which leaves the technique's
    // opening brace unmatched.
    const std::string text = replaced(carried_effect(), "    }\n}\n", "    }\n");
    const EffectCompilation r = compile_effect(text.data(), text.size());
    ASSERT_EQ(r.effect, nullptr);
    // The brace stands on the line below the technique's name, hence the + 1. Reporting the end of
    // the text, where the missing brace is noticed, would fail here.
    EXPECT_THAT(r.diagnostics, HasSubstr("line " + std::to_string(line_of(text, "technique RenderScene") + 1) +
                                         ": the '{' opened here"));
}

TEST(EffectDiagnostics, GlslangMessagesKeepTheEffectTextsLineNumbers)
{
    // The front end cuts declarations above the fault; glslang must still point at the right line.
    const std::string text = replaced(carried_effect(), "float3 L = LightPosition[i].xyz - e.xyz;",
                                      "float3 L = LightPosition[i].xyz - undeclared_eye.xyz;");
    const EffectCompilation r = compile_effect(text.data(), text.size());
    ASSERT_EQ(r.effect, nullptr);
    // The edit swaps one name within a line and adds no newline, so the number expected is that of
    // the same line in the text handed in.
    EXPECT_THAT(r.diagnostics, HasSubstr("line " + std::to_string(line_of(text, "undeclared_eye")) + ":"));
    EXPECT_THAT(r.diagnostics, HasSubstr("undeclared_eye"));
}

TEST(EffectDiagnostics, NullTextIsRefused)
{
    // The length of 100 is deliberate: a null pointer has to be treated as an empty text even when
    // the size claims there are bytes to read.
    const EffectCompilation r = compile_effect(nullptr, 100);
    EXPECT_EQ(r.effect, nullptr);
    EXPECT_THAT(r.diagnostics, HasSubstr("empty"));
}

TEST(EffectDiagnostics, TextLongerThanTheLimitIsRefusedBeforeReadingIt)
{
    std::string text = carried_effect();
    // Padding with spaces keeps the text a sound effect, so its length, one byte over the limit,
    // is the only ground for refusing it.
    text.resize(kMaxEffectLength + 1, ' ');
    const EffectCompilation r = compile_effect(text.data(), text.size());
    EXPECT_EQ(r.effect, nullptr);
    EXPECT_THAT(r.diagnostics, HasSubstr("more than the 1048576"));
}

// The deepest texts within the bounds: long expression chains and nested branches make glslang and SPIRV-Cross
// recurse deeply. Asked from a thread with a small stack, the compile still succeeds.
TEST(EffectDiagnostics, DeepestTextsWithinTheBoundsCompileWhateverTheCallersStack)
{
    const std::string e = carried_effect();
    const std::string at = "float3 c = float3(0, 0, 0);";
    // Three ways to nest deeply. The 60000 minus signs are separated by spaces so that they stay
    // unary operators and do not pair up as "--", and they fit under 65536 tokens. The 500 if
    // statements all govern one assignment, each inside the one before. In the last text each else
    // holds the next if, so the chain of 501 is nested too, though it reads as flat. Both branch
    // counts leave room under 512.
    std::vector<std::string> texts = {
        replaced(e, at, "float3 c = " + repeated("- ", 60000) + "float3(0, 0, 0);"),
        replaced(e, at, "float3 c = 0;\n" + repeated("if (c.x > 0) ", 500) + "c.y = 1;"),
        replaced(e, at,
                 "float3 c = 0;\nif (g_NumLights == 0) c.x = 1;" +
                     repeated(" else if (g_NumLights > 1) c.x += 1;", 500)),
    };
    // Carries the input to the worker and the results back, since a lambda used as a pthread start
    // routine cannot capture. The texts are borrowed from the test's frame. Results are stored and
    // judged later because ASSERT macros return without a value, which a function returning void*
    // does not allow.
    struct Job
    {
        const std::vector<std::string>* texts;
        std::vector<std::string> diagnostics;
        std::vector<bool> compiled;
    } job{&texts, {}, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The size must be set before pthread_create, which reads it from the attributes. 512 KiB is
    // small for deep recursion, so a compiler recursing on its caller's stack would risk
    // overflowing it.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      Job* j = static_cast<Job*>(p);
                      for (const std::string& text : *j->texts)
                      {
                          const EffectCompilation r = compile_effect_uncached(text.data(), text.size());
                          // Both vectors grow by one entry per text, in the order of the texts, so
                          // one index later fits all three.
                          j->compiled.push_back(r.effect != nullptr);
                          j->diagnostics.push_back(r.diagnostics);
                      }
                      return nullptr;
                  },
                  &job),
              0);
    // The worker writes into job, which lives in this frame. Joining keeps the frame alive until
    // the worker is done and makes its results visible here.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // Stops before the loop below could index past the end of the results.
    ASSERT_EQ(job.compiled.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(job.compiled[i]) << i << ": " << job.diagnostics[i];
}

// Every prefix of the text, and the text with bytes overwritten at random: each either compiles to both
// programs or is refused with a line-numbered diagnostic. A crash or hang fails the test run.
TEST(EffectDiagnostics, EveryPrefixAndRandomCorruptionsEndInProgramsOrADiagnostic)
{
    const std::string e = carried_effect();
    // True when the text compiled.
    auto check = [](const std::string& text) {
        const EffectCompilation r = compile_effect_uncached(text.data(), text.size());
        if (!r.effect)
        {
            EXPECT_THAT(r.diagnostics, HasSubstr("line ")) << text;
            return false;
        }
        // Success must be silent: a compiled effect that also carries a message counts as a
        // failure.
        EXPECT_TRUE(r.diagnostics.empty());
        // The emptiness tests come first so that short-circuiting keeps [0] off an empty vector.
        // The first pass of the first technique is the one inspected.
        const bool programs = !r.effect->techniques.empty() && !r.effect->techniques[0].passes.empty() &&
                              !r.effect->techniques[0].passes[0].vertex_glsl.empty() &&
                              !r.effect->techniques[0].passes[0].pixel_glsl.empty();
        EXPECT_TRUE(programs) << text;
        return true;
    };
    int compiled = 0;
    const std::size_t complete = e.rfind('}') + 1; // the technique's closing brace
    // Starts with the empty text and stops one byte short of the closing brace, so the longest
    // prefix lacks just that brace. Going further would include the complete technique, which may
    // compile.
    for (std::size_t n = 0; n < complete; ++n)
    {
        const std::string prefix = e.substr(0, n);
        const EffectCompilation r = compile_effect_uncached(prefix.data(), prefix.size());
        // ASSERT rather than EXPECT, so the first bad cut ends the test instead of repeating the
        // failure for many neighbouring lengths.
        ASSERT_EQ(r.effect, nullptr) << "a text cut at byte " << n << " has no complete technique";
        ASSERT_THAT(r.diagnostics, HasSubstr("line ")) << n;
    }
    // The fixed seed makes the corruptions repeatable, so a failing k can be run again.
    std::mt19937 random(20240611);
    // Mostly characters that open, close or separate constructs, which upset the parser more than
    // letters would, plus a control byte and one outside ASCII.
    const std::string bytes = "{}()[]<>;:,=.#\"/*+-!x0 \n\x01\xff";
    for (int k = 0; k < 120; ++k)
    {
        std::string text = e;
        // Gives one to three edits: a draw of 5 leaves remainder 2, so 3 edits. Positions may
        // coincide, and a byte may be replaced by itself, so a text can change less than the count
        // suggests.
        const int edits = 1 + int(random() % 3);
        for (int j = 0; j < edits; ++j)
            text[random() % text.size()] = bytes[random() % bytes.size()];
        SCOPED_TRACE(k);
        // The bool adds 1 for a text that compiled and 0 for one refused.
        compiled += check(text);
    }
    // Corruptions inside comments still compile: the loop above saw both outcomes.
    EXPECT_GT(compiled, 0);
    // Uses the loop's count of 120. Reaching it would mean that no corruption was refused, leaving
    // the diagnostic branch of check unused here.
    EXPECT_LT(compiled, 120);
}

} // namespace
