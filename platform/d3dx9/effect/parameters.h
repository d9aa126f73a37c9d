// The parameter table: each effect parameter joined with where the stages' uniform blocks hold it, and the
// setters' address arithmetic over CPU images of those blocks.
#pragma once

#include "d3dx9/effect/backend.h"
#include "d3dx9/effect/effect_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3dx9::effect
{

// One stage's parameter block of one pass.
struct UniformBlock
{
    std::size_t pass = 0; // index over all passes of all techniques, in declaration order
    Stage stage = Stage::Vertex;
    unsigned binding = 0;
    uint32_t size = 0;
};

// Where one block holds one parameter. Element e of an array starts at offset + e * array_stride. HLSL matrix
// element M[r][c] (D3DX _(r+1)(c+1)) then lies at + r * matrix_stride + 4c for a SPIR-V ColMajor member and at
// + c * matrix_stride + 4r for a RowMajor one; vector component c at + 4c.
struct ParameterLocation
{
    std::size_t block = 0; // index into ParameterTable::blocks
    ScalarKind kind = ScalarKind::Float;
    uint32_t offset = 0;
    uint32_t array_stride = 0;
    uint32_t matrix_stride = 0;
    bool row_major = false;
};

struct Parameter
{
    ParameterDecl decl;
    std::vector<ParameterLocation> locations; // empty when no shader reads it (setting it still succeeds)
};

struct ParameterTable
{
    std::vector<Parameter> parameters; // in declaration order
    std::vector<UniformBlock> blocks;

    // The index of the parameter named `name` (case-sensitive), or -1.
    int find(const std::string& name) const;
};

// Starts the table from the front end's declarations, with no block yet.
ParameterTable make_parameter_table(const std::vector<ParameterDecl>& declarations);

// Adds one stage's block of one pass and records where it holds each parameter. Refuses a member that is not a
// parameter, a shape that differs from the declaration, or an address outside the block. Returns the block's
// index through `block_index`.
bool add_block(ParameterTable& table, std::size_t pass, Stage stage, const BlockLayout& layout,
               std::size_t& block_index, std::string& diagnostic);

// Bytes [begin, end) of a block; empty when end <= begin.
struct ByteSpan
{
    uint32_t begin = 0, end = 0;
};

// Where elements 0 … count - 1 of a parameter lie in one of its blocks: what a setter of that many elements wrote.
ByteSpan written_span(const ParameterDecl& decl, const ParameterLocation& location, unsigned count);

// The CPU copy of one block as the device uploads it.
struct BlockImage
{
    std::vector<uint8_t> bytes;
    bool dirty = false; // written since the device last took it
};
using BlockImages = std::vector<BlockImage>; // parallel to ParameterTable::blocks

// Images of every block holding the parameters' default values (zero where none), all dirty.
BlockImages make_block_images(const ParameterTable& table);

// The setters. Each writes the value into every block that holds the parameter and marks those blocks dirty;
// false (and nothing written) for an unknown index, a parameter of another class, a null pointer or an element
// count above the array size. A parameter no shader reads is set successfully without writing anything.
// Values are converted to the parameter's type: bool takes 0 or 1, int truncates.
//
// set_int: a scalar parameter.
bool set_int(const ParameterTable& table, int parameter, int value, BlockImages& images);
// set_vector: a scalar or vector parameter, not an array; writes its first `columns` components of v[0..3].
bool set_vector(const ParameterTable& table, int parameter, const float* v, BlockImages& images);
// set_vector_array: elements 0 … count - 1 of a vector array from `count` float4 values; the others keep theirs.
bool set_vector_array(const ParameterTable& table, int parameter, const float* v, unsigned count, BlockImages& images);
// set_matrix: a matrix parameter, not an array, from a D3DX matrix (16 floats, row by row): its upper-left
// rows x columns (a float3x3 takes the upper-left 3 x 3).
bool set_matrix(const ParameterTable& table, int parameter, const float* m, BlockImages& images);
// set_matrix_array: elements 0 … count - 1 of a matrix array from `count` D3DX matrices.
bool set_matrix_array(const ParameterTable& table, int parameter, const float* m, unsigned count, BlockImages& images);

} // namespace platform::d3dx9::effect
