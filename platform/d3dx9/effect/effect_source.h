// The effect front end: what only an effect declares (textures, sampler states, techniques, parameter semantics)
// recorded and cut from the text, leaving HLSL that glslang reads.
#pragma once

#include <cstddef>

#include <d3d9.h>

#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

enum class ParameterType
{
    Bool,
    Int,
    Float,
    Texture,
    Sampler,
};

enum class ParameterClass
{
    Scalar,
    Vector,
    Matrix,
    Object, // textures and samplers
};

// One global parameter in declaration order.
struct ParameterDecl
{
    std::string name;
    ParameterType type = ParameterType::Float;
    ParameterClass cls = ParameterClass::Scalar;
    unsigned rows = 0;     // scalar 1, vector 1, matrix R (floatRxC); 0 for objects
    unsigned columns = 0;  // scalar 1, vector N, matrix C; 0 for objects
    unsigned elements = 1; // the array size, 1 when not an array
    bool is_array = false;
    bool row_major = false;      // declared row_major (layout only; the block's reflection is what counts)
    std::string semantic;        // as written, empty when none
    std::vector<float> defaults; // initial value, element by element, row by row; missing values are 0
    int line = 0;
};

struct SamplerStateValue
{
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};

// A sampler, numbered by declaration order: sampler i reads texture unit i.
struct SamplerDecl
{
    std::string name;
    std::string texture;                   // the texture parameter named by its Texture state; empty when none
    std::vector<SamplerStateValue> states; // in the order written
    unsigned unit = 0;
    int line = 0;
};

struct ShaderDecl
{
    std::string profile; // vs_2_0, ps_1_1 …
    std::string entry;
    int line = 0;
};

struct PassDecl
{
    std::string name; // may be empty
    ShaderDecl vertex, pixel;
    int line = 0;
};

struct TechniqueDecl
{
    std::string name;
    std::vector<PassDecl> passes;
    int line = 0;
};

struct FunctionDecl
{
    std::string name;
    int line = 0;
};

struct EffectSource
{
    std::string hlsl; // for glslang; every line where it was in the effect text, so its messages point right
    std::vector<ParameterDecl> parameters; // textures and samplers included
    std::vector<SamplerDecl> samplers;
    std::vector<TechniqueDecl> techniques;
    std::vector<FunctionDecl> functions; // defined (with a body) at global scope, in order
};

// Input bounds: anything beyond them is refused rather than handed to the shader libraries. glslang's parser and
// SPIRV-Cross recurse (over expression chains and over every branch of a function), and SPIR-V optimisation
// grows faster than the number of branches; within these bounds a compile stays within its stack (see
// compile_effect) and under about a second.
constexpr std::size_t kMaxEffectLength = std::size_t(1) << 20;
constexpr std::size_t kMaxTokens = 65536;
constexpr int kMaxNesting = 64;
constexpr unsigned kMaxBranches = 512; // if, for, while, do, switch and ?: in the whole text
constexpr unsigned kMaxArrayElements = 4096;
constexpr unsigned kMaxSamplers = 16; // texture units a pixel shader may read

// Reads an effect text of `length` bytes (a terminating zero is not needed; any byte may appear in comments).
// False with one diagnostic, "line N: what was expected or is wrong", and `out` empty.
bool parse_effect_source(const char* text, std::size_t length, EffectSource& out, std::string& diagnostic);

} // namespace platform::d3dx9::effect
