// The fixed-function program the shadow asks for (its key) and the uniforms it reads: matrices, material, the lights
// moved into camera space by the view of the draw, and the pixel-centre offset.
#include "d3d9/gl/gl_context.h"
#include "d3d9/matrix4.h"

#include <cmath>
#include <cstring>

namespace platform::d3d9::backend
{
namespace
{

// Downward shift, in pixels, that maps Direct3D's pixel centres onto GL's (see pixel_offset).
constexpr float kPixelOffsetY = 0.5f - 1.0f / 128.0f;

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// (M^-1)^T of a general 4x4; the zero matrix when M is singular (normals then light nothing).
D3DMATRIX inverse_transpose(const D3DMATRIX& src)
{
    D3DMATRIX adj;
    const float det = adjugate(src, adj);
    D3DMATRIX out{};
    if (det == 0.0f)
        return out;
    const float scale = 1.0f / det;
    // adj / det is the inverse; write its transpose.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = adj.m[c][r] * scale;
    return out;
}

} // namespace

void pixel_offset(const D3DVIEWPORT9& viewport, float out[2])
{
    // Half a pixel right and (almost) half a pixel down. Edges then fall exactly on GL pixel centres, where GL
    // includes the lower edge and Direct3D the upper one; stopping 1/128 pixel short of the full half-pixel
    // breaks those ties Direct3D's way, well above the rasteriser's sub-pixel precision.
    out[0] = 1.0f / (float)viewport.Width;
    out[1] = -kPixelOffsetY * 2.0f / (float)viewport.Height;
}

FixedFunctionProgram* fixed_function_program(Context& context, const ShadowState& shadow, DirtyState& dirty,
                                             const VertexLayout& l, bool textured)
{
    if (!dirty.program_key && context.key_fvf == l.fvf && context.key_texture == textured && context.current_ff)
        return context.current_ff;
    const DWORD* rs = shadow.render_states;
    const DWORD* ts = shadow.stage_states[0];
    FixedFunctionKey k;
    k.lighting = rs[D3DRS_LIGHTING] ? 1 : 0;
    k.pretransformed = l.pretransformed ? 1 : 0;
    k.has_normal = l.normal_offset >= 0;
    k.has_diffuse = l.diffuse_offset >= 0;
    k.has_specular = l.specular_offset >= 0;
    k.texcoord_count = (uint8_t)l.texcoord_count;
    auto source = [&](DWORD state) -> uint8_t {
        if (!rs[D3DRS_COLORVERTEX])
            return 0;
        if (rs[state] == D3DMCS_COLOR1 && k.has_diffuse)
            return 1;
        if (rs[state] == D3DMCS_COLOR2 && k.has_specular)
            return 2;
        return 0;
    };
    k.diffuse_source = source(D3DRS_DIFFUSEMATERIALSOURCE);
    k.ambient_source = source(D3DRS_AMBIENTMATERIALSOURCE);
    k.specular_source = source(D3DRS_SPECULARMATERIALSOURCE);
    k.emissive_source = source(D3DRS_EMISSIVEMATERIALSOURCE);
    if (k.lighting)
        for (DWORD i = 0; i < kMaxLights; ++i)
            k.light_type[i] = shadow.light_enabled[i] ? (uint8_t)shadow.lights[i].Type : 0;
    k.specular_enable = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    k.local_viewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    k.normalize_normals = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
    k.texgen = (uint8_t)((ts[D3DTSS_TEXCOORDINDEX] >> 16) & 0xFF);
    k.texcoord_index = (uint8_t)(ts[D3DTSS_TEXCOORDINDEX] & 0xFF);
    k.texture_transform = (uint8_t)(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF);
    k.texture_bound = textured ? 1 : 0;
    k.colour_op = (uint8_t)ts[D3DTSS_COLOROP];
    k.colour_arg1 = (uint8_t)ts[D3DTSS_COLORARG1];
    k.colour_arg2 = (uint8_t)ts[D3DTSS_COLORARG2];
    k.alpha_op = (uint8_t)ts[D3DTSS_ALPHAOP];
    k.alpha_arg1 = (uint8_t)ts[D3DTSS_ALPHAARG1];
    k.alpha_arg2 = (uint8_t)ts[D3DTSS_ALPHAARG2];
    k.alpha_func = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS ? (uint8_t)rs[D3DRS_ALPHAFUNC] : 0;
    k.clip_control = context.clip_control ? 1 : 0;
    context.current_ff = context.ff_cache.get(k);
    dirty.program_key = false;
    context.key_fvf = l.fvf;
    context.key_texture = textured;
    return context.current_ff;
}

void upload_fixed_function_uniforms(FixedFunctionProgram& p, const ShadowState& shadow, const DirtyState& dirty)
{
    const D3DMATRIX& view = shadow.view;
    D3DMATRIX world_view = multiply(shadow.world, view);
    D3DMATRIX normal = inverse_transpose(world_view);
    // Row-major Direct3D matrices read column by column give GLSL the transpose, so M * v in GLSL is v x M.
    glUniformMatrix4fv(p.world_view, 1, GL_FALSE, &world_view._11);
    glUniformMatrix4fv(p.projection, 1, GL_FALSE, &shadow.projection._11);
    glUniformMatrix4fv(p.normal_matrix, 1, GL_FALSE, &normal._11);
    glUniformMatrix4fv(p.texture_matrix, 1, GL_FALSE, &shadow.texture[0]._11);
    const D3DVIEWPORT9& viewport = shadow.viewport;
    float offset[2];
    pixel_offset(viewport, offset);
    glUniform2f(p.pixel_offset, offset[0], offset[1]);
    glUniform4f(p.viewport, (float)viewport.X, (float)viewport.Y, (float)viewport.Width, (float)viewport.Height);
    const D3DMATERIAL9& material = shadow.material;
    glUniform4fv(p.material_diffuse, 1, &material.Diffuse.r);
    glUniform4fv(p.material_ambient, 1, &material.Ambient.r);
    glUniform4fv(p.material_specular, 1, &material.Specular.r);
    glUniform4fv(p.material_emissive, 1, &material.Emissive.r);
    glUniform1f(p.material_power, material.Power);
    float ambient[4];
    colour_to_floats(shadow.render_states[D3DRS_AMBIENT], ambient);
    glUniform4fv(p.global_ambient, 1, ambient);
    float diffuse[kMaxLights][4], specular[kMaxLights][4], light_ambient[kMaxLights][4], position[kMaxLights][3],
        direction[kMaxLights][3], attenuation[kMaxLights][4], spot[kMaxLights][3];
    for (DWORD i = 0; i < kMaxLights; ++i)
    {
        const D3DLIGHT9& l = shadow.lights[i];
        std::memcpy(diffuse[i], &l.Diffuse, 16);
        std::memcpy(specular[i], &l.Specular, 16);
        std::memcpy(light_ambient[i], &l.Ambient, 16);
        const D3DVECTOR& pw = l.Position;
        for (int c = 0; c < 3; ++c)
            position[i][c] = pw.x * view.m[0][c] + pw.y * view.m[1][c] + pw.z * view.m[2][c] + view.m[3][c];
        const D3DVECTOR& dw = l.Direction;
        float d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = dw.x * view.m[0][c] + dw.y * view.m[1][c] + dw.z * view.m[2][c];
        float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; ++c)
            direction[i][c] = length > 0.0f ? d[c] / length : 0.0f;
        attenuation[i][0] = l.Attenuation0;
        attenuation[i][1] = l.Attenuation1;
        attenuation[i][2] = l.Attenuation2;
        attenuation[i][3] = l.Range;
        spot[i][0] = std::cos(l.Theta * 0.5f);
        spot[i][1] = std::cos(l.Phi * 0.5f);
        spot[i][2] = l.Falloff;
    }
    glUniform4fv(p.light_diffuse, kMaxLights, &diffuse[0][0]);
    glUniform4fv(p.light_specular, kMaxLights, &specular[0][0]);
    glUniform4fv(p.light_ambient, kMaxLights, &light_ambient[0][0]);
    glUniform3fv(p.light_position, kMaxLights, &position[0][0]);
    glUniform3fv(p.light_direction, kMaxLights, &direction[0][0]);
    glUniform4fv(p.light_attenuation, kMaxLights, &attenuation[0][0]);
    glUniform3fv(p.light_spot, kMaxLights, &spot[0][0]);
    float factor[4];
    colour_to_floats(shadow.render_states[D3DRS_TEXTUREFACTOR], factor);
    glUniform4fv(p.texture_factor, 1, factor);
    glUniform1f(p.alpha_ref, (float)(shadow.render_states[D3DRS_ALPHAREF] & 0xFF));
    p.uploaded_generation = dirty.uniforms;
}

} // namespace platform::d3d9::backend
