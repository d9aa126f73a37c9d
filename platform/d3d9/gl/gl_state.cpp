// The shadow's raster, sampler, viewport and vertex-format parts onto GL, with the Direct3D-to-GL enum maps.
#include "d3d9/gl/gl_context.h"

#include <cstring>

namespace platform::d3d9::backend
{
namespace
{

// Carries the Direct3D state kept in ShadowState over to GL, using small switch tables for the
// enums whose default branch catches every unlisted value. The viewport, raster and sampler
// functions read the shadow, issue the GL calls and clear their own dirty flag. Raster state is
// sent without comparing it to earlier values, while sampler state is compared with the copy in
// the Context. Vertex formats come from a VertexLayout instead and go into the currently bound
// vertex array, so that must be bound first.
GLenum compare_function(DWORD f)
{
    switch (f)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// D3DBLEND_BOTHSRCALPHA and D3DBLEND_BOTHINVSRCALPHA have no case here and would end up as GL_ONE.
// They stand for a pair of factors, so apply_raster_state splits them before it calls this.
GLenum blend_factor(DWORD f)
{
    switch (f)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// The operand order agrees in both APIs: SUBTRACT is source minus destination, REVSUBTRACT is
// destination minus source. Unlisted values add.
GLenum blend_equation(DWORD op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Clamping goes to the edge texel, so the border colour never bleeds in; only the BORDER mode
// shows that colour. Wrap and unlisted values repeat.
GLint address_mode(DWORD mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// GL packs Direct3D's separate minification and mip filters into one enum. Point minification with
// a linear mip filter gives GL_NEAREST_MIPMAP_LINEAR; a mip filter of NONE gives a plain filter
// that reads the base level alone. Anisotropic minification counts as linear.
GLint min_filter(DWORD min, DWORD mip)
{
    bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    switch (mip)
    {
    case D3DTEXF_NONE:
        return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// The extra argument steps on from the attribute's first location, which is how one enum value
// serves all texture coordinate sets; their locations must therefore be consecutive.
void enable_attribute(Attribute attribute, unsigned extra, bool on)
{
    const GLuint index = location(attribute) + extra;
    if (on)
        glEnableVertexAttribArray(index);
    else
        glDisableVertexAttribArray(index);
}

} // namespace

// Unlisted types are drawn as a triangle list. Only the topology is translated, so the caller
// still has to turn a primitive count into a vertex count.
GLenum primitive_mode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// Flips the rectangle vertically: with a back buffer 480 high, Y = 10 and Height = 100 give a GL
// bottom edge of 480 - 10 - 100 = 370. The height is the back buffer's, not the window's, since
// the two can differ.
void apply_viewport(Context& context, const ShadowState& shadow, DirtyState& dirty)
{
    const D3DVIEWPORT9& v = shadow.viewport;
    // Direct3D's viewport is measured from the top; GL's from the bottom of the (unflipped) back buffer.
    glViewport((GLint)v.X, (GLint)(context.bb_height - v.Y - v.Height), (GLsizei)v.Width, (GLsizei)v.Height);
    glDepthRange(v.MinZ, v.MaxZ);
    dirty.viewport = false;
}

// Every group is written on each call, so changing one render state resends them all. Culling
// relies on the clockwise front face that create_back_buffer sets.
void apply_raster_state(const ShadowState& shadow, DirtyState& dirty)
{
    const DWORD* rs = shadow.render_states;
    // Any nonzero value enables the test, D3DZB_USEW included. With the test off GL writes no
    // depth either, whatever the mask below says.
    if (rs[D3DRS_ZENABLE])
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(compare_function(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Front faces are clockwise on screen in both APIs (the image is not flipped), so CCW culls GL's back faces.
    switch (rs[D3DRS_CULLMODE])
    {
    case D3DCULL_NONE:
        glDisable(GL_CULL_FACE);
        break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }
    // Both faces are set together because a core profile accepts no other face argument here.
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);
    if (rs[D3DRS_ALPHABLENDENABLE])
    {
        glEnable(GL_BLEND);
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // The BOTH values in the source factor decide both factors, so D3DRS_DESTBLEND is ignored
        // for them. The replacement has to come before the factors are translated, and it leaves
        // the separate alpha factors alone.
        if (src == D3DBLEND_BOTHSRCALPHA)
        {
            src = D3DBLEND_SRCALPHA;
            dst = D3DBLEND_INVSRCALPHA;
        }
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
        {
            src = D3DBLEND_INVSRCALPHA;
            dst = D3DBLEND_SRCALPHA;
        }
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
        {
            glBlendFuncSeparate(blend_factor(src), blend_factor(dst), blend_factor(rs[D3DRS_SRCBLENDALPHA]),
                                blend_factor(rs[D3DRS_DESTBLENDALPHA]));
            glBlendEquationSeparate(blend_equation(rs[D3DRS_BLENDOP]), blend_equation(rs[D3DRS_BLENDOPALPHA]));
        }
        else
        {
            glBlendFunc(blend_factor(src), blend_factor(dst));
            glBlendEquation(blend_equation(rs[D3DRS_BLENDOP]));
        }
        // glBlendColor takes red, green, blue, alpha, so colour_to_floats has to deliver the
        // components in that order.
        float f[4];
        colour_to_floats(rs[D3DRS_BLENDFACTOR], f);
        glBlendColor(f[0], f[1], f[2], f[3]);
    }
    else
    {
        // Factors, equations and blend colour keep their last GL values here; they have no effect
        // while blending is off.
        glDisable(GL_BLEND);
    }
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 7 writes colour and keeps the
    // destination alpha. GL applies this mask to colour clears as well.
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    dirty.raster = false;
}

// Builds the complete parameter set from sampler stage 0, then sends the differences to the
// context's one sampler object.
void apply_sampler_state(Context& context, const ShadowState& shadow, DirtyState& dirty)
{
    const DWORD* ss = shadow.sampler_states[0];
    SamplerParameters p;
    p.wrap_s = address_mode(ss[D3DSAMP_ADDRESSU]);
    p.wrap_t = address_mode(ss[D3DSAMP_ADDRESSV]);
    p.wrap_r = address_mode(ss[D3DSAMP_ADDRESSW]);
    colour_to_floats(ss[D3DSAMP_BORDERCOLOR], p.border);
    const DWORD mag = ss[D3DSAMP_MAGFILTER];
    p.mag_filter = mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
    p.min_filter = min_filter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]);
    // Direct3D stores the bias as the bits of a float inside the DWORD, hence float_of, whereas
    // the mip level is a plain integer and is cast. A D3DSAMP_MAXMIPLEVEL of 2 becomes a minimum
    // LOD of 2.0, which keeps the larger levels 0 and 1 from being sampled.
    p.lod_bias = float_of(ss[D3DSAMP_MIPMAPLODBIAS]);
    p.min_lod = (float)ss[D3DSAMP_MAXMIPLEVEL];
    // Only what differs from what the sampler holds: every effect pass sets its filters and End puts the earlier
    // ones back, so the same values come round draw after draw.
    const SamplerParameters& old = context.sampler_parameters;
    // Until the sampler has been written once, the stored copy says nothing about GL's values, so
    // everything is sent.
    const bool all = !context.sampler_known;
    const GLuint sampler = context.sampler;
    if (all || p.wrap_s != old.wrap_s)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, p.wrap_s);
    if (all || p.wrap_t != old.wrap_t)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, p.wrap_t);
    if (all || p.wrap_r != old.wrap_r)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, p.wrap_r);
    if (all || std::memcmp(p.border, old.border, sizeof p.border) != 0)
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, p.border);
    if (all || p.mag_filter != old.mag_filter)
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, p.mag_filter);
    if (all || p.min_filter != old.min_filter)
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, p.min_filter);
    if (all || p.lod_bias != old.lod_bias)
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, p.lod_bias);
    if (all || p.min_lod != old.min_lod)
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, p.min_lod);
    // Must follow the comparisons: old refers to this same object, and storing earlier would make
    // every value look unchanged.
    context.sampler_parameters = p;
    context.sampler_known = true;
    dirty.sampler = false;
}

// Describes where each attribute lies within a vertex and switches absent ones off, so none left
// from the previous layout is still fetched. Buffer and stride are not set here.
void apply_vertex_format(Context& context, const VertexLayout& l, bool integer_indices)
{
    // Every element reads binding 0 (stream 0) at its offset inside the vertex.
    auto format = [](Attribute attribute, unsigned extra, GLint size, GLenum type, GLboolean normalised, int offset) {
        const GLuint index = location(attribute) + extra;
        glVertexAttribFormat(index, size, type, normalised, (GLuint)offset);
        glVertexAttribBinding(index, 0);
    };
    // A size of 0 is not valid for glVertexAttribFormat, so a layout without a position gets 3 as
    // a placeholder and the attribute is disabled next.
    format(Attribute::Position, 0, l.position_size ? l.position_size : 3, GL_FLOAT, GL_FALSE, 0);
    enable_attribute(Attribute::Position, 0, l.position_size != 0);
    // Weights start at byte 12, directly after three position floats of 4 bytes.
    if (l.weight_count)
        format(Attribute::BlendWeight, 0, l.weight_count, GL_FLOAT, GL_FALSE, 12);
    enable_attribute(Attribute::BlendWeight, 0, l.weight_count != 0);
    if (l.indices_offset >= 0)
    {
        // The choice must match the shader's input type: the integer form delivers byte 3 as the
        // integer 3, the other as 3.0, unnormalised.
        const GLuint index = location(Attribute::BlendIndices);
        if (integer_indices)
            glVertexAttribIFormat(index, 4, GL_UNSIGNED_BYTE, (GLuint)l.indices_offset);
        else
            glVertexAttribFormat(index, 4, GL_UNSIGNED_BYTE, GL_FALSE, (GLuint)l.indices_offset);
        glVertexAttribBinding(index, 0);
    }
    enable_attribute(Attribute::BlendIndices, 0, l.indices_offset >= 0);
    if (l.normal_offset >= 0)
        format(Attribute::Normal, 0, 3, GL_FLOAT, GL_FALSE, l.normal_offset);
    enable_attribute(Attribute::Normal, 0, l.normal_offset >= 0);
    // D3DCOLOR is B, G, R, A in memory.
    if (l.diffuse_offset >= 0)
        format(Attribute::Color0, 0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse_offset);
    enable_attribute(Attribute::Color0, 0, l.diffuse_offset >= 0);
    if (l.specular_offset >= 0)
        format(Attribute::Color1, 0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular_offset);
    enable_attribute(Attribute::Color1, 0, l.specular_offset >= 0);
    // Runs over all sets, not just those present: with a count of 2, sets 0 and 1 are described
    // and the later ones disabled.
    for (unsigned i = 0; i < kTexcoordSets; ++i)
    {
        const bool present = (int)i < l.texcoord_count;
        if (present)
            format(Attribute::Texcoord0, i, l.texcoord_size[i], GL_FLOAT, GL_FALSE, l.texcoord_offset[i]);
        enable_attribute(Attribute::Texcoord0, i, present);
    }
    // Both values are recorded because the same vertex format needs a different index attribute
    // when integer_indices changes.
    context.bound_fvf = l.fvf;
    context.bound_integer_indices = integer_indices;
}

} // namespace platform::d3d9::backend
