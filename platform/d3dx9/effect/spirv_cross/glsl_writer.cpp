// SPIRV-Cross for the effect compiler: one stage's SPIR-V as GLSL 4.50 laid out for the device, with reflection.
#include "d3dx9/effect/backend.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <sstream>

#include <spirv_glsl.hpp>

namespace platform::d3dx9::effect
{

namespace
{

using spirv_cross::CompilerGLSL;
using spirv_cross::Resource;
using spirv_cross::SPIRType;

// The name the wrapper gives the translated entry point; the real `main` calls it and then adds the epilogue.
constexpr const char* kEntryFunction = "effect_stage_main";

// HLSL semantics ignore case, and an index left out is 0 ("COLOR" is "COLOR0").
std::string normalise_semantic(const std::string& semantic)
{
    // "TexCoord" becomes "TEXCOORD0" and "color1" becomes "COLOR1". An empty string becomes "0",
    // so callers test the raw semantic for emptiness, not this result. The cast to unsigned char
    // is needed because toupper is undefined for negative values.
    std::string s;
    for (char c : semantic)
        s += char(std::toupper(static_cast<unsigned char>(c)));
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back())))
        s += '0';
    return s;
}

std::string lower(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

// The render-target index of a pixel output semantic (COLORn, SV_TARGETn), or -1.
int target_index(const std::string& semantic)
{
    // Expects a normalised semantic. COLOR3 gives 3; COLOR10 gives -1, because only a single digit
    // is accepted.
    for (const char* prefix : {"COLOR", "SV_TARGET"})
    {
        const std::string p(prefix);
        if (starts_with(semantic, prefix) && semantic.size() > p.size())
        {
            const std::string digits = semantic.substr(p.size());
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit((unsigned char)c); }) &&
                digits.size() == 1)
                return digits[0] - '0';
        }
    }
    return -1;
}

bool is_colour(const std::string& semantic)
{
    return starts_with(semantic, "COLOR");
}

bool is_position(const std::string& semantic)
{
    // Compares whole names in normalised form, so POSITION1 is an ordinary semantic and not the
    // position.
    return semantic == "POSITION0" || semantic == "SV_POSITION0";
}

bool is_float(const SPIRType& type)
{
    return type.basetype == SPIRType::Float;
}

const char* stage_word(Stage stage)
{
    return stage == Stage::Vertex ? "vertex" : "pixel";
}

// Describes the block's members in the form add_block compares with the declarations: names,
// kinds, sizes and strides. It stops at the first member that no setter could write, and by then
// the block may be partly filled.
bool reflect_block(CompilerGLSL& compiler, const Resource& ubo, BlockLayout& block, std::string& diagnostics)
{
    const SPIRType& type = compiler.get_type(ubo.base_type_id);
    block.present = true;
    // A std140 block is as long as its structure rounded up to the structure's vec4 alignment: what GL reports as
    // the block's data size, and what its buffer must hold.
    block.size = (uint32_t(compiler.get_declared_struct_size(type)) + 15u) & ~15u;
    for (uint32_t i = 0; i < uint32_t(type.member_types.size()); ++i)
    {
        const SPIRType& m = compiler.get_type(type.member_types[i]);
        BlockMember member;
        member.name = compiler.get_member_name(type.self, i);
        switch (m.basetype)
        {
        case SPIRType::Float:
            member.kind = ScalarKind::Float;
            break;
        case SPIRType::Int:
            member.kind = ScalarKind::Int;
            break;
        case SPIRType::UInt:
        // Both go to Uint, the kind storage_of expects for a bool parameter.
        case SPIRType::Boolean:
            member.kind = ScalarKind::Uint;
            break;
        default:
            diagnostics = "the parameter " + member.name + " has a type the effect framework cannot set";
            return false;
        }
        // When array_size_literal is false, the array entry holds the id of a specialisation
        // constant and not a length, so it cannot be used as a size.
        if (m.array.size() > 1 || (m.array.size() == 1 && !m.array_size_literal[0]))
        {
            diagnostics = "the parameter " + member.name + " is an array of arrays";
            return false;
        }
        member.vector_size = m.vecsize;
        member.columns = m.columns;
        // 0 means "not an array"; add_block compares this with the declaration's is_array.
        member.array_size = m.array.empty() ? 0 : m.array[0];
        member.offset = compiler.type_struct_member_offset(type, i);
        // Strides are asked for only where the type has them, since SPIRV-Cross throws when the
        // decoration is missing.
        if (!m.array.empty())
            member.array_stride = compiler.type_struct_member_array_stride(type, i);
        if (m.columns > 1)
        {
            member.matrix_stride = compiler.type_struct_member_matrix_stride(type, i);
            member.row_major = compiler.has_member_decoration(type.self, i, spv::DecorationRowMajor);
        }
        block.members.push_back(std::move(member));
    }
    return true;
}

// GL feeds the vertex's unsigned bytes only to unsigned integer inputs (a signed input fed GL_UNSIGNED_BYTE is
// undefined), while HLSL declares the joint index `int`. The input becomes unsigned under another name and the
// shader reads a signed copy of it, which `prologue` fills at the start of main: the bytes are 0 to 255 either way.
bool unsigned_blend_indices(std::string& glsl, unsigned components, std::string& prologue)
{
    // This is a text edit, so the string built here must match the declaration SPIRV-Cross writes,
    // character for character. The name must also equal the glsl_name that translate gives this
    // input from kAttributeSlots.
    const std::string location =
        "layout(location = " + std::to_string(d3d9::location(d3d9::Attribute::BlendIndices)) + ") in ";
    const std::string suffix = components == 1 ? std::string() : std::to_string(components);
    const std::string signed_type = components == 1 ? "int" : "ivec" + suffix;
    const std::string unsigned_type = components == 1 ? "uint" : "uvec" + suffix;
    const std::string name = "a_blendindices";
    const std::string declaration = location + signed_type + " " + name + ";\n";
    const std::size_t at = glsl.find(declaration);
    // Exactly one match is required. Otherwise the text stays unchanged and the caller refuses the
    // shader.
    if (at == std::string::npos || glsl.find(declaration, at + 1) != std::string::npos)
        return false;
    // For four components, the input "ivec4 a_blendindices" becomes "uvec4 a_blendindices_bytes",
    // followed by a plain global "ivec4 a_blendindices". The shader body keeps using the old name
    // and needs no edit.
    glsl.replace(at, declaration.size(),
                 location + unsigned_type + " " + name + "_bytes;\n" + signed_type + " " + name + ";\n");
    // The global holds nothing useful until this line runs, so it has to stand before the call of
    // the entry function.
    prologue = "    " + name + " = " + signed_type + "(" + name + "_bytes);\n";
    return true;
}

// Checks the resources, then gives the block, samplers, inputs and outputs their names and
// locations, and only then generates the text and wraps its main. Names and decorations changed
// after compile() would not show in the GLSL.
bool translate(const std::vector<uint32_t>& spirv, const GlslRequest& request, GlslStage& out, std::string& diagnostics)
{
    CompilerGLSL compiler(spirv);
    CompilerGLSL::Options options;
    options.version = 450;
    options.es = false;
    // Plain GL GLSL has no descriptor sets, which is why the set decorations are also removed from
    // the block and the samplers below.
    options.vulkan_semantics = false;
    options.separate_shader_objects = false;
    options.enable_420pack_extension = true;
    compiler.set_common_options(options);

    // Only what the entry point reads or writes; unused inputs would claim locations for nothing.
    auto active = compiler.get_active_interface_variables();
    // Has to read the active set before the next statement moves it away.
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources(active);
    compiler.set_enabled_interface_variables(std::move(active));
    const bool vertex = request.stage == Stage::Vertex;
    const char* word = stage_word(request.stage);

    // HLSL texture objects arrive as separate images and samplers, which have no counterpart in
    // plain GL GLSL.
    if (!resources.storage_buffers.empty() || !resources.storage_images.empty() || !resources.separate_images.empty() ||
        !resources.separate_samplers.empty() || !resources.push_constant_buffers.empty() ||
        !resources.subpass_inputs.empty())
    {
        diagnostics = std::string("the ") + word +
                      " shader uses resources other than parameters and samplers (texture objects, buffers)";
        return false;
    }

    // The parameter block: glslang's "$Global", renamed per stage.
    if (resources.uniform_buffers.size() > 1)
    {
        diagnostics = std::string("the ") + word + " shader reads more than one parameter block";
        return false;
    }
    // A shader that reads no parameters has no block. Only reflect_block sets block.present, so it
    // is not set in that case.
    if (!resources.uniform_buffers.empty())
    {
        const Resource& ubo = resources.uniform_buffers[0];
        const SPIRType& type = compiler.get_type(ubo.base_type_id);
        // The two stages need different block names: in one GL program, blocks that share a name
        // must have identical members, and each stage's block has its own.
        out.block.name = vertex ? kVertexBlockName : kPixelBlockName;
        out.block.binding = vertex ? kVertexBlockBinding : kPixelBlockBinding;
        compiler.set_name(type.self, out.block.name);
        compiler.set_name(ubo.id, vertex ? kVertexBlockInstance : kPixelBlockInstance);
        compiler.unset_decoration(ubo.id, spv::DecorationDescriptorSet);
        compiler.set_decoration(ubo.id, spv::DecorationBinding, out.block.binding);
        if (!reflect_block(compiler, ubo, out.block, diagnostics))
            return false;
    }

    // Samplers on the units of their declaration order.
    for (const Resource& image : resources.sampled_images)
    {
        const std::string name = compiler.get_name(image.id);
        if (vertex)
        {
            diagnostics = "the vertex shader samples " + name + "; vertex shaders read no textures here";
            return false;
        }
        // The effect gives each sampler name a single unit, which could not serve a whole array.
        if (!compiler.get_type(image.type_id).array.empty())
        {
            diagnostics = "the sampler " + name + " is an array";
            return false;
        }
        // Looked up by the exact name in the shader. The unit comes from the request, not from the
        // binding glslang assigned.
        const auto unit = request.sampler_units.find(name);
        if (unit == request.sampler_units.end())
        {
            diagnostics = "the pixel shader samples " + name + ", which is not a sampler of the effect";
            return false;
        }
        compiler.unset_decoration(image.id, spv::DecorationDescriptorSet);
        compiler.set_decoration(image.id, spv::DecorationBinding, unit->second);
        out.samplers.emplace_back(name, unit->second);
    }

    std::vector<std::string> clamped; // GLSL names of the colour outputs
    unsigned signed_indices = 0;      // components of a signed BLENDINDICES input; 0 when it is none
    std::set<std::string> seen;
    for (const Resource& input : resources.stage_inputs)
    {
        // compile_hlsl asks glslang to keep the HLSL semantics, and this decoration is where they
        // arrive.
        const std::string raw = compiler.get_decoration_string(input.id, spv::DecorationHlslSemanticGOOGLE);
        const std::string semantic = normalise_semantic(raw);
        const std::string what = std::string("the ") + word + " shader input " + compiler.get_name(input.id);
        if (raw.empty())
        {
            diagnostics = what + " has no semantic";
            return false;
        }
        // The normalised form is compared, so COLOR and color0 count as the same semantic.
        if (!seen.insert(semantic).second)
        {
            diagnostics = what + " repeats the semantic " + raw;
            return false;
        }
        if (vertex)
        {
            const AttributeSlot* slot = nullptr;
            for (const AttributeSlot& s : kAttributeSlots)
                if (semantic == s.semantic)
                    slot = &s;
            if (!slot)
            {
                diagnostics = what + " has the semantic " + raw +
                              ", which no vertex format feeds (POSITION, BLENDWEIGHT, BLENDINDICES, NORMAL, "
                              "COLOR0, COLOR1, TEXCOORD0)";
                return false;
            }
            // Replaces the automatically assigned location, so a semantic has the same attribute
            // location in each vertex shader, whatever order its inputs are declared in.
            compiler.set_decoration(input.id, spv::DecorationLocation, slot->location);
            compiler.set_name(input.id, slot->glsl_name);
            const SPIRType& type = compiler.get_type(input.type_id);
            if (slot->location == d3d9::location(d3d9::Attribute::BlendIndices))
            {
                // True for signed and unsigned inputs alike, but only a signed one needs the text
                // edit after compile(). A float input leaves both markers off.
                out.integer_blend_indices = type.basetype == SPIRType::Int || type.basetype == SPIRType::UInt;
                if (type.basetype == SPIRType::Int)
                    signed_indices = type.vecsize;
            }
        }
        else if (is_position(semantic))
        {
            // A pixel shader taking the vertex shader's output structure declares its POSITION too; Direct3D 9
            // gives a pixel shader no such input, GL's window position is the nearest meaning.
            compiler.unset_decoration(input.id, spv::DecorationLocation);
            // A built-in variable may not carry a location as well, so the location is removed
            // first.
            compiler.set_decoration(input.id, spv::DecorationBuiltIn, spv::BuiltInFragCoord);
        }
        else
        {
            // Pixel inputs take the locations the vertex stage chose, so the vertex shader must be
            // translated first and its outputs passed in the request. If it wrote COLOR0 at 0 and
            // TEXCOORD0 at 1, a pixel shader reading only TEXCOORD0 still gets location 1.
            const auto written = std::find_if(request.vertex_outputs.begin(), request.vertex_outputs.end(),
                                              [&](const Varying& v) { return v.semantic == semantic; });
            if (written == request.vertex_outputs.end())
            {
                diagnostics = what + " reads " + raw + ", which the vertex shader does not write";
                return false;
            }
            compiler.set_decoration(input.id, spv::DecorationLocation, written->location);
            // The same name the vertex stage gives its output, since both build it from the
            // normalised semantic.
            compiler.set_name(input.id, "v_" + lower(semantic));
        }
    }

    // Inputs and outputs are separate sets: a vertex shader may read TEXCOORD0 and write it too.
    seen.clear();
    bool position = false;
    unsigned next_location = 0;
    for (const Resource& output : resources.stage_outputs)
    {
        const std::string raw = compiler.get_decoration_string(output.id, spv::DecorationHlslSemanticGOOGLE);
        const std::string semantic = normalise_semantic(raw);
        const std::string what = std::string("the ") + word + " shader output " + compiler.get_name(output.id);
        if (raw.empty())
        {
            diagnostics = what + " has no semantic";
            return false;
        }
        if (!seen.insert(semantic).second)
        {
            diagnostics = what + " repeats the semantic " + raw;
            return false;
        }
        const SPIRType& type = compiler.get_type(output.type_id);
        if (vertex)
        {
            if (is_position(semantic))
            {
                // glslang leaves Direct3D 9's POSITION an ordinary output; it is the clip-space position.
                compiler.unset_decoration(output.id, spv::DecorationLocation);
                compiler.set_decoration(output.id, spv::DecorationBuiltIn, spv::BuiltInPosition);
                position = true;
                // The position takes no location and is not listed in out.outputs. A pixel shader
                // that declares it is served by the window position instead.
                continue;
            }
            const std::string name = "v_" + lower(semantic);
            compiler.set_decoration(output.id, spv::DecorationLocation, next_location);
            compiler.set_name(output.id, name);
            // This list is what a later pixel stage matches its inputs against, so it must hold
            // the normalised semantic.
            out.outputs.push_back({semantic, next_location});
            ++next_location;
            // Texture coordinates and other varyings keep their full range. Integer outputs are
            // left out because the clamp written below has float limits and would not compile for
            // them.
            if (is_colour(semantic) && is_float(type))
                clamped.push_back(name);
        }
        else
        {
            const int target = target_index(semantic);
            // Depth is recognised before the target test, which would otherwise refuse it, as
            // target_index gives -1 for it. It also stays out of the clamp list.
            if (semantic == "DEPTH0" || semantic == "SV_DEPTH0")
            {
                compiler.unset_decoration(output.id, spv::DecorationLocation);
                compiler.set_decoration(output.id, spv::DecorationBuiltIn, spv::BuiltInFragDepth);
                continue;
            }
            if (target < 0)
            {
                diagnostics = what + " has the semantic " + raw + ", which is not a render target (COLORn)";
                return false;
            }
            const std::string name = "o_color" + std::to_string(target);
            // The location is the render target's index, so COLOR2 goes to draw buffer 2 even when
            // COLOR1 is not written.
            compiler.set_decoration(output.id, spv::DecorationLocation, unsigned(target));
            compiler.set_name(output.id, name);
            // Each float colour output is clamped, whatever the format of the target it goes to.
            if (is_float(type))
                clamped.push_back(name);
        }
    }
    if (vertex && !position)
    {
        // glslang maps SV_Position itself; anything else without a position draws nothing.
        bool builtin_position = false;
        // A position that is already a built-in is listed here and not among stage_outputs, so the
        // loop above has not seen it.
        for (const auto& b : resources.builtin_outputs)
            if (b.builtin == spv::BuiltInPosition)
                builtin_position = true;
        if (!builtin_position)
        {
            diagnostics = "the vertex shader writes no POSITION";
            return false;
        }
    }

    std::string glsl = compiler.compile();

    // Run the translated entry point from a `main` of our own, which then clamps the colours and shifts the
    // position: nothing the shader does can skip that.
    const std::string signature = "\nvoid main()\n";
    const size_t at = glsl.find(signature);
    // The rename relies on finding this exact text once. With none, or with two, it would be
    // unclear which function to wrap.
    if (at == std::string::npos || glsl.find(signature, at + 1) != std::string::npos)
    {
        diagnostics = std::string("the translated ") + word + " shader has no single main function";
        return false;
    }
    glsl.replace(at, signature.size(), "\nvoid " + std::string(kEntryFunction) + "()\n");
    std::string prologue;
    // Runs only for a signed BLENDINDICES input; otherwise the prologue stays empty and main
    // begins with the call.
    if (signed_indices != 0 && !unsigned_blend_indices(glsl, signed_indices, prologue))
    {
        diagnostics = "the translated vertex shader does not declare its BLENDINDICES input as expected";
        return false;
    }
    std::ostringstream epilogue;
    if (vertex)
        epilogue << "\nuniform vec2 " << kPixelOffsetUniform << ";\n";
    // Written after the translated text, so everything main uses is already declared. A return
    // inside the shader leaves only the inner function, and the lines below still run.
    epilogue << "\nvoid main()\n{\n" << prologue << "    " << kEntryFunction << "();\n";
    for (const std::string& name : clamped)
        epilogue << "    " << name << " = clamp(" << name << ", 0.0, 1.0);\n";
    // The offset is scaled by w because the hardware divides by w afterwards. With w = 4 and an
    // offset of 0.01, 0.04 is added, and the division brings it back to 0.01 at any depth.
    if (vertex)
        epilogue << "    gl_Position.xy += " << kPixelOffsetUniform << " * gl_Position.w;\n";
    epilogue << "}\n";
    out.glsl = glsl + epilogue.str();
    return true;
}

} // namespace

bool spirv_to_glsl(const std::vector<uint32_t>& spirv, const GlslRequest& request, GlslStage& out,
                   std::string& diagnostics)
{
    // Clears what an earlier call left in out, since translate only appends to the lists and sets
    // fields as it meets them.
    out = GlslStage();
    diagnostics.clear();
    if (spirv.empty())
    {
        diagnostics = "no SPIR-V to translate";
        return false;
    }
    // SPIRV-Cross reports malformed input by throwing; nothing of that leaves this file.
    try
    {
        // A refusal by translate returns from here with its own diagnostic, and out may then be
        // partly filled. Callers must go by the result.
        return translate(spirv, request, out, diagnostics);
    }
    catch (const std::exception& e)
    {
        diagnostics = std::string("SPIRV-Cross: ") + e.what();
    }
    catch (...)
    {
        diagnostics = "SPIRV-Cross failed";
    }
    // Reached only after an exception, which may have struck halfway through, so the partial
    // result is dropped.
    out = GlslStage();
    return false;
}

} // namespace platform::d3dx9::effect
