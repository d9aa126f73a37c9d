// The setters' address arithmetic over block images: matrices by SPIR-V majorness, the float3x3 cut, arrays
// written up to n and refused beyond their size, conversions, dirty blocks; and the join that builds the table.
#include "d3dx9/effect/parameters.h"

#include "d3dx9/effect/compiled_effect.h"
#include "effect_text.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace platform::d3dx9::effect;
using testing::HasSubstr;

// An `elements` of 0 means a plain parameter: the declaration then says one element with
// `is_array` false. Passing 1 would give an array of one, which has the same element count but
// `is_array` true.
ParameterDecl decl(const char* name, ParameterType type, ParameterClass cls, unsigned rows, unsigned columns,
                   unsigned elements = 0)
{
    ParameterDecl d;
    d.name = name;
    d.type = type;
    d.cls = cls;
    d.rows = rows;
    d.columns = columns;
    d.elements = elements ? elements : 1;
    d.is_array = elements != 0;
    return d;
}

// The defaults describe a scalar or vector outside any array, so `member("V", Fk, 4, 1, 224)` is a
// float4 at byte 224. Matrices must pass `matrix_stride`, and arrays both `array_size` and
// `array_stride`.
BlockMember member(const char* name, ScalarKind kind, unsigned vector_size, unsigned columns, uint32_t offset,
                   unsigned array_size = 0, uint32_t array_stride = 0, uint32_t matrix_stride = 0,
                   bool row_major = false)
{
    BlockMember m;
    m.name = name;
    m.kind = kind;
    m.vector_size = vector_size;
    m.columns = columns;
    m.offset = offset;
    m.array_size = array_size;
    m.array_stride = array_stride;
    m.matrix_stride = matrix_stride;
    m.row_major = row_major;
    return m;
}

constexpr auto F = ParameterType::Float;
constexpr auto Fk = ScalarKind::Float;

// A vertex block laid out by hand, as SPIR-V could lay it out, and a pixel block holding only V.
struct Fixture
{
    // The images are parallel to the blocks of the table, so image 0 is the vertex block and image
    // 1 the pixel block.
    ParameterTable table;
    BlockImages images;

    // Order matters here: declarations first, then the blocks that refer to them by name, then the
    // images, which are made from the blocks the table holds by then.
    Fixture()
    {
        using C = ParameterClass;
        // `T` is declared but laid out in neither block, so it stands for a parameter that a value
        // setter has nowhere to write. `VA` and `MA` are the arrays, with 3 and 2 elements.
        table = make_parameter_table({
            decl("M_col", F, C::Matrix, 4, 4),
            decl("M_row", F, C::Matrix, 4, 4),
            decl("N3_row", F, C::Matrix, 3, 3),
            decl("N3_col", F, C::Matrix, 3, 3),
            decl("V", F, C::Vector, 1, 4),
            decl("VA", F, C::Vector, 1, 4, 3),
            decl("MA", F, C::Matrix, 4, 4, 2),
            decl("I", ParameterType::Int, C::Scalar, 1, 1),
            decl("B", ParameterType::Bool, C::Scalar, 1, 1),
            decl("S", F, C::Scalar, 1, 1),
            decl("V3", F, C::Vector, 1, 3),
            decl("T", ParameterType::Texture, C::Object, 0, 0),
        });
        BlockLayout vertex;
        vertex.present = true;
        // The members end at byte 444, where the float3 at 432 stops. The last word, 444 to 447,
        // belongs to no member, so a setter that wrote a fourth component there would be noticed.
        vertex.size = 448;
        vertex.members = {
            member("M_col", Fk, 4, 4, 0, 0, 0, 16, false),
            member("M_row", Fk, 4, 4, 64, 0, 0, 16, true),
            member("N3_row", Fk, 3, 3, 128, 0, 0, 16, true),
            member("N3_col", Fk, 3, 3, 176, 0, 0, 16, false),
            member("V", Fk, 4, 1, 224),
            member("VA", Fk, 4, 1, 240, 3, 16),
            member("MA", Fk, 4, 4, 288, 2, 64, 16, true),
            member("I", ScalarKind::Int, 1, 1, 416),
            member("B", ScalarKind::Uint, 1, 1, 420),
            member("S", Fk, 1, 1, 424),
            member("V3", Fk, 3, 1, 432),
        };
        BlockLayout pixel;
        pixel.present = true;
        pixel.binding = kPixelBlockBinding;
        pixel.size = 16;
        // `V` sits at offset 0 here but at 224 in the vertex block, so one setter call has to
        // write two places with different offsets.
        pixel.members = {member("V", Fk, 4, 1, 0)};
        std::size_t index = 0;
        std::string diagnostic;
        // The tests name blocks by number, and that numbering rests on the order of these two
        // calls: the vertex block becomes 0 and the pixel block 1.
        EXPECT_TRUE(add_block(table, 0, Stage::Vertex, vertex, index, diagnostic)) << diagnostic;
        EXPECT_EQ(index, 0u);
        EXPECT_TRUE(add_block(table, 0, Stage::Pixel, pixel, index, diagnostic)) << diagnostic;
        EXPECT_EQ(index, 1u);
        images = make_block_images(table);
        // A pattern no setter writes, so that every untouched byte can be told apart.
        for (BlockImage& image : images)
        {
            // Clearing `dirty` along with the fill means that a flag found set later was set by a
            // setter under test.
            std::memset(image.bytes.data(), 0xCD, image.bytes.size());
            image.dirty = false;
        }
    }

    // Looks the parameter up by name so that tests don't depend on the order of declarations. A
    // missing name is reported here, but the negative index is still returned; the setters refuse
    // it, as the test of bad arguments checks for -1.
    int at(const char* name) const
    {
        const int i = table.find(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }
    // Copies the four bytes out because the image is a byte buffer, and reading it through a float
    // pointer would break the aliasing rules. The block number is checked by `at`, the offset
    // isn't: the caller keeps `offset + 4` within the block.
    float f(std::size_t block, uint32_t offset) const
    {
        float v;
        std::memcpy(&v, images.at(block).bytes.data() + offset, 4);
        return v;
    }
    int32_t i(std::size_t block, uint32_t offset) const
    {
        int32_t v;
        std::memcpy(&v, images.at(block).bytes.data() + offset, 4);
        return v;
    }
    // A word counts as untouched when all four bytes still hold the fill. A value with exactly
    // those bytes would be missed, but as a float that is about -4.3e8, far from the small numbers
    // used here.
    bool untouched(std::size_t block, uint32_t offset) const
    {
        const uint8_t* p = images.at(block).bytes.data() + offset;
        return p[0] == 0xCD && p[1] == 0xCD && p[2] == 0xCD && p[3] == 0xCD;
    }
    // Offsets in the block that were written.
    std::vector<uint32_t> written(std::size_t block) const
    {
        // Steps in words, which fits both block sizes (448 and 16). The offsets come out in
        // ascending order, so a list compared with them must be ascending too.
        std::vector<uint32_t> offsets;
        for (uint32_t o = 0; o < images.at(block).bytes.size(); o += 4)
            if (!untouched(block, o))
                offsets.push_back(o);
        return offsets;
    }
};

// A D3DX matrix whose element _(r+1)(c+1) is 1 + 4r + c: _11 = 1, _12 = 2, _21 = 5, _44 = 16.
std::vector<float> numbered_matrices(unsigned count)
{
    // Each further matrix adds 100 to its elements, so a value tells both its matrix and its
    // place: _12 of matrix 1 is 2 + 100 = 102. All are whole numbers small enough for a float to
    // hold exactly, which is why the tests can compare with `EXPECT_EQ`.
    std::vector<float> m(16 * count);
    for (unsigned k = 0; k < m.size(); ++k)
        m[k] = float(k % 16 + 1) + 100.0f * float(k / 16);
    return m;
}

TEST(EffectParameters, SetMatrixPutsElementTwelveWhereTheMajornessSays)
{
    // Both members get the same source matrix, so a difference in their bytes comes from
    // `row_major` alone. An HLSL row corresponds to a SPIR-V column, which is why the ColMajor
    // member looks like the source and the RowMajor one like its transpose.
    Fixture x;
    const std::vector<float> m = numbered_matrices(1);
    ASSERT_TRUE(set_matrix(x.table, x.at("M_col"), m.data(), x.images));
    ASSERT_TRUE(set_matrix(x.table, x.at("M_row"), m.data(), x.images));
    // _12 (HLSL M[0][1]): next to _11 in a ColMajor member, one matrix stride further in a RowMajor one.
    EXPECT_EQ(x.f(0, 0 + 4), 2.0f);
    EXPECT_EQ(x.f(0, 64 + 16), 2.0f);
    EXPECT_EQ(x.f(0, 0 + 16), 5.0f);  // _21
    EXPECT_EQ(x.f(0, 64 + 4), 5.0f);  // _21
    EXPECT_EQ(x.f(0, 0 + 60), 16.0f); // _44 ends both
    EXPECT_EQ(x.f(0, 64 + 60), 16.0f);
    // For _23, r = 1 and c = 2, the value is 7. It must stand at 16 + 8 = 24 in the ColMajor
    // member and at 64 + 32 + 4 = 100 in the RowMajor one.
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(testing::Message() << "_" << r + 1 << c + 1);
            EXPECT_EQ(x.f(0, r * 16 + 4 * c), m[4 * r + c]);
            EXPECT_EQ(x.f(0, 64 + c * 16 + 4 * r), m[4 * r + c]);
        }
    // The loop has checked 32 distinct words, so a count of exactly 32 proves that nothing outside
    // the two matrices was written.
    EXPECT_EQ(x.written(0).size(), 32u);
}

TEST(EffectParameters, Float3x3TakesTheUpperLeftThreeByThreeAtMatrixStrideSixteen)
{
    // The source is still a full 4x4 matrix, so its rows are four floats apart even though only
    // three are taken. _21 is `m[4]`, which is 5; reading the source as nine packed floats would
    // give 4 there.
    Fixture x;
    const std::vector<float> m = numbered_matrices(1);
    ASSERT_TRUE(set_matrix(x.table, x.at("N3_row"), m.data(), x.images));
    ASSERT_TRUE(set_matrix(x.table, x.at("N3_col"), m.data(), x.images));
    std::vector<uint32_t> expected;
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
        {
            EXPECT_EQ(x.f(0, 128 + c * 16 + 4 * r), m[4 * r + c]);
            EXPECT_EQ(x.f(0, 176 + r * 16 + 4 * c), m[4 * r + c]);
        }
    // The gaps are the fourth words, 140, 156 and 172 in the first matrix and 188, 204 and 220 in
    // the second. The list ascends because `written` reports in that order.
    for (uint32_t o :
         {128u, 132u, 136u, 144u, 148u, 152u, 160u, 164u, 168u, 176u, 180u, 184u, 192u, 196u, 200u, 208u, 212u, 216u})
        expected.push_back(o);
    // Nine words each: the fourth word of every 16-byte row stays as it was, and _14, _24, _34, _4x go nowhere.
    EXPECT_EQ(x.written(0), expected);
}

TEST(EffectParameters, ArraySettersWriteTheFirstNAndRefuseMoreThanTheArrayHolds)
{
    Fixture x;
    // Holds four vectors although the array takes three, so that the refused call further down has
    // real data behind it and fails for its count alone.
    const float v[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(set_vector_array(x.table, x.at("VA"), v, 2, x.images));
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(x.f(0, 240 + 4 * k), v[k]);
    // Element 2 starts at 240 + 2 * 16 = 272. A setter that cleared or filled the rest of the
    // array would change these words.
    for (uint32_t k = 8; k < 12; ++k)
        EXPECT_TRUE(x.untouched(0, 240 + 4 * k)) << "element 2 keeps its value";

    // Three matrices for an array of two, again so that the oversized call has a complete source.
    const std::vector<float> m = numbered_matrices(3);
    ASSERT_TRUE(set_matrix_array(x.table, x.at("MA"), m.data(), 1, x.images));
    EXPECT_EQ(x.f(0, 288 + 16), 2.0f); // element 0, _12, RowMajor
    for (uint32_t o = 288 + 64; o < 288 + 128; o += 4)
        EXPECT_TRUE(x.untouched(0, o)) << "element 1 keeps its value";
    // The second call starts again at element 0 and overwrites it, since the count is taken from
    // the beginning of the array and doesn't continue from the earlier call.
    ASSERT_TRUE(set_matrix_array(x.table, x.at("MA"), m.data(), 2, x.images));
    EXPECT_EQ(x.f(0, 288 + 64 + 16), 102.0f); // element 1, _12

    for (BlockImage& image : x.images)
        image.dirty = false;
    // The arrays have been written by now, so the fill pattern can't show a stray write. The
    // comparison needs a full copy of the bytes, and the flags cleared above.
    const BlockImages before = x.images;
    // Both counts are one too many. Writing the elements that fit and then reporting failure would
    // also break the test, because the bytes must stay equal.
    EXPECT_FALSE(set_vector_array(x.table, x.at("VA"), v, 4, x.images));
    EXPECT_FALSE(set_matrix_array(x.table, x.at("MA"), m.data(), 3, x.images));
    for (std::size_t b = 0; b < before.size(); ++b)
    {
        EXPECT_EQ(x.images[b].bytes, before[b].bytes) << "a refused array writes nothing";
        EXPECT_FALSE(x.images[b].dirty);
    }
}

TEST(EffectParameters, SettersRefuseParametersOfAnotherClassAndBadArgumentsWithoutWriting)
{
    Fixture x;
    // Room for two matrices, more than any call below would read, so a setter that wrongly
    // accepted its arguments would still read valid memory. Its zeros would then show up against
    // the 0xCD fill.
    const float v[16 * 2] = {};
    // One image for a table of two blocks. `I` lives in block 0, so that image does exist; the
    // refusal has to come from checking the images against the table.
    BlockImages wrong_count(1);
    const struct
    {
        const char* what;
        bool result;
    } cases[] = {
        {"set_matrix on a vector", set_matrix(x.table, x.at("V"), v, x.images)},
        {"set_matrix on a matrix array", set_matrix(x.table, x.at("MA"), v, x.images)},
        {"set_matrix_array on a single matrix", set_matrix_array(x.table, x.at("M_col"), v, 1, x.images)},
        {"set_vector on a matrix", set_vector(x.table, x.at("M_col"), v, x.images)},
        {"set_vector on a vector array", set_vector(x.table, x.at("VA"), v, x.images)},
        {"set_vector_array on a single vector", set_vector_array(x.table, x.at("V"), v, 1, x.images)},
        {"set_vector_array on a matrix array", set_vector_array(x.table, x.at("MA"), v, 1, x.images)},
        {"set_int on a vector", set_int(x.table, x.at("V"), 1, x.images)},
        {"set_int on a texture", set_int(x.table, x.at("T"), 1, x.images)},
        {"set_vector on a texture", set_vector(x.table, x.at("T"), v, x.images)},
        {"index -1", set_int(x.table, -1, 1, x.images)},
        {"index past the table", set_int(x.table, 1000, 1, x.images)},
        {"null vector", set_vector(x.table, x.at("V"), nullptr, x.images)},
        {"null matrix", set_matrix(x.table, x.at("M_col"), nullptr, x.images)},
        {"null array", set_vector_array(x.table, x.at("VA"), nullptr, 1, x.images)},
        {"images of another table", set_int(x.table, x.at("I"), 1, wrong_count)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.result) << c.what;
    // The calls have all run while `cases` was being initialised, so one look at the images
    // afterwards covers every one of them.
    for (std::size_t b = 0; b < x.images.size(); ++b)
    {
        EXPECT_TRUE(x.written(b).empty()) << "block " << b;
        EXPECT_FALSE(x.images[b].dirty) << "block " << b;
    }
    EXPECT_TRUE(wrong_count[0].bytes.empty());
}

TEST(EffectParameters, ValuesAreConvertedToTheParametersType)
{
    Fixture x;
    // The same integer setter serves three storage kinds: `I` keeps the bits of -7, `B` turns 5
    // into 1 in a uint member, and `S` gets the float 3.0, not the integer's bits.
    ASSERT_TRUE(set_int(x.table, x.at("I"), -7, x.images));
    ASSERT_TRUE(set_int(x.table, x.at("B"), 5, x.images));
    ASSERT_TRUE(set_int(x.table, x.at("S"), 3, x.images));
    EXPECT_EQ(x.i(0, 416), -7);
    EXPECT_EQ(x.i(0, 420), 1) << "a bool is stored as 0 or 1";
    EXPECT_EQ(x.f(0, 424), 3.0f);
    const float v[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    // A vector is always passed as four floats; the parameter's column count decides how many are
    // stored, here those at 432, 436 and 440.
    ASSERT_TRUE(set_vector(x.table, x.at("V3"), v, x.images));
    EXPECT_EQ(x.f(0, 432), 1.5f);
    EXPECT_EQ(x.f(0, 440), 3.5f);
    EXPECT_TRUE(x.untouched(0, 444)) << "a float3 takes three components";
    // On a scalar only the first component counts. It replaces the 3.0 left by `set_int` above, so
    // 1.5 shows that this call wrote.
    ASSERT_TRUE(set_vector(x.table, x.at("S"), v, x.images));
    EXPECT_EQ(x.f(0, 424), 1.5f);
}

TEST(EffectParameters, OnlyTheBlocksHoldingTheParameterBecomeDirty)
{
    Fixture x;
    const std::vector<float> m = numbered_matrices(1);
    ASSERT_TRUE(set_matrix(x.table, x.at("M_col"), m.data(), x.images));
    EXPECT_TRUE(x.images[0].dirty);
    EXPECT_FALSE(x.images[1].dirty);
    // Cleared so that the flag seen after the next call is the work of that call and not left over
    // from the matrix.
    x.images[0].dirty = false;
    const float v[4] = {1, 2, 3, 4};
    ASSERT_TRUE(set_vector(x.table, x.at("V"), v, x.images));
    EXPECT_TRUE(x.images[0].dirty);
    EXPECT_TRUE(x.images[1].dirty);
    // Byte 12 is the fourth component. Finding 4 behind both bases, 0 and 224, shows that the
    // whole vector reached each location.
    EXPECT_EQ(x.f(1, 12), 4.0f);
    EXPECT_EQ(x.f(0, 224 + 12), 4.0f);
    for (BlockImage& image : x.images)
        image.dirty = false;
    ASSERT_TRUE(set_vector_array(x.table, x.at("VA"), v, 0, x.images)) << "zero elements is a valid call";
    EXPECT_FALSE(x.images[0].dirty) << "…that writes nothing";
}

TEST(EffectParameters, BlocksThatDoNotMatchTheDeclarationsAreRefusedAndLeaveTheTableAlone)
{
    using C = ParameterClass;
    // This table has no blocks yet, so any block or location found after a refusal was left behind
    // by the failed call.
    const ParameterTable base = make_parameter_table(
        {decl("M", F, C::Matrix, 4, 4), decl("V", F, C::Vector, 1, 4), decl("A", F, C::Vector, 1, 4, 4),
         decl("T", ParameterType::Texture, C::Object, 0, 0), decl("N", ParameterType::Int, C::Scalar, 1, 1)});
    // The blocks in the "in a shape" cases are large enough for their member, so size can't be the
    // reason for refusal. The last three miss narrowly: the vector ends at 8 + 16 = 24 of 16
    // bytes, the matrix at 4 * 16 = 64 of 60, the array at 64 of 63.
    const struct
    {
        const char* what;
        BlockMember member;
        uint32_t size;
        const char* expected;
    } cases[] = {
        {"a member no parameter declares", member("W", Fk, 4, 1, 0), 16, "does not declare"},
        {"a texture as a member", member("T", Fk, 4, 1, 0), 16, "does not declare"},
        {"a 4x4 laid out as 3x3", member("M", Fk, 3, 3, 0, 0, 0, 16, true), 64, "in a shape"},
        {"a 4x4 laid out as a vector", member("M", Fk, 4, 1, 0), 64, "in a shape"},
        {"an int laid out as a float", member("N", Fk, 1, 1, 0), 16, "in a shape"},
        {"an array of another size", member("A", Fk, 4, 1, 0, 3, 16), 64, "in a shape"},
        {"an array without a stride", member("A", Fk, 4, 1, 0, 4, 0), 64, "in a shape"},
        {"a vector past the block's end", member("V", Fk, 4, 1, 8), 16, "past the end"},
        {"a matrix past the block's end", member("M", Fk, 4, 4, 0, 0, 0, 16, true), 60, "past the end"},
        {"an array past the block's end", member("A", Fk, 4, 1, 0, 4, 16), 63, "past the end"},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps one failure from affecting the next.
        ParameterTable table = base;
        BlockLayout layout;
        layout.present = true;
        layout.size = c.size;
        // A valid `V` goes in front of the bad member, so the block starts well and fails later.
        // This catches an `add_block` that records locations as it goes and leaves the first one
        // behind. When the bad member is `V` itself, the valid one is removed so that the name
        // occurs once.
        layout.members = {member("V", Fk, 4, 1, 0), c.member};
        if (c.member.name == "V")
            layout.members.erase(layout.members.begin());
        std::size_t index = 99;
        std::string diagnostic;
        EXPECT_FALSE(add_block(table, 0, Stage::Vertex, layout, index, diagnostic)) << c.what;
        EXPECT_THAT(diagnostic, HasSubstr(c.expected)) << c.what;
        EXPECT_TRUE(table.blocks.empty()) << c.what;
        for (const Parameter& p : table.parameters)
            EXPECT_TRUE(p.locations.empty()) << c.what;
    }
}

TEST(EffectParameters, CarriedEffectsSettersFollowItsReflectedLayout)
{
    // This test takes offsets from the compiled effect's own table instead of fixed numbers, so it
    // follows the layout the compiler chose.
    const std::string text = effect_test::carried_effect();
    const EffectCompilation r = compile_effect(text.data(), text.size());
    ASSERT_NE(r.effect, nullptr) << r.diagnostics;
    const ParameterTable& table = r.effect->parameters;
    BlockImages images = r.effect->initial_images;
    const int it = table.find("WorldViewIT");
    const ParameterLocation& l = table.parameters.at(std::size_t(it)).locations.at(0);
    // The offsets checked below are those of a RowMajor member; with the other majorness _12 and
    // _21 would change places, so the test stops here instead.
    ASSERT_TRUE(l.row_major);
    const std::vector<float> m = numbered_matrices(36);
    ASSERT_TRUE(set_matrix(table, it, m.data(), images));
    // Reads block 0 only, so the first location of the parameter has to be in that block.
    auto f = [&](uint32_t offset) {
        float v;
        std::memcpy(&v, images[0].bytes.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(f(l.offset + 16), 2.0f);          // _12
    EXPECT_EQ(f(l.offset + 4), 5.0f);           // _21
    EXPECT_EQ(f(l.offset + 2 * 16 + 8), 11.0f); // _33

    // The palette and the lights: up to the arrays' sizes, not one more.
    const float lights[13 * 4] = {};
    // 35 and 12 are the exact array sizes: the full count must pass and one more must fail. The
    // sources hold 36 matrices and 13 vectors, enough for the refused calls too.
    EXPECT_TRUE(set_matrix_array(table, table.find("g_mhBones"), m.data(), 35, images));
    EXPECT_FALSE(set_matrix_array(table, table.find("g_mhBones"), m.data(), 36, images));
    EXPECT_TRUE(set_vector_array(table, table.find("LightPosition"), lights, 12, images));
    EXPECT_FALSE(set_vector_array(table, table.find("LightPosition"), lights, 13, images));
    EXPECT_TRUE(set_int(table, table.find("g_NumLights"), 3, images));
    // Each effect object copies the initial images; the shared compilation keeps its own untouched.
    EXPECT_NE(images[0].bytes, r.effect->initial_images[0].bytes);
}

TEST(EffectParameters, DefaultValuesStartInTheBlocksWhereTheSettersWrite)
{
    // `Z` has no initialiser and must start as zero. The other values cover the spellings of a
    // literal: a sign, an `f` suffix, an exponent, nested braces and a bool.
    const std::string text = R"(
float2x3 M = {1, 2, 3, 4, 5, 6};
float4 V = float4(0.5, -1, 2.0f, 1e1);
bool B = true;
int I = -3;
float4 A[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
float4 Z;
float4 vs(float4 p : POSITION) : POSITION { return p * V + mul(float2(1, 1), M).xyzz * A[1] * I * B + Z; }
float4 ps() : COLOR { return 1; }
technique T { pass { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); } }
)";
    const EffectCompilation r = compile_effect(text.data(), text.size());
    ASSERT_NE(r.effect, nullptr) << r.diagnostics;
    const ParameterTable& table = r.effect->parameters;
    // The same values set through the setters must give the same bytes.
    BlockImages set(table.blocks.size());
    // The buffers are zeroed by hand, not made by the effect code, so that the expected bytes come
    // from the setters alone. Padding and `Z`, which no setter touches, must therefore be zero in
    // the initial images as well.
    for (std::size_t b = 0; b < set.size(); ++b)
        set[b].bytes.assign(table.blocks[b].size, 0);
    // The setter reads rows of four floats, so the 2x3 matrix needs a filler after 3, while the
    // initialiser in the effect text lists its six numbers without one.
    const float m[16] = {1, 2, 3, 0, 4, 5, 6};
    const float v[4] = {0.5f, -1, 2, 10};
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(set_matrix(table, table.find("M"), m, set));
    ASSERT_TRUE(set_vector(table, table.find("V"), v, set));
    ASSERT_TRUE(set_int(table, table.find("B"), 1, set));
    ASSERT_TRUE(set_int(table, table.find("I"), -3, set));
    ASSERT_TRUE(set_vector_array(table, table.find("A"), a, 2, set));
    ASSERT_EQ(r.effect->initial_images.size(), set.size());
    for (std::size_t b = 0; b < set.size(); ++b)
        EXPECT_EQ(r.effect->initial_images[b].bytes, set[b].bytes) << "block " << b;
    // The declaration keeps the defaults too, as plain floats in source order, with `1e1` read as
    // 10.
    EXPECT_EQ(table.parameters.at(std::size_t(table.find("V"))).decl.defaults, (std::vector<float>{0.5f, -1, 2, 10}));
}

} // namespace
