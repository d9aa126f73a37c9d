// The fixed-function pipeline of Direct3D 9 as generated GLSL: one program per combination of the states that
// change its code, cached for the life of the context.
#pragma once

#include "d3d9/gl/gl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform::d3d9
{

// Everything that changes the generated code. Plain bytes, compared and hashed as such.
struct FixedFunctionKey
{
    uint8_t lighting = 0;
    uint8_t pretransformed = 0;
    uint8_t has_normal = 0;
    uint8_t has_diffuse = 0;
    uint8_t has_specular = 0;
    uint8_t texcoord_count = 0;
    // Material colour sources resolved against the vertex format: 0 material, 1 vertex diffuse, 2 vertex specular.
    uint8_t diffuse_source = 0, ambient_source = 0, specular_source = 0, emissive_source = 0;
    uint8_t light_type[8] = {}; // 0 = off, else D3DLIGHTTYPE
    uint8_t specular_enable = 0;
    uint8_t local_viewer = 0;
    uint8_t normalize_normals = 0;
    uint8_t texgen = 0;            // D3DTSS_TCI_* >> 16
    uint8_t texcoord_index = 0;    // low bits of D3DTSS_TEXCOORDINDEX
    uint8_t texture_transform = 0; // D3DTTFF count, 0 = disabled
    uint8_t texture_bound = 0;
    uint8_t colour_op = 0, colour_arg1 = 0, colour_arg2 = 0;
    uint8_t alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0;
    uint8_t alpha_func = 0; // 0 = no test, else D3DCMPFUNC
    uint8_t clip_control = 1;

    std::string bytes() const
    {
        return std::string(reinterpret_cast<const char*>(this), sizeof *this);
    }
};

struct FixedFunctionProgram
{
    GLuint program = 0;
    uint64_t uploaded_generation = 0;
    GLint world_view = -1, projection = -1, normal_matrix = -1, texture_matrix = -1, pixel_offset = -1, viewport = -1;
    GLint material_diffuse = -1, material_ambient = -1, material_specular = -1, material_emissive = -1,
          material_power = -1, global_ambient = -1;
    GLint light_diffuse = -1, light_specular = -1, light_ambient = -1, light_position = -1, light_direction = -1,
          light_attenuation = -1, light_spot = -1;
    GLint texture_factor = -1, alpha_ref = -1, sampler = -1;
};

class FixedFunctionCache
{
  public:
    ~FixedFunctionCache();
    // The program for `key`, generated and linked on first use; NULL when GL refuses it (reported on stderr).
    FixedFunctionProgram* get(const FixedFunctionKey& key);
    // Forget every program without GL calls (the context is gone).
    void forget();

  private:
    std::unordered_map<std::string, std::unique_ptr<FixedFunctionProgram>> programs_;
};

// The generated sources, exposed for diagnostics.
std::string fixed_function_vertex_source(const FixedFunctionKey& key);
std::string fixed_function_fragment_source(const FixedFunctionKey& key);

// Compiles and links a vertex/fragment pair; 0 on failure. GL's messages (errors, and warnings of stages that
// build) are appended to *log when it is not NULL.
GLuint build_program(const std::string& vertex, const std::string& fragment, std::string* log);

// build_program for the layer's own programs: 0 on failure with the messages and both texts on stderr.
GLuint link_program(const std::string& vertex, const std::string& fragment, const char* what);

} // namespace platform::d3d9
