// ID3DXEffect on a real device: matrices as Direct3D multiplies them, handles and names, values set inside a pass,
// the stage-0 texture a pass samples, the state Begin saves and End restores, and effects sharing one text.
#include "platform/d3d9/scene.h"
#include <d3dx9.h>

#include <string>

#include <gmock/gmock.h>

using namespace zmvo_test;
using testing::HasSubstr;

namespace
{

// Fills the screen with the result of one product, encoded as colour: a value v in [-8, 8] is (v / 16 + 0.5).
const char* const kProducts = R"(float4x4 M;
float3x3 N;
float4x4 P[3];
int which;

struct VS_IN
{
    float4 position : POSITION;
};

struct VS_OUT
{
    float4 position : POSITION;
    float4 value : COLOR0;
};

VS_OUT Products(VS_IN input)
{
    VS_OUT output;
    output.position = float4(input.position.xy / 64.0, 0.5, 1.0);
    float4 v = float4(1, 2, 3, 1);
    float4 r = mul(v, M);
    if (which == 1)
        r = float4(mul(v.xyz, N), 1);
    if (which == 2)
        r = mul(v, P[2]);
    output.value = r / 16.0 + 0.5;
    return output;
}

float4 Shown(VS_OUT input) : COLOR0
{
    return input.value;
}

technique Products
{
    pass P0
    {
        VertexShader = compile vs_2_0 Products();
        PixelShader = compile ps_2_0 Shown();
    }
}
)";

// A colour from a vector parameter times the stage-0 texture, for the tests of values and textures.
const char* const kTinted = R"(texture Picture;
float4 Tint;
float4 Palette[4];
int Entry;

sampler PictureSampler = sampler_state
{
    Texture = <Picture>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
};

struct VS_IN
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct VS_OUT
{
    float4 position : POSITION;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

VS_OUT Place(VS_IN input)
{
    VS_OUT output;
    output.position = float4(input.position.xy / 64.0, 0.5, 1.0);
    output.colour = Tint + Palette[Entry];
    output.uv = input.uv;
    return output;
}

float4 Textured(VS_OUT input) : COLOR0
{
    return tex2D(PictureSampler, input.uv) * input.colour;
}

technique Tinted
{
    pass P0
    {
        VertexShader = compile vs_2_0 Place();
        PixelShader = compile ps_2_0 Textured();
    }
}

technique Other
{
    pass P0
    {
        VertexShader = compile vs_2_0 Place();
        PixelShader = compile ps_2_0 Textured();
    }
}
)";

class EffectObject : public DeviceScene
{
  protected:
    void TearDown() override
    {
        for (ID3DXEffect* e : effects)
            e->Release();
        for (IDirect3DTexture9* t : textures)
            t->Release();
        DeviceScene::TearDown();
    }

    ID3DXEffect* make(const char* text)
    {
        ID3DXEffect* effect = nullptr;
        LPD3DXBUFFER errors = nullptr;
        EXPECT_EQ(D3D_OK, D3DXCreateEffect(device, text, UINT(std::strlen(text)), nullptr, nullptr, 0, nullptr, &effect,
                                           &errors))
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors)
            errors->Release();
        if (effect)
            effects.push_back(effect);
        return effect;
    }

    IDirect3DTexture9* solid(D3DCOLOR colour)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(D3D_OK, device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
        D3DLOCKED_RECT locked{};
        t->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, &colour, 4);
        t->UnlockRect(0);
        textures.push_back(t);
        return t;
    }

    // The product the screen shows, decoded.
    D3DXVECTOR3 shown_product()
    {
        window.read();
        const Rgb c = window.rgb(kSize / 2, kSize / 2);
        auto decode = [](int channel) { return (channel / 255.0f - 0.5f) * 16.0f; };
        return D3DXVECTOR3(decode(c.r), decode(c.g), decode(c.b));
    }

    std::vector<ID3DXEffect*> effects;
    std::vector<IDirect3DTexture9*> textures;
};

D3DXMATRIX rotation_and_translation()
{
    D3DXMATRIX r, t, m;
    D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 0.9f, 1.3f);
    D3DXMatrixTranslation(&t, 0.5f, -1.5f, 2.0f);
    D3DXMatrixMultiply(&m, &r, &t);
    return m;
}

} // namespace

// mul(v, M) is v x M with M as SetMatrix gives it, for a single matrix, a float3x3 (its upper-left 3 x 3) and an
// element of an array; a transposed upload would turn the rotation the other way.
TEST_F(EffectObject, MulOfARowVectorIsTheRowVectorTimesTheMatrixAsSet)
{
    ID3DXEffect* effect = make(kProducts);
    ASSERT_NE(nullptr, effect);
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, 0.5f, -1.5f, 2.0f);
    const D3DXMATRIX turned = rotation_and_translation();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 v(1, 2, 3, 1);

    struct Case
    {
        const char* name;
        int which;
        D3DXMATRIX matrix;
    } cases[] = {{"a translation", 0, translation},
                 {"a rotation and translation", 0, turned},
                 {"a float3x3", 1, turned},
                 {"element 2 of an array", 2, turned}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m = c.matrix;
        if (c.which == 1)
            m._41 = m._42 = m._43 = 0.0f; // a float3x3 keeps no translation
        D3DXVECTOR4 expected, transposed;
        D3DXVec4Transform(&expected, &v, &m);
        D3DXMATRIX t;
        D3DXMatrixTranspose(&t, &m);
        D3DXVec4Transform(&transposed, &v, &t);
        ASSERT_EQ(D3D_OK, effect->SetInt("which", c.which));
        if (c.which == 2)
        {
            const D3DXMATRIX palette[3] = {identity, translation, c.matrix};
            ASSERT_EQ(D3D_OK, effect->SetMatrixArray("P", palette, 3));
        }
        else
        {
            ASSERT_EQ(D3D_OK, effect->SetMatrix(c.which == 1 ? "N" : "M", &c.matrix));
        }
        UINT passes = 0;
        ASSERT_EQ(D3D_OK, effect->Begin(&passes, 0));
        ASSERT_EQ(1u, passes);
        ASSERT_EQ(D3D_OK, effect->Pass(0));
        quad(-64, -64, 64, 64, 0.5f, 0xFFFFFFFF);
        ASSERT_EQ(D3D_OK, effect->End());
        const D3DXVECTOR3 shown = shown_product();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(shown[i], expected[i], 0.1f) << "component " << i;
        }
        if (c.which != 0 || c.matrix._11 != 1.0f)
        {
            const float apart = std::fabs(transposed.x - expected.x) + std::fabs(transposed.y - expected.y) +
                                std::fabs(transposed.z - expected.z);
            EXPECT_GT(apart, 0.5f) << "the case must tell a matrix from its transpose";
        }
    }
}

// Handles are the effect's own or names; unknown ones are refused.
TEST_F(EffectObject, TechniquesAndParametersAreFoundByHandleOrByName)
{
    ID3DXEffect* effect = make(kTinted);
    ASSERT_NE(nullptr, effect);
    const D3DXHANDLE tinted = effect->GetTechniqueByName("Tinted");
    const D3DXHANDLE other = effect->GetTechniqueByName("Other");
    ASSERT_NE(nullptr, tinted);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, effect->GetTechniqueByName("tinted")) << "names keep their case";
    EXPECT_EQ(nullptr, effect->GetTechniqueByName("Missing"));
    EXPECT_EQ(tinted, effect->GetCurrentTechnique()) << "the first technique is current";
    EXPECT_EQ(D3D_OK, effect->ValidateTechnique(tinted));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->ValidateTechnique("Missing"));

    EXPECT_EQ(D3D_OK, effect->SetTechnique(other));
    EXPECT_EQ(other, effect->GetCurrentTechnique());
    const std::string name = "Tinted"; // a name at an address the effect never gave out
    EXPECT_EQ(D3D_OK, effect->SetTechnique(name.c_str()));
    EXPECT_EQ(tinted, effect->GetCurrentTechnique());
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTechnique("Missing"));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTechnique(nullptr));

    const D3DXHANDLE tint = effect->GetParameterByName(nullptr, "Tint");
    ASSERT_NE(nullptr, tint);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    EXPECT_EQ(D3D_OK, effect->SetVector(tint, &white));
    EXPECT_EQ(D3D_OK, effect->SetVector(std::string("Tint").c_str(), &white));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetVector("Tints", &white));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetVector(nullptr, &white));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetVector("Tint", nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetInt("Picture", 1)) << "a texture takes no number";
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTexture("Tint", nullptr)) << "a vector takes no texture";
    const D3DXMATRIX m = rotation_and_translation();
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetMatrix("Tint", &m));
}

// Values set between Pass and the draws reach the draws that follow; an array given too many elements writes
// nothing and fails; the texture on stage 0 at the draw, not the effect's own texture, is what the sampler reads.
TEST_F(EffectObject, ValuesSetAfterPassReachTheNextDrawAndTheStageTextureIsSampled)
{
    ID3DXEffect* effect = make(kTinted);
    ASSERT_NE(nullptr, effect);
    IDirect3DTexture9* white = solid(0xFFFFFFFF);
    IDirect3DTexture9* cyan = solid(0xFF00FFFF);
    const D3DXVECTOR4 palette[4] = {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}};
    ASSERT_EQ(D3D_OK, effect->SetVectorArray("Palette", palette, 4));
    ASSERT_EQ(D3D_OK, effect->SetInt("Entry", 0));
    ASSERT_EQ(D3D_OK, effect->SetTexture("Picture", white));
    const D3DXVECTOR4 red(1, 0, 0, 1), green(0, 1, 0, 1);
    ASSERT_EQ(D3D_OK, effect->SetVector("Tint", &red));

    ASSERT_EQ(D3D_OK, effect->Begin(nullptr, 0));
    ASSERT_EQ(D3D_OK, effect->Pass(0));
    quad(-60, 20, -20, 60, 0.5f, 0xFFFFFFFF); // red: the effect's texture is on stage 0 after Pass
    ASSERT_EQ(D3D_OK, effect->SetVector("Tint", &green));
    quad(20, 20, 60, 60, 0.5f, 0xFFFFFFFF); // green
    device->SetTexture(0, cyan);
    ASSERT_EQ(D3D_OK, effect->SetInt("Entry", 1));
    quad(-60, -60, -20, -20, 0.5f, 0xFFFFFFFF); // (green + half red) x cyan
    const D3DXVECTOR4 too_many[5] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetVectorArray("Palette", too_many, 5));
    quad(20, -60, 60, -20, 0.5f, 0xFFFFFFFF); // the refused array left the palette as it was
    ASSERT_EQ(D3D_OK, effect->End());
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-40), row(40)), Rgb{255, 0, 0}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(40)), Rgb{0, 255, 0}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(-40), row(-40)), Rgb{0, 255, 0}, 1)) << "red x cyan is black";
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(-40)), Rgb{0, 255, 0}, 1)) << "no blue from the refused array";
    EXPECT_EQ(D3D_OK, effect->SetVectorArray("Palette", too_many, 4)) << "four fit";
}

// Begin records what the passes change (sampler 0's filters and its stage's texture); End gives them back and
// draws are fixed function again, with the render states the caller set inside the pass kept.
TEST_F(EffectObject, EndRestoresTheSamplerTheStageTextureAndFixedFunction)
{
    ID3DXEffect* effect = make(kTinted);
    ASSERT_NE(nullptr, effect);
    IDirect3DTexture9* before = solid(0xFF0000FF);
    IDirect3DTexture9* inside = solid(0xFFFFFFFF);
    unlit();
    device->SetTexture(0, before);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    effect->SetVector("Tint", &white);
    effect->SetTexture("Picture", inside);

    ASSERT_EQ(D3D_OK, effect->Begin(nullptr, 0));
    ASSERT_EQ(D3D_OK, effect->Pass(0));
    DWORD value = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(DWORD(D3DTEXF_LINEAR), value) << "the pass's sampler states";
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(inside), bound) << "the effect's texture on its stage";
    if (bound)
        bound->Release();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    quad(-60, -20, -20, 20, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, effect->End());

    for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
    {
        device->GetSamplerState(0, state, &value);
        EXPECT_EQ(DWORD(D3DTEXF_POINT), value);
    }
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(DWORD(D3DTEXF_NONE), value);
    device->GetTexture(0, &bound);
    EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(before), bound);
    if (bound)
        bound->Release();
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(DWORD(D3DCULL_CCW), value) << "states set inside the pass stay";
    // Fixed function: the vertex colour modulates the blue texture restored on stage 0.
    quad(20, -20, 60, 20, 0.5f, 0xFF808080);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-40), row(0)), Rgb{255, 255, 255}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(0)), Rgb{0, 0, 128}, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->End()) << "End twice";
    EXPECT_EQ(D3DERR_INVALIDCALL, effect->Pass(0)) << "Pass outside Begin";
}

// Effects of one text share its compilation and programs, yet each keeps its own values, even when another one
// sets its values between this one's Pass and its draws.
TEST_F(EffectObject, EffectsOfOneTextKeepTheirOwnValues)
{
    ID3DXEffect* first = make(kTinted);
    ID3DXEffect* second = make(kTinted);
    ASSERT_TRUE(first && second);
    IDirect3DTexture9* white = solid(0xFFFFFFFF);
    const D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    for (ID3DXEffect* e : {first, second})
        e->SetTexture("Picture", white);
    first->SetVector("Tint", &red);
    second->SetVector("Tint", &blue);

    first->Begin(nullptr, 0);
    first->Pass(0);
    second->SetVector("Tint", &blue); // written to the second effect only
    quad(-60, -20, -20, 20, 0.5f, 0xFFFFFFFF);
    first->End();
    second->Begin(nullptr, 0);
    second->Pass(0);
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    second->End();
    first->Begin(nullptr, 0);
    first->Pass(0);
    quad(20, -20, 60, 20, 0.5f, 0xFFFFFFFF);
    first->End();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(-40), row(0)), Rgb{255, 0, 0}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 0, 255}, 1));
    EXPECT_TRUE(near_rgb(window.rgb(column(40), row(0)), Rgb{255, 0, 0}, 1)) << "after the second effect's pass";

    // Released one by one: the other draws on.
    second->Release();
    effects.pop_back();
    first->Begin(nullptr, 0);
    first->Pass(0);
    quad(-20, 30, 20, 60, 0.5f, 0xFFFFFFFF);
    first->End();
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(45)), Rgb{255, 0, 0}, 1));
}

// A text that does not compile gives no effect, a failure, and its messages on standard error and in the buffer.
TEST_F(EffectObject, ATextThatDoesNotCompileSaysWhyOnStandardError)
{
    std::string broken = kTinted;
    broken.replace(broken.find("Tint + Palette"), 14, "Tint + Missing");
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(this);
    LPD3DXBUFFER errors = nullptr;
    testing::internal::CaptureStderr();
    const HRESULT hr =
        D3DXCreateEffect(device, broken.data(), UINT(broken.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(nullptr, effect);
    EXPECT_THAT(said, HasSubstr("D3DXCreateEffect: "));
    EXPECT_THAT(said, HasSubstr("Missing"));
    ASSERT_NE(nullptr, errors);
    EXPECT_THAT(std::string(static_cast<const char*>(errors->GetBufferPointer())), HasSubstr("Missing"));
    errors->Release();

    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateEffect(device, kTinted, 0, nullptr, nullptr, 0, nullptr, &effect, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateEffect(nullptr, kTinted, UINT(std::strlen(kTinted)), nullptr, nullptr, 0,
                                                   nullptr, &effect, nullptr));
    const D3DXMACRO macros[] = {{"N", "3"}, {nullptr, nullptr}};
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateEffect(device, kTinted, UINT(std::strlen(kTinted)), macros, nullptr, 0,
                                                   nullptr, &effect, nullptr));
}

// An effect released between Begin and End gives the device back to fixed function with its state restored;
// once the engine has released the device, an effect still kept takes every call harmlessly.
TEST_F(EffectObject, ReleasingInsideAPassOrAfterTheDeviceIsHarmless)
{
    ID3DXEffect* effect = make(kTinted);
    ASSERT_NE(nullptr, effect);
    IDirect3DTexture9* blue = solid(0xFF0000FF);
    unlit();
    device->SetTexture(0, blue);
    effect->Begin(nullptr, 0);
    effect->Pass(0);
    effect->Release();
    effects.clear();
    quad(-20, -20, 20, 20, 0.5f, 0xFFFFFFFF);
    window.read();
    EXPECT_TRUE(near_rgb(window.rgb(column(0), row(0)), Rgb{0, 0, 255}, 1)) << "fixed function with its texture";

    ID3DXEffect* kept = make(kTinted);
    ASSERT_NE(nullptr, kept);
    effects.clear();
    buffer->Release();
    buffer = nullptr;
    for (IDirect3DTexture9* t : textures)
        t->Release();
    textures.clear();
    device->SetTexture(0, nullptr);
    window.close();
    const D3DXVECTOR4 red(1, 0, 0, 1);
    EXPECT_EQ(D3D_OK, kept->SetVector("Tint", &red));
    EXPECT_EQ(D3D_OK, kept->Begin(nullptr, 0));
    EXPECT_EQ(D3D_OK, kept->Pass(0));
    EXPECT_EQ(D3D_OK, kept->End());
    EXPECT_EQ(0u, kept->Release());
}
