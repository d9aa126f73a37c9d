// The parameter table and the setters' address arithmetic.
#include "d3dx9/effect/parameters.h"

#include "d3dx9/effect/effect_tokens.h"

#include <algorithm>
#include <cstring>

namespace platform::d3dx9::effect
{

namespace
{

const char* type_name(const ParameterDecl& d)
{
    switch (d.type)
    {
    case ParameterType::Bool:
        return "bool";
    case ParameterType::Int:
        return "int";
    case ParameterType::Float:
        return "float";
    case ParameterType::Texture:
        return "texture";
    case ParameterType::Sampler:
        return "sampler";
    }
    return "?";
}

// Spells the declaration for a diagnostic: a 4 by 3 float matrix array of 2 comes out as
// "float4x3[2]", a plain scalar as just "float".
std::string shape_name(const ParameterDecl& d)
{
    std::string s = type_name(d);
    if (d.cls == ParameterClass::Vector)
        s += std::to_string(d.columns);
    else if (d.cls == ParameterClass::Matrix)
        s += std::to_string(d.rows) + "x" + std::to_string(d.columns);
    if (d.is_array)
        s += "[" + std::to_string(d.elements) + "]";
    return s;
}

// The kind a block member must have to match a declared type. Bool maps to Uint because
// reflect_block reports both unsigned and boolean members as Uint. Textures and samplers would
// land there too, but add_block turns away class Object before it asks.
ScalarKind storage_of(ParameterType type)
{
    return type == ParameterType::Float ? ScalarKind::Float
           : type == ParameterType::Int ? ScalarKind::Int
                                        : ScalarKind::Uint;
}

// Bytes from an element's start to the end of its last component.
uint32_t element_extent(const ParameterDecl& d, const ParameterLocation& l)
{
    if (d.cls != ParameterClass::Matrix)
        return 4 * d.columns;
    // The last row or column counts only its own components, not the padding up to the stride.
    // With 4 rows, 3 columns and a stride of 16, the column-major form gives 3 * 16 + 12 = 60 and
    // the row-major form 2 * 16 + 16 = 48.
    return l.row_major ? (d.columns - 1) * l.matrix_stride + 4 * d.rows
                       : (d.rows - 1) * l.matrix_stride + 4 * d.columns;
}

// Byte address of one component. For offset 32, array stride 64 and matrix stride 16, M[1][3] of
// element 2 lies at 32 + 128 + 16 + 12 = 188, or at 32 + 128 + 48 + 4 = 212 when row-major. The
// sums are 32-bit; add_block has already checked the furthest one in 64 bits.
uint32_t address(const ParameterDecl& d, const ParameterLocation& l, unsigned element, unsigned r, unsigned c)
{
    uint32_t a = l.offset + element * l.array_stride;
    if (d.cls == ParameterClass::Matrix)
        return a + (l.row_major ? c * l.matrix_stride + 4 * r : r * l.matrix_stride + 4 * c);
    // Scalars and vectors have no use for r, so their declarations must have one row or write
    // would store the same bytes repeatedly.
    return a + 4 * c;
}

void store(uint8_t* at, ScalarKind kind, ParameterType type, double value)
{
    // Must come before the conversion by kind: 0.5 is true and has to become 1, while the cast to
    // an integer would cut it to 0.
    if (type == ParameterType::Bool)
        value = value != 0 ? 1 : 0;
    switch (kind)
    {
    case ScalarKind::Float: {
        const float f = float(value);
        std::memcpy(at, &f, 4);
        break;
    }
    case ScalarKind::Int: {
        // The limits are tested before the cast because converting an out-of-range double to an
        // integer is undefined. 3e9 is stored as INT32_MAX, and -2.7 as -2.
        const int32_t i = value >= 2147483647.0 ? INT32_MAX : value <= -2147483648.0 ? INT32_MIN : int32_t(value);
        std::memcpy(at, &i, 4);
        break;
    }
    case ScalarKind::Uint: {
        // Negative values become 0 instead of wrapping round to large unsigned ones.
        const uint32_t u = value <= 0 ? 0u : value >= 4294967295.0 ? UINT32_MAX : uint32_t(value);
        std::memcpy(at, &u, 4);
        break;
    }
    }
}

// Writes elements 0 … count - 1, component (r, c) of element e taken from value(e, r, c).
template <class Source> void write(const Parameter& p, unsigned count, Source value, BlockImages& images)
{
    // Leaves before any block is marked dirty, so a setter called with a count of 0 succeeds
    // without causing an upload.
    if (count == 0)
        return;
    const ParameterDecl& d = p.decl;
    for (const ParameterLocation& l : p.locations)
    {
        BlockImage& image = images[l.block];
        for (unsigned e = 0; e < count; ++e)
            for (unsigned r = 0; r < d.rows; ++r)
                for (unsigned c = 0; c < d.columns; ++c)
                {
                    const uint32_t a = address(d, l, e, r, c);
                    // Compared as size_t so that adding 4 cannot wrap. The target check compares
                    // only the number of images, not their lengths, so a shorter image is caught
                    // here and the component skipped.
                    if (std::size_t(a) + 4 <= image.bytes.size())
                        store(image.bytes.data() + a, l.kind, d.type, value(e, r, c));
                }
        // Set even when the new bytes equal the old ones. Nothing in the setters clears it; that
        // is left to whoever uploads the image.
        image.dirty = true;
    }
}

// The parameter at `index` when the setter applies to it, else null.
const Parameter* target(const ParameterTable& table, int index, const BlockImages& images)
{
    // The -1 that find returns for an unknown name is refused here, so callers may pass it
    // straight on. The image count must match because write indexes images by block number without
    // a further check.
    if (index < 0 || std::size_t(index) >= table.parameters.size() || images.size() != table.blocks.size())
        return nullptr;
    const Parameter& p = table.parameters[std::size_t(index)];
    if (p.decl.cls == ParameterClass::Object)
        return nullptr;
    return &p;
}

bool is_vector_like(const ParameterDecl& d)
{
    return d.cls == ParameterClass::Scalar || d.cls == ParameterClass::Vector;
}

} // namespace

int ParameterTable::find(const std::string& name) const
{
    // On duplicate names the first declaration wins. Names are compared exactly, unlike effect
    // keywords, which go through ieq.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].decl.name == name)
            return int(i);
    return -1;
}

ParameterTable make_parameter_table(const std::vector<ParameterDecl>& declarations)
{
    ParameterTable table;
    // Declaration order is kept, so a parameter's index is also its place in the declarations.
    for (const ParameterDecl& d : declarations)
        table.parameters.push_back({d, {}});
    return table;
}

bool add_block(ParameterTable& table, std::size_t pass, Stage stage, const BlockLayout& layout,
               std::size_t& block_index, std::string& diagnostic)
{
    block_index = table.blocks.size();
    const std::size_t block = table.blocks.size();
    // Locations are gathered here and reach the table only once every member has passed. A refusal
    // halfway through therefore leaves the table as it was, although block_index has already been
    // set.
    std::vector<std::pair<std::size_t, ParameterLocation>> found;
    for (const BlockMember& m : layout.members)
    {
        const int index = table.find(m.name);
        if (index < 0 || table.parameters[std::size_t(index)].decl.cls == ParameterClass::Object)
        {
            diagnostic = "the shaders hold '" + m.name + "' among the parameters, which the effect does not declare";
            return false;
        }
        const ParameterDecl& d = table.parameters[std::size_t(index)].decl;
        // HLSL row r is SPIR-V column r: a floatRxC arrives as R columns of C components.
        bool shape = m.kind == storage_of(d.type) && (m.array_size != 0) == d.is_array &&
                     (!d.is_array || m.array_size == d.elements);
        // A zero matrix stride is refused because it would put all the rows or columns at the same
        // address.
        if (d.cls == ParameterClass::Matrix)
            shape = shape && m.columns == d.rows && m.vector_size == d.columns && m.matrix_stride > 0;
        else
            shape = shape && m.columns == 1 && m.vector_size == d.columns;
        // A zero stride would stack the elements on top of each other. An array of one element may
        // have it, since its stride is only ever multiplied by 0.
        if (d.is_array && d.elements > 1 && m.array_stride == 0)
            shape = false;
        if (!shape)
        {
            diagnostic = at_line(d.line, "the shaders lay out the parameter '" + d.name + "' (" + shape_name(d) +
                                             ") in a shape the effect framework cannot set");
            return false;
        }
        ParameterLocation l;
        l.block = block;
        l.kind = m.kind;
        l.offset = m.offset;
        l.array_stride = m.array_stride;
        l.matrix_stride = m.matrix_stride;
        l.row_major = m.row_major;
        // Worked in 64 bits so that a huge stride cannot wrap and pass the test. It needs elements
        // to be at least 1, for non-arrays too. A float4[3] at offset 16 with stride 16 ends at 16
        // + 32 + 16 = 64.
        const uint64_t end = uint64_t(l.offset) + uint64_t(d.elements - 1) * l.array_stride + element_extent(d, l);
        if (end > layout.size)
        {
            diagnostic = at_line(d.line, "the parameter '" + d.name + "' reaches past the end of its block");
            return false;
        }
        found.emplace_back(std::size_t(index), l);
    }
    table.blocks.push_back({pass, stage, layout.binding, layout.size});
    for (auto& [index, l] : found)
        table.parameters[index].locations.push_back(l);
    return true;
}

ByteSpan written_span(const ParameterDecl& decl, const ParameterLocation& location, unsigned count)
{
    // With a count of 0, the count - 1 below would wrap round.
    if (count == 0 || decl.cls == ParameterClass::Object)
        return {};
    const uint64_t end =
        uint64_t(location.offset) + uint64_t(count - 1) * location.array_stride + element_extent(decl, location);
    // One span covers the padding between elements as well. Two float3 elements at offset 32 with
    // stride 16 give [32, 60).
    return {location.offset, uint32_t(std::min<uint64_t>(end, UINT32_MAX))};
}

BlockImages make_block_images(const ParameterTable& table)
{
    BlockImages images(table.blocks.size());
    for (std::size_t b = 0; b < images.size(); ++b)
    {
        images[b].bytes.assign(table.blocks[b].size, 0);
        // Dirty from the start, so blocks without any default are also uploaded once, as zeros.
        images[b].dirty = true;
    }
    for (const Parameter& p : table.parameters)
    {
        const ParameterDecl& d = p.decl;
        if (d.defaults.empty() || d.cls == ParameterClass::Object)
            continue;
        const std::size_t per_element = std::size_t(d.rows) * d.columns;
        write(
            p, d.elements,
            [&](unsigned e, unsigned r, unsigned c) {
                // Defaults are one flat list, element by element and row by row within an element.
                // M[0][2] of element 1 in a float4x4 array is entry 16 + 0 + 2 = 18. A list that
                // is too short is filled up with zeros.
                const std::size_t k = e * per_element + r * d.columns + c;
                return k < d.defaults.size() ? double(d.defaults[k]) : 0.0;
            },
            images);
    }
    return images;
}

bool set_int(const ParameterTable& table, int parameter, int value, BlockImages& images)
{
    const Parameter* p = target(table, parameter, images);
    if (!p || p->decl.cls != ParameterClass::Scalar || p->decl.is_array)
        return false;
    // The value travels as a double, which holds each 32-bit int exactly. The store then follows
    // the parameter's type: 2 becomes 2.0 in a float and 1 in a bool.
    write(
        *p, 1, [&](unsigned, unsigned, unsigned) { return double(value); }, images);
    return true;
}

bool set_vector(const ParameterTable& table, int parameter, const float* v, BlockImages& images)
{
    const Parameter* p = target(table, parameter, images);
    if (!p || !v || !is_vector_like(p->decl) || p->decl.is_array)
        return false;
    write(
        *p, 1, [&](unsigned, unsigned, unsigned c) { return double(v[c]); }, images);
    return true;
}

bool set_vector_array(const ParameterTable& table, int parameter, const float* v, unsigned count, BlockImages& images)
{
    const Parameter* p = target(table, parameter, images);
    if (!p || !v || !is_vector_like(p->decl) || !p->decl.is_array || count > p->decl.elements)
        return false;
    // The source advances by four floats per element whatever the declared width, so y of element
    // 2 in a float3 array is v[9].
    write(
        *p, count, [&](unsigned e, unsigned, unsigned c) { return double(v[4 * e + c]); }, images);
    return true;
}

bool set_matrix(const ParameterTable& table, int parameter, const float* m, BlockImages& images)
{
    const Parameter* p = target(table, parameter, images);
    if (!p || !m || p->decl.cls != ParameterClass::Matrix || p->decl.is_array)
        return false;
    // Source rows are four floats wide even for smaller matrices: M[2][1] of a float3x3 comes from
    // m[9], not m[7].
    write(
        *p, 1, [&](unsigned, unsigned r, unsigned c) { return double(m[4 * r + c]); }, images);
    return true;
}

bool set_matrix_array(const ParameterTable& table, int parameter, const float* m, unsigned count, BlockImages& images)
{
    const Parameter* p = target(table, parameter, images);
    if (!p || !m || p->decl.cls != ParameterClass::Matrix || !p->decl.is_array || count > p->decl.elements)
        return false;
    // Each source matrix takes 16 floats, so M[2][3] of element 1 is m[16 + 8 + 3], which is
    // m[27].
    write(
        *p, count, [&](unsigned e, unsigned r, unsigned c) { return double(m[16 * e + 4 * r + c]); }, images);
    return true;
}

} // namespace platform::d3dx9::effect
