// Fixed-function vertex processing against a CPU evaluation of Direct3D 9's lighting equations.
#include "scene.h"

#include <cstring>

using namespace zmvo_test;

namespace
{

struct Colour3
{
    float r, g, b;
};

float dot3(D3DVECTOR a, D3DVECTOR b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Direct3D 9's lit diffuse colour of one vertex (camera space = world space here: the view is identity),
// material colours from the material, local viewer, specular off.
Colour3 lit_vertex(const D3DLIGHT9& light, const D3DMATERIAL9& m, D3DCOLOR ambient_state, D3DVECTOR p, D3DVECTOR n)
{
    float ga[3] = {((ambient_state >> 16) & 255) / 255.0f, ((ambient_state >> 8) & 255) / 255.0f,
                   (ambient_state & 255) / 255.0f};
    Colour3 c{m.Emissive.r + m.Ambient.r * ga[0], m.Emissive.g + m.Ambient.g * ga[1],
              m.Emissive.b + m.Ambient.b * ga[2]};
    D3DVECTOR l{-light.Direction.x, -light.Direction.y, -light.Direction.z};
    float atten = 1, spot = 1;
    if (light.Type != D3DLIGHT_DIRECTIONAL)
    {
        D3DVECTOR d{light.Position.x - p.x, light.Position.y - p.y, light.Position.z - p.z};
        float dist = std::sqrt(dot3(d, d));
        if (dist > light.Range)
            return Colour3{std::min(c.r, 1.f), std::min(c.g, 1.f), std::min(c.b, 1.f)};
        l = D3DVECTOR{d.x / dist, d.y / dist, d.z / dist};
        atten = 1.0f / (light.Attenuation0 + light.Attenuation1 * dist + light.Attenuation2 * dist * dist);
        if (light.Type == D3DLIGHT_SPOT)
        {
            float len = std::sqrt(dot3(light.Direction, light.Direction));
            D3DVECTOR axis{light.Direction.x / len, light.Direction.y / len, light.Direction.z / len};
            float rho = -dot3(axis, l);
            float ct = std::cos(light.Theta / 2), cp = std::cos(light.Phi / 2);
            spot = rho > ct ? 1.0f : rho <= cp ? 0.0f : std::pow((rho - cp) / (ct - cp), light.Falloff);
        }
    }
    else
    {
        float len = std::sqrt(dot3(l, l));
        l = D3DVECTOR{l.x / len, l.y / len, l.z / len};
    }
    float ndl = std::max(dot3(n, l), 0.0f);
    float f = atten * spot;
    c.r += (m.Ambient.r * light.Ambient.r + m.Diffuse.r * light.Diffuse.r * ndl) * f;
    c.g += (m.Ambient.g * light.Ambient.g + m.Diffuse.g * light.Diffuse.g * ndl) * f;
    c.b += (m.Ambient.b * light.Ambient.b + m.Diffuse.b * light.Diffuse.b * ndl) * f;
    return Colour3{std::min(c.r, 1.f), std::min(c.g, 1.f), std::min(c.b, 1.f)};
}

Rgb to_rgb(Colour3 c)
{
    return Rgb{(int)std::lround(c.r * 255), (int)std::lround(c.g * 255), (int)std::lround(c.b * 255)};
}

D3DMATERIAL9 material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {}, D3DCOLORVALUE emissive = {})
{
    D3DMATERIAL9 m{};
    m.Diffuse = diffuse;
    m.Ambient = ambient;
    m.Emissive = emissive;
    return m;
}

D3DLIGHT9 point_light(D3DVECTOR position, D3DCOLORVALUE diffuse, float a0, float a1, float a2, float range)
{
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = diffuse;
    l.Position = position;
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Attenuation2 = a2;
    return l;
}

class Lighting : public DeviceScene
{
  protected:
    void SetUp() override
    {
        DeviceScene::SetUp();
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    }

    // The four corners of a quad centred on the camera axis all see a light on that axis alike, so the whole
    // quad has one colour: the vertex colour.
    Rgb centre_of_symmetric_quad(float half, float z)
    {
        quad(-half, -half, half, half, z, 0xFFFFFFFF);
        window.read();
        return window.mean(column(-half / 2), row(half / 2), column(half / 2), row(-half / 2));
    }
};

} // namespace

// Point light: diffuse = Cd x Ld x (N.L) / (a0 + a1 d + a2 d^2), with the distance d of each vertex.
TEST_F(Lighting, PointLightAttenuationAtKnownDistance)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1});
    D3DLIGHT9 light = point_light({0, 0, 0.5f - 40}, {1.0f, 0.5f, 0.25f, 0}, 0.06f, 0, 0.0006f, 1000);
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    Rgb expected = to_rgb(lit_vertex(light, m, 0, {20, 20, 0.5f}, {0, 0, -1}));
    // Corner distance sqrt(20^2 + 20^2 + 40^2) = 48.99: attenuation 1 / 1.5 and N.L 0.8165.
    EXPECT_TRUE(near_rgb(expected, Rgb{139, 69, 35}, 1));
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(20, 0.5f), expected, 2)); // tolerance 2 of 255
}

// A light farther away than its Range contributes nothing, not even its ambient part.
TEST_F(Lighting, RangeCutsTheLightOff)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1}, {1, 1, 1, 1});
    D3DLIGHT9 light = point_light({0, 0, -40}, {1, 1, 1, 0}, 1, 0, 0, 30);
    light.Ambient = {1, 1, 1, 0};
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(10, 0.5f), Rgb{0, 0, 0}, 0));
}

// Global ambient: colour = Ca x D3DRS_AMBIENT, with no light enabled.
TEST_F(Lighting, GlobalAmbientTimesMaterialAmbient)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1}, {1.0f, 0.5f, 0.25f, 1});
    device->SetMaterial(&m);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF4080C0);
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(20, 0.5f), Rgb{64, 64, 48}, 1));
}

// Emissive alone: colour = Ce, with no ambient and no light.
TEST_F(Lighting, EmissiveAlone)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1}, {}, {0.2f, 0.4f, 0.6f, 1});
    device->SetMaterial(&m);
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(20, 0.5f), Rgb{51, 102, 153}, 1));
}

// A light's own ambient adds Ca x La x attenuation x spot, independent of the normal.
TEST_F(Lighting, PerLightAmbient)
{
    D3DMATERIAL9 m = material({0, 0, 0, 1}, {1.0f, 0.5f, 1.0f, 1});
    D3DLIGHT9 light = point_light({0, 0, -100}, {0, 0, 0, 0}, 2, 0, 0, 1000);
    light.Ambient = {1, 1, 0.5f, 0};
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(20, 0.5f), Rgb{128, 64, 64}, 1));
}

// Default material source COLOR1: with a vertex colour present, the diffuse reflectance is that colour.
TEST_F(Lighting, DiffuseFromVertexColourByDefault)
{
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    D3DMATERIAL9 m = material({0, 0, 0, 1});
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    quad(-20, -20, 20, 20, 0.5f, 0xFF806040);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0x80, 0x60, 0x40}, 1));
}

// Spot light: full inside Theta/2, nothing outside Phi/2, ((rho - cos(Phi/2)) / (cos(Theta/2) - cos(Phi/2)))^Falloff
// between (the lamps' cone: Theta 0, Phi 1.0, Falloff 1).
TEST_F(Lighting, SpotLightConeEdge)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1});
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = {1, 1, 1, 0};
    light.Position = {0, 0, -50};
    light.Direction = {0, 0, 40}; // not normalised, as the lamps pass it
    light.Range = 1000;
    light.Attenuation0 = 1;
    light.Falloff = 1;
    light.Theta = 0;
    light.Phi = 1.0f;
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // Small quads (2 x 2 pixels) at angles 0, 0.25 rad, 0.45 rad and 0.6 rad from the spot axis.
    const float angles[] = {0.0f, 0.25f, 0.45f, 0.6f};
    for (float angle : angles)
    {
        SCOPED_TRACE(angle);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        float x = std::round(50.5f * std::tan(angle));
        quad(x - 1, -1, x + 1, 1, 0.5f, 0xFFFFFFFF);
        window.read();
        // Direct3D pixel centres sit on integer coordinates: the two covered columns sample the quad at its left
        // edge and its middle, so their mean weighs the left corners 3/8 each and the right ones 1/8.
        const struct
        {
            float cx, cy, weight;
        } corners[] = {{x - 1, 1, 0.375f}, {x + 1, 1, 0.125f}, {x - 1, -1, 0.375f}, {x + 1, -1, 0.125f}};
        Colour3 sum{0, 0, 0};
        for (const auto& corner : corners)
        {
            Colour3 c = lit_vertex(light, m, 0, {corner.cx, corner.cy, 0.5f}, {0, 0, -1});
            sum.r += c.r * corner.weight;
            sum.g += c.g * corner.weight;
            sum.b += c.b * corner.weight;
        }
        Rgb expected = to_rgb(sum);
        EXPECT_TRUE(near_rgb(window.mean(column(x - 1), row(1), column(x + 1), row(-1)), expected, 3));
        if (angle >= 0.55f)
        {
            EXPECT_TRUE(near_rgb(expected, Rgb{0, 0, 0}, 0));
        }
        if (angle > 0.2f && angle < 0.3f)
        {
            EXPECT_TRUE(near_rgb(expected, Rgb{184, 184, 184}, 6)); // spot 0.75, N.L cos 0.25
        }
    }
}

// Lights are stored in world space and moved by the view in force at the draw, not at SetLight.
TEST_F(Lighting, LightFollowsTheViewOfTheDraw)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1});
    D3DLIGHT9 light = point_light({30, 0, 0.5f - 40}, {1, 1, 1, 0}, 0.06f, 0, 0.0006f, 1000);
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // The view set after the light moves world x = 30 to the camera axis, and the quad drawn there is centred.
    D3DMATRIX view = translation_matrix(-30, 0, 0);
    device->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX world = translation_matrix(30, 0, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    D3DLIGHT9 camera_light = light;
    camera_light.Position.x = 0;
    Rgb expected = to_rgb(lit_vertex(camera_light, m, 0, {20, 20, 0.5f}, {0, 0, -1}));
    Rgb actual = centre_of_symmetric_quad(20, 0.5f);
    EXPECT_TRUE(near_rgb(actual, expected, 2));
    // Both halves alike: the light sits on the quad's axis.
    Rgb left = window.mean(column(-15), row(5), column(-5), row(-5));
    Rgb right = window.mean(column(5), row(5), column(15), row(-5));
    EXPECT_TRUE(near_rgb(left, right, 1));
}

// Normals go through the inverse transpose of WORLD x VIEW unnormalised: a world scaled by 2 halves N.L.
TEST_F(Lighting, ScaledWorldShrinksNormals)
{
    D3DMATERIAL9 m = material({1, 1, 1, 1});
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATRIX world = identity_matrix();
    world._11 = world._22 = world._33 = 2.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    quad(-10, -10, 10, 10, 0.25f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{128, 128, 128}, 1));
}

// Lighting off: the vertex colour passes through unchanged.
TEST_F(Lighting, LightingOffPassesVertexColour)
{
    unlit();
    quad(-20, -20, 20, 20, 0.5f, 0xFF123456);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0x12, 0x34, 0x56}, 0));
}

// Specular (D3DRS_SPECULARENABLE): Cs x Ls x (N.H)^Power added after the texture stage; off by default.
TEST_F(Lighting, SpecularAddsHighlightWhenEnabled)
{
    D3DMATERIAL9 m = material({0, 0, 0, 1});
    m.Specular = {1, 1, 1, 1};
    m.Power = 1;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Specular = {0.5f, 0.25f, 1, 0};
    light.Direction = {0, 0, 1};
    device->SetMaterial(&m);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    EXPECT_TRUE(near_rgb(centre_of_symmetric_quad(2, 0.5f), Rgb{0, 0, 0}, 0));
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    // Viewer at infinity: V and L both (0, 0, -1), so N.H = 1.
    device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DMATRIX world = translation_matrix(0, 0, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    quad(-2, -2, 2, 2, 0.99f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{128, 64, 255}, 3));
}
