// What the effect compiler asks of its shader libraries (glslang, SPIRV-Cross), in our own types.
#pragma once

#include "d3d9/vertex_layout.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

enum class Stage
{
    Vertex,
    Pixel,
};

// Vertex inputs sit at the device's fixed attribute locations (vertex_layout.h), chosen by semantic, so that the
// effect's programs draw from the same vertex formats as the fixed-function ones.
struct AttributeSlot
{
    const char* semantic; // upper case, index spelled out: "COLOR0"
    unsigned location;
    const char* glsl_name; // the input's name in the generated GLSL
};
constexpr AttributeSlot kAttributeSlots[] = {
    {"POSITION0", d3d9::location(d3d9::Attribute::Position), "a_position"},
    {"BLENDWEIGHT0", d3d9::location(d3d9::Attribute::BlendWeight), "a_blendweight"},
    {"BLENDINDICES0", d3d9::location(d3d9::Attribute::BlendIndices), "a_blendindices"},
    {"NORMAL0", d3d9::location(d3d9::Attribute::Normal), "a_normal"},
    {"COLOR0", d3d9::location(d3d9::Attribute::Color0), "a_color0"},
    {"COLOR1", d3d9::location(d3d9::Attribute::Color1), "a_color1"},
    {"TEXCOORD0", d3d9::location(d3d9::Attribute::Texcoord0), "a_texcoord0"},
};

// Uniform-block bindings of the two stages' parameter blocks; texture units (sampler bindings) are a separate
// namespace and count from 0 in the effect's sampler declaration order.
constexpr unsigned kVertexBlockBinding = 0;
constexpr unsigned kPixelBlockBinding = 1;

// GLSL names of the two stages' parameter blocks (type and instance), distinct so that a program never sees one
// block declared two ways.
constexpr const char* kVertexBlockName = "VertexParameters";
constexpr const char* kVertexBlockInstance = "vs_parameters";
constexpr const char* kPixelBlockName = "PixelParameters";
constexpr const char* kPixelBlockInstance = "ps_parameters";

// Default-block uniform of every vertex program: the pixel-centre shift in clip units per w, set at each draw.
constexpr const char* kPixelOffsetUniform = "u_pixel_offset";

// Compiles one entry point of HLSL source (Direct3D 9 dialect: sampler2D and tex2D, DX9 semantics) to SPIR-V.
// Thread-safe; glslang is initialised once per process. False with glslang's messages in `diagnostics`.
bool compile_hlsl(const std::string& source, const std::string& entry, Stage stage, std::vector<uint32_t>& spirv,
                  std::string& diagnostics);

enum class ScalarKind
{
    Float,
    Int,
    Uint, // also HLSL bool, which a uniform block stores as 0 or 1
};

// One member of a stage's parameter block, as SPIR-V lays it out. HLSL row r of a matrix is SPIR-V column r, so
// `columns` counts HLSL rows and `vector_size` HLSL columns.
struct BlockMember
{
    std::string name;
    ScalarKind kind = ScalarKind::Float;
    unsigned vector_size = 1;
    unsigned columns = 1;       // 1 unless a matrix
    unsigned array_size = 0;    // 0: not an array
    uint32_t offset = 0;        // bytes from the block's start
    uint32_t array_stride = 0;  // bytes between elements; 0 when not an array
    uint32_t matrix_stride = 0; // bytes between SPIR-V columns (or rows when row_major); 0 when not a matrix
    bool row_major = false;     // SPIR-V RowMajor decoration
};

struct BlockLayout
{
    bool present = false; // a stage that reads no parameter has no block
    std::string name;     // GLSL block name
    unsigned binding = 0;
    uint32_t size = 0; // declared size in bytes
    std::vector<BlockMember> members;
};

// A stage output or input between the two stages, matched by semantic ("COLOR0", "TEXCOORD0").
struct Varying
{
    std::string semantic;
    unsigned location = 0;
};

struct GlslRequest
{
    Stage stage = Stage::Vertex;
    std::map<std::string, unsigned> sampler_units; // HLSL sampler name -> texture unit
    std::vector<Varying> vertex_outputs;           // pixel stage: what the vertex stage writes
};

struct GlslStage
{
    std::string glsl; // GLSL 4.50, entry `main`
    BlockLayout block;
    std::vector<std::pair<std::string, unsigned>> samplers; // HLSL sampler name and unit, as read by this stage
    std::vector<Varying> outputs;                           // vertex stage: varyings written (POSITION excluded)
    // Vertex stage: BLENDINDICES is an integer input. It is always declared unsigned in the GLSL (a signed HLSL
    // input gets a signed copy of it), since the vertex's unsigned bytes can feed only unsigned GL inputs.
    bool integer_blend_indices = false;
};

// Translates one stage's SPIR-V into GLSL 4.50 for the device: vertex inputs at kAttributeSlots, varyings matched
// by semantic, the parameter block renamed and bound per stage, samplers on their units, COLOR outputs clamped to
// 0..1, and in the vertex stage the pixel-centre shift `gl_Position.xy += u_pixel_offset * gl_Position.w` after
// everything else. Reflection of the block and the inputs in `out`. Thread-safe. False with a reason.
bool spirv_to_glsl(const std::vector<uint32_t>& spirv, const GlslRequest& request, GlslStage& out,
                   std::string& diagnostics);

// Parses and links a vertex and a fragment shader with glslang's GLSL front end, as a driver would (no code is
// generated). For checking generated text; thread-safe. False with glslang's messages.
bool check_glsl(const std::string& vertex, const std::string& fragment, std::string& diagnostics);

} // namespace platform::d3dx9::effect
