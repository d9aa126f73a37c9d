// The fixed-function generator: GLSL text for a key, compiled, linked and cached.
#include "d3d9/gl/ff_program.h"

#include "d3d9/vertex_layout.h"

#include <cstdio>
#include <d3d9.h>
#include <sstream>
#include <vector>

namespace platform::d3d9
{

namespace
{

// Returns the GLSL name to splice in for a material colour. The key holds 1 or 2 only when the
// vertex format carries that colour, so an absent colour has already fallen back to 0 and yields
// the `material` uniform.
const char* colour_source_name(uint8_t source, const char* material)
{
    switch (source)
    {
    case 1:
        return "a_color0";
    case 2:
        return "a_color1";
    default:
        return material;
    }
}

// A stage argument as a vec4 expression.
std::string stage_argument(uint8_t arg, bool texture_bound)
{
    // The result is a bare name, a constructor call or a parenthesised expression. stage_operation
    // relies on that when it pastes arguments into products without adding its own parentheses.
    std::string value;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT: // stage 0: the current colour is the diffuse colour
        value = "diffuse";
        break;
    // White stands in for a missing texture. This matters for the alpha arguments, since a colour
    // operation that reads an unbound texture is skipped altogether by the fragment generator.
    case D3DTA_TEXTURE:
        value = texture_bound ? "texel" : "vec4(1.0)";
        break;
    case D3DTA_TFACTOR:
        value = "u_texture_factor";
        break;
    case D3DTA_SPECULAR:
        value = "specular";
        break;
    default:
        value = "vec4(0.0)";
        break;
    }
    // The modifiers nest in this order: complement first, then alpha replicate. D3DTA_TEXTURE with
    // both flags gives vec4(((vec4(1.0) - texel)).a), the inverted alpha in all four channels.
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    if (arg & D3DTA_ALPHAREPLICATE)
        value = "vec4((" + value + ").a)";
    return value;
}

// A stage operation over two arguments, as a vec4 expression clamped to [0, 1].
std::string stage_operation(uint8_t op, const std::string& a1, const std::string& a2)
{
    std::string e;
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        e = a1;
        break;
    case D3DTOP_SELECTARG2:
        e = a2;
        break;
    case D3DTOP_MODULATE2X:
        e = "2.0 * " + a1 + " * " + a2;
        break;
    case D3DTOP_MODULATE4X:
        e = "4.0 * " + a1 + " * " + a2;
        break;
    case D3DTOP_ADD:
        e = a1 + " + " + a2;
        break;
    // The second argument acts as a signed offset around 0.5: 0.75 and 0.5 give 0.75, while 0.75
    // and 0.25 give 0.5.
    case D3DTOP_ADDSIGNED:
        e = a1 + " + " + a2 + " - vec4(0.5)";
        break;
    case D3DTOP_ADDSIGNED2X:
        e = "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
        break;
    case D3DTOP_SUBTRACT:
        e = a1 + " - " + a2;
        break;
    // A sum less the product, which cannot pass 1 for inputs in [0, 1]: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH:
        e = a1 + " + " + a2 + " - " + a1 + " * " + a2;
        break;
    // GLSL's mix returns its first operand at weight 0, so the arguments go in swapped: a1 * alpha
    // + a2 * (1 - alpha). The other blend cases do the same with another alpha.
    case D3DTOP_BLENDDIFFUSEALPHA:
        e = "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        e = "mix(" + a2 + ", " + a1 + ", texel.a)";
        break;
    case D3DTOP_BLENDFACTORALPHA:
        e = "mix(" + a2 + ", " + a1 + ", u_texture_factor.a)";
        break;
    // The current colour at stage 0 is the diffuse colour, so this is the same text as
    // D3DTOP_BLENDDIFFUSEALPHA.
    case D3DTOP_BLENDCURRENTALPHA:
        e = "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        e = "vec4((" + a1 + ").rgb + (" + a1 + ").a * (" + a2 + ").rgb, (" + a1 + ").a)";
        break;
    // Arguments hold vectors packed into [0, 1] around 0.5. Taking off 0.5 leaves half-length
    // vectors, and the factor 4 restores the scale: (0.5, 0.5, 1.0) with itself gives 4 * 0.25 =
    // 1, copied to every channel.
    case D3DTOP_DOTPRODUCT3:
        e = "vec4(4.0 * dot((" + a1 + ").rgb - vec3(0.5), (" + a2 + ").rgb - vec3(0.5)))";
        break;
    case D3DTOP_MODULATE:
    // An operation without a case of its own is generated as a plain modulate. D3DTOP_DISABLE does
    // not get this far, because the fragment generator tests for it before calling.
    default:
        e = a1 + " * " + a2;
        break;
    }
    // The clamp covers the whole expression, so the scaled operations saturate instead of
    // overflowing into later steps: 4.0 * 0.8 * 0.5 = 1.6 becomes 1.0.
    return "clamp(" + e + ", 0.0, 1.0)";
}

// Tells whether an operation really reads the texture, so that a stage is not skipped over an
// argument it ignores.
bool op_uses_texture(uint8_t op, uint8_t a1, uint8_t a2)
{
    if (op == D3DTOP_DISABLE)
        return false;
    if (op == D3DTOP_BLENDTEXTUREALPHA)
        return true;
    // A select looks at one argument only. D3DTOP_SELECTARG2 with texture as argument 1 and
    // diffuse as argument 2 gives false, and the stage still runs with no texture bound.
    bool uses1 = op != D3DTOP_SELECTARG2 && (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    bool uses2 = op != D3DTOP_SELECTARG1 && (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    return uses1 || uses2;
}

// The text compares `a8`, which the fragment generator must declare first, with a reference
// uploaded in the range 0 to 255. Both are whole numbers that a float holds exactly, so == and !=
// are dependable.
const char* comparison(uint8_t func)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a8 < u_alpha_ref";
    case D3DCMP_EQUAL:
        return "a8 == u_alpha_ref";
    case D3DCMP_LESSEQUAL:
        return "a8 <= u_alpha_ref";
    case D3DCMP_GREATER:
        return "a8 > u_alpha_ref";
    case D3DCMP_NOTEQUAL:
        return "a8 != u_alpha_ref";
    case D3DCMP_GREATEREQUAL:
        return "a8 >= u_alpha_ref";
    default:
        return "true";
    }
}

// The messages GL keeps about a shader or program, appended to *log after `heading` (when there are any, or
// always with a heading).
void append_messages(std::string* log, const char* heading, const std::vector<char>& messages)
{
    // Reads up to the first NUL, so the vector must be non-empty and terminated. Both callers
    // ensure this with one extra zeroed byte.
    const std::string text(messages.data());
    if (!log || (text.empty() && !heading))
        return;
    if (heading)
        *log += std::string(heading) + "\n";
    *log += text;
    if (!text.empty() && text.back() != '\n')
        *log += '\n';
}

// Returns a shader the caller must delete, or 0 after deleting it here. Warnings from a successful
// compile go to the log without a heading.
GLuint compile(GLenum stage, const std::string& source, std::string* log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0, length = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra zero byte keeps the buffer non-empty when GL reports a length of 0, giving an
    // empty message rather than a read past the end.
    std::vector<char> messages((size_t)length + 1, 0);
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, messages.data());
    if (!ok)
    {
        append_messages(log,
                        stage == GL_VERTEX_SHADER ? "the vertex stage does not compile:"
                                                  : "the fragment stage does not compile:",
                        messages);
        glDeleteShader(shader);
        return 0;
    }
    append_messages(log, nullptr, messages);
    return shader;
}

} // namespace

GLuint build_program(const std::string& vertex, const std::string& fragment, std::string* log)
{
    // Both stages, so that one call reports every stage's errors.
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, log);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, log);
    // compile has already deleted a stage that failed, so only the one that built is left to
    // release.
    if (!vs || !fs)
    {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it. GL keeps it until the program goes, so the
    // program becomes the single handle to look after.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0, length = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> messages((size_t)length + 1, 0);
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, messages.data());
    if (!ok)
    {
        append_messages(log, "the program does not link:", messages);
        glDeleteProgram(program);
        return 0;
    }
    append_messages(log, nullptr, messages);
    return program;
}

GLuint link_program(const std::string& vertex, const std::string& fragment, const char* what)
{
    // The log is printed only on failure, so warnings from a program that builds are dropped here.
    // Callers who want them use build_program.
    std::string log;
    GLuint program = build_program(vertex, fragment, &log);
    if (!program)
        std::fprintf(stderr, "d3d9: the %s program does not build:\n%s\nvertex stage:\n%s\nfragment stage:\n%s\n", what,
                     log.c_str(), vertex.c_str(), fragment.c_str());
    return program;
}

// The generators lay their GLSL out line by line as it will read.
// clang-format off
std::string fixed_function_vertex_source(const FixedFunctionKey& k)
{
    std::ostringstream s;
    s << "#version 330 core\n"
      << "layout(location = " << location(Attribute::Position) << ") in vec4 a_position;\n"
      << "layout(location = " << location(Attribute::Normal) << ") in vec3 a_normal;\n"
      << "layout(location = " << location(Attribute::Color0) << ") in vec4 a_color0;\n"
      << "layout(location = " << location(Attribute::Color1) << ") in vec4 a_color1;\n";
    // Texture coordinate sets take consecutive attribute locations starting at Texcoord0.
    for (unsigned set = 0; set < kTexcoordSets; ++set)
        s << "layout(location = " << location(Attribute::Texcoord0) + set << ") in vec4 a_tex" << set << ";\n";
    // The declarations do not depend on the key. GL drops those the generated code does not use,
    // and their locations then come back as -1.
    s << "uniform mat4 u_world_view;\n"
         "uniform mat4 u_projection;\n"
         "uniform mat4 u_normal_matrix;\n"
         "uniform mat4 u_texture_matrix;\n"
         "uniform vec2 u_pixel_offset;\n"
         "uniform vec4 u_viewport;\n"
         "uniform vec4 u_material_diffuse, u_material_ambient, u_material_specular, u_material_emissive;\n"
         "uniform float u_material_power;\n"
         "uniform vec4 u_global_ambient;\n"
         "uniform vec4 u_light_diffuse[8], u_light_specular[8], u_light_ambient[8];\n"
         "uniform vec3 u_light_position[8], u_light_direction[8];\n"
         "uniform vec4 u_light_attenuation[8];\n"
         "uniform vec3 u_light_spot[8];\n"
         "out vec4 v_diffuse;\n"
         "out vec4 v_specular;\n"
         "out vec2 v_tex;\n"
         "void main()\n"
         "{\n";
    // Here a_position.w is the reciprocal of w. Multiplying by w cancels GL's later divide yet
    // keeps perspective interpolation: an input of 0.5 gives w = 2. Zero falls back to w = 1. For
    // a 640-wide viewport at 0, x = 0 maps to 1/640 - 1, the first GL pixel's centre.
    if (k.pretransformed)
    {
        // Screen-space vertices: Direct3D puts pixel centres on integer coordinates. The y shift stops 1/128 pixel
        // short of a half, so that edges on pixel centres are kept or dropped as Direct3D does.
        s << "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    vec2 ndc = vec2((a_position.x - u_viewport.x + 0.5) * 2.0 / u_viewport.z - 1.0,\n"
             "                    1.0 - (a_position.y - u_viewport.y + 0.4921875) * 2.0 / u_viewport.w);\n"
             "    gl_Position = vec4(ndc * w, a_position.z * w, w);\n"
             "    vec4 P = vec4(a_position.xyz, 1.0);\n"
             "    vec3 N = vec3(0.0);\n";
    }
    else
    {
        // P and N are in camera space, the space the lights are uploaded in, and later lighting
        // and texture generation both read them. Both branches must therefore declare them.
        s << "    vec4 P = u_world_view * vec4(a_position.xyz, 1.0);\n";
        // With no normal N stays zero, so every light's diffuse and specular terms vanish and only
        // ambient and emissive remain.
        if (k.has_normal)
            s << "    vec3 N = (u_normal_matrix * vec4(a_normal, 0.0)).xyz;\n";
        else
            s << "    vec3 N = vec3(0.0);\n";
        // Normalising a zero vector is undefined in GLSL, hence the test on its length.
        if (k.normalize_normals)
            s << "    if (dot(N, N) > 0.0) N = normalize(N);\n";
        // Direct3D's pixel centres sit half a pixel up-left of GL's: move the geometry by half a pixel.
        s << "    gl_Position = u_projection * P;\n"
             "    gl_Position.xy += u_pixel_offset * gl_Position.w;\n";
        // Direct3D projections give depth from 0 to w, but GL by default clips from -w to w. This
        // stretches the range: z = 0 becomes -w and z = w stays w.
        if (!k.clip_control)
            s << "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";
    }
    // Pretransformed vertices keep their own colours even when lighting is enabled.
    bool lit = k.lighting && !k.pretransformed;
    if (lit)
    {
        s << "    vec4 Cd = " << colour_source_name(k.diffuse_source, "u_material_diffuse") << ";\n"
          << "    vec4 Ca = " << colour_source_name(k.ambient_source, "u_material_ambient") << ";\n"
          << "    vec4 Cs = " << colour_source_name(k.specular_source, "u_material_specular") << ";\n"
          << "    vec4 Ce = " << colour_source_name(k.emissive_source, "u_material_emissive") << ";\n"
          << "    vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);\n";
        if (k.specular_enable)
        {
            // The camera is at the origin of this space, so -P points to a local viewer. Otherwise
            // one fixed direction serves all vertices, back along the +z axis the camera looks
            // down.
            if (k.local_viewer)
                s << "    vec3 V = dot(P.xyz, P.xyz) > 0.0 ? normalize(-P.xyz) : vec3(0.0, 0.0, -1.0);\n";
            else
                s << "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
        }
        // Lights are unrolled at generation time, and one that is off adds no code. The index
        // stays that of the uniform arrays, and each block's braces let the next reuse the same
        // local names.
        for (int i = 0; i < 8; ++i)
        {
            uint8_t type = k.light_type[i];
            if (!type)
                continue;
            s << "    {\n"
                 "        vec3 L; float atten = 1.0; float spot = 1.0; bool reaches = true;\n";
            // L points from the surface to the light, so the uploaded direction is negated.
            // Distance plays no part, and the initial values of atten and reaches stand.
            if (type == D3DLIGHT_DIRECTIONAL)
            {
                s << "        L = -u_light_direction[" << i << "];\n";
            }
            else
            {
                // A holds the three attenuation factors with the range in w. With factors (1, 0,
                // 0.25) and d = 2, den is 2 and atten 0.5. The tests on d and den avoid dividing
                // by zero.
                s << "        vec3 D = u_light_position[" << i << "] - P.xyz;\n"
                     "        float d = length(D);\n"
                     "        vec4 A = u_light_attenuation[" << i << "];\n"
                     "        reaches = d <= A.w;\n"
                     "        L = d > 0.0 ? D / d : vec3(0.0);\n"
                     "        float den = A.x + A.y * d + A.z * d * d;\n"
                     "        atten = den != 0.0 ? 1.0 / den : 1.0;\n";
                // S holds the cosines of half the inner and outer cone angles, then the falloff.
                // For S = (0.9, 0.7, 1.0), rho = 0.8 gives 0.5. If both cosines are equal, one of
                // the two comparisons catches every rho, so the division by zero is not reached.
                if (type == D3DLIGHT_SPOT)
                    s << "        vec3 S = u_light_spot[" << i << "];\n"
                         "        float rho = dot(u_light_direction[" << i << "], -L);\n"
                         "        spot = rho > S.x ? 1.0 : (rho <= S.y ? 0.0 : pow((rho - S.y) / (S.x - S.y), S.z));\n";
            }
            // The ambient share fades with distance and cone but ignores the surface's angle,
            // unlike the diffuse share.
            s << "        if (reaches)\n"
                 "        {\n"
                 "            float f = atten * spot;\n"
                 "            ambient += Ca.rgb * u_light_ambient[" << i << "].rgb * f;\n"
                 "            float ndl = max(dot(N, L), 0.0);\n"
                 "            diffuse += Cd.rgb * u_light_diffuse[" << i << "].rgb * ndl * f;\n";
            // Highlights are limited to surfaces facing the light. A power of 0 is handled apart
            // because pow(0, 0) is undefined in GLSL.
            if (k.specular_enable)
                s << "            if (ndl > 0.0)\n"
                     "            {\n"
                     "                vec3 H = normalize(V + L);\n"
                     "                float ndh = max(dot(N, H), 0.0);\n"
                     "                float p = u_material_power > 0.0 ? pow(ndh, u_material_power) : 1.0;\n"
                     "                specular += Cs.rgb * u_light_specular[" << i << "].rgb * p * f;\n"
                     "            }\n";
            s << "        }\n"
                 "    }\n";
        }
        // Alpha comes from the diffuse source alone; lights do not change it. Specular travels
        // separately so that the fragment stage can add it after texturing.
        s << "    v_diffuse = vec4(clamp(Ce.rgb + Ca.rgb * u_global_ambient.rgb + ambient + diffuse, 0.0, 1.0),\n"
             "                     clamp(Cd.a, 0.0, 1.0));\n"
             "    v_specular = vec4(clamp(specular, 0.0, 1.0), 0.0);\n";
    }
    else
    {
        // A missing diffuse colour becomes opaque white, which leaves a modulated texture
        // unchanged, and a missing specular colour adds nothing.
        s << "    v_diffuse = " << (k.has_diffuse ? "a_color0" : "vec4(1.0)") << ";\n"
          << "    v_specular = " << (k.has_specular ? "a_color1" : "vec4(0.0)") << ";\n";
    }
    // Texture coordinates of stage 0.
    std::string generated;
    // The key stores the upper half of D3DTSS_TEXCOORDINDEX, so the case labels are shifted down
    // to match.
    switch (k.texgen)
    {
    case D3DTSS_TCI_CAMERASPACENORMAL >> 16:
        generated = "vec4(N, 1.0)";
        break;
    case D3DTSS_TCI_CAMERASPACEPOSITION >> 16:
        generated = "vec4(P.xyz, 1.0)";
        break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16:
    case D3DTSS_TCI_SPHEREMAP >> 16:
        // E points from the vertex to the eye, and 2(E.N)N - E mirrors it about the normal. A
        // vertex at the camera's origin gets a fixed direction, as there is nothing to normalise.
        s << "    vec3 E = dot(P.xyz, P.xyz) > 0.0 ? normalize(-P.xyz) : vec3(0.0, 0.0, -1.0);\n";
        generated = "vec4(2.0 * dot(E, N) * N - E, 1.0)";
        break;
    default:
        // The 1.0 in third place lets the matrix's third row act as a 2D translation: u = 0.25
        // with _31 = 0.1 and an otherwise identity matrix gives 0.35. An index the vertex format
        // does not supply gives coordinates (0, 0).
        if (k.texcoord_index < k.texcoord_count && k.texcoord_index < 4)
            generated = "vec4(a_tex" + std::to_string(k.texcoord_index) + ".xy, 1.0, 0.0)";
        else
            generated = "vec4(0.0, 0.0, 1.0, 0.0)";
        break;
    }
    if (k.texture_transform)
        s << "    v_tex = (u_texture_matrix * " << generated << ").xy;\n";
    else
        s << "    v_tex = (" << generated << ").xy;\n";
    s << "}\n";
    return s.str();
}

std::string fixed_function_fragment_source(const FixedFunctionKey& k)
{
    std::ostringstream s;
    s << "#version 330 core\n"
         "in vec4 v_diffuse;\n"
         "in vec4 v_specular;\n"
         "in vec2 v_tex;\n"
         "uniform sampler2D u_texture;\n"
         "uniform vec4 u_texture_factor;\n"
         "uniform float u_alpha_ref;\n"
         "out vec4 o_colour;\n"
         "void main()\n"
         "{\n"
         "    vec4 diffuse = v_diffuse;\n"
         "    vec4 specular = v_specular;\n";
    // texel is declared either way because stage_operation can name texel.a even when no argument
    // selects the texture.
    if (k.texture_bound)
        s << "    vec4 texel = texture(u_texture, v_tex);\n";
    else
        s << "    vec4 texel = vec4(1.0);\n";
    bool colour_needs_texture = op_uses_texture(k.colour_op, k.colour_arg1, k.colour_arg2);
    // A disabled stage, or one whose colour reads a texture that is not there, passes the diffuse colour on.
    if (k.colour_op == D3DTOP_DISABLE || (colour_needs_texture && !k.texture_bound))
    {
        // The alpha operation is skipped along with the colour operation, so alpha_op and its
        // arguments have no effect on this path.
        s << "    vec3 colour = diffuse.rgb;\n"
             "    float alpha = diffuse.a;\n";
    }
    else
    {
        s << "    vec3 colour = ("
          << stage_operation(k.colour_op, stage_argument(k.colour_arg1, k.texture_bound),
                             stage_argument(k.colour_arg2, k.texture_bound))
          << ").rgb;\n";
        // Disabling alpha alone keeps the colour operation and passes the diffuse alpha through.
        if (k.alpha_op == D3DTOP_DISABLE)
            s << "    float alpha = diffuse.a;\n";
        else
            s << "    float alpha = ("
              << stage_operation(k.alpha_op, stage_argument(k.alpha_arg1, k.texture_bound),
                                 stage_argument(k.alpha_arg2, k.texture_bound))
              << ").a;\n";
    }
    // Specular is added after the stage, so the texture does not tint it. Alpha is left as it was.
    if (k.specular_enable)
        s << "    colour = min(colour + specular.rgb, vec3(1.0));\n";
    // Alpha is rounded to an 8-bit step before the test, to match the reference's scale: 0.5
    // becomes floor(128.0) = 128 and passes "greater or equal" against 128.
    if (k.alpha_func)
        s << "    float a8 = floor(alpha * 255.0 + 0.5);\n"
             "    if (!(" << comparison(k.alpha_func) << ")) discard;\n";
    s << "    o_colour = vec4(colour, alpha);\n"
         "}\n";
    return s.str();
}
// clang-format on

FixedFunctionCache::~FixedFunctionCache() = default;

// The entries hold plain GL names and have no destructor that calls GL, so clearing only frees
// memory. Pointers handed out by get dangle afterwards, including one kept as current_ff.
void FixedFunctionCache::forget()
{
    programs_.clear();
}

// The returned pointer belongs to the cache and survives later insertions, since the map holds
// each program through a unique_ptr. A hit makes no GL call, so the caller must not count on the
// program being in use.
FixedFunctionProgram* FixedFunctionCache::get(const FixedFunctionKey& key)
{
    // Every field of the key is a uint8_t, so there is no padding whose stray values could make
    // equal keys differ.
    std::string bytes = key.bytes();
    auto found = programs_.find(bytes);
    if (found != programs_.end())
        return found->second.get();
    auto program = std::make_unique<FixedFunctionProgram>();
    program->program =
        link_program(fixed_function_vertex_source(key), fixed_function_fragment_source(key), "fixed-function");
    if (!program->program)
    {
        // The failure is cached as a null entry. Later requests for this key return null at once
        // instead of compiling and reporting again on every draw.
        programs_.emplace(bytes, nullptr);
        return nullptr;
    }
    GLuint p = program->program;
    // A uniform the generated code does not use gives -1, which glUniform calls silently ignore,
    // so uploads need not know the key. For arrays this is the location of the first element.
    program->world_view = glGetUniformLocation(p, "u_world_view");
    program->projection = glGetUniformLocation(p, "u_projection");
    program->normal_matrix = glGetUniformLocation(p, "u_normal_matrix");
    program->texture_matrix = glGetUniformLocation(p, "u_texture_matrix");
    program->pixel_offset = glGetUniformLocation(p, "u_pixel_offset");
    program->viewport = glGetUniformLocation(p, "u_viewport");
    program->material_diffuse = glGetUniformLocation(p, "u_material_diffuse");
    program->material_ambient = glGetUniformLocation(p, "u_material_ambient");
    program->material_specular = glGetUniformLocation(p, "u_material_specular");
    program->material_emissive = glGetUniformLocation(p, "u_material_emissive");
    program->material_power = glGetUniformLocation(p, "u_material_power");
    program->global_ambient = glGetUniformLocation(p, "u_global_ambient");
    program->light_diffuse = glGetUniformLocation(p, "u_light_diffuse");
    program->light_specular = glGetUniformLocation(p, "u_light_specular");
    program->light_ambient = glGetUniformLocation(p, "u_light_ambient");
    program->light_position = glGetUniformLocation(p, "u_light_position");
    program->light_direction = glGetUniformLocation(p, "u_light_direction");
    program->light_attenuation = glGetUniformLocation(p, "u_light_attenuation");
    program->light_spot = glGetUniformLocation(p, "u_light_spot");
    program->texture_factor = glGetUniformLocation(p, "u_texture_factor");
    program->alpha_ref = glGetUniformLocation(p, "u_alpha_ref");
    program->sampler = glGetUniformLocation(p, "u_texture");
    // glUniform1i writes to the program in use, so it must be made current first. The sampler's
    // unit, 0, is stored in the program and needs setting just once. The new program stays current
    // on return.
    glUseProgram(p);
    if (program->sampler >= 0)
        glUniform1i(program->sampler, 0);
    // The raw pointer is taken before the move below empties the unique_ptr.
    FixedFunctionProgram* raw = program.get();
    programs_.emplace(bytes, std::move(program));
    return raw;
}

} // namespace platform::d3d9
