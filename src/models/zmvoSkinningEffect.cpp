// The skinning effect's text.
#include "models/zmvoSkinningEffect.h"

// Direct3D compiles this text at run time, and the mesh's Render fills its parameters by name, so
// a renamed parameter or technique must change there too. The vertex shader moves each vertex by
// its joint's matrix, then into clip space for output and into eye space for lighting, and the
// pixel shader multiplies the interpolated light by the texture. The array sizes 35 and 12 must
// agree with kPaletteJoints and kMaxLights, which bound what Render uploads. With g_NumLights at 0
// the loop adds nothing, not even ambient, and the mesh is black.
const char g_szSkinningEffect[] = R"(// Skinned, lit and textured: one joint per vertex, point lights in eye space.

texture g_MeshTexture;              // the group's texture reaches sampler 0 through the device
float4x4 g_mhBones[35];             // the joints' skin matrices, in joint order
int g_NumLights;                    // how many entries of LightPosition are lit
float4x4 WorldViewProj : WorldViewProj;
float4x4 WorldView : WorldView;
float3x3 WorldViewIT : WorldViewIT; // the transposed inverse of WorldView, upper-left 3x3
float4 LightAttenuation;            // a0, a1, a2: 1 / (a0 + a1 d + a2 d^2)
float4 LightAmbient;                // added once for every light
float4 LightDiffuse;
float4 LightPosition[12];           // eye space

sampler MeshTextureSampler = sampler_state
{
    Texture = <g_MeshTexture>;
    MipFilter = LINEAR;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
};

struct VS_INPUT
{
    float4 position : POSITION;
    float4 normal : NORMAL;
    int boneIndice : BLENDINDICES;
    float2 texCoord : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float4 Diffuse : COLOR0;
    float2 TextureUV : TEXCOORD0;
};

struct PS_OUTPUT
{
    float4 RGBColor : COLOR0;
};

VS_OUTPUT VS_StandardSkinning(VS_INPUT input)
{
    VS_OUTPUT output;

    // The vertex moves rigidly with its joint; the normal stays the bind-pose normal.
    float4 v = mul(input.position, g_mhBones[input.boneIndice]);
    output.Position = mul(v, WorldViewProj);
    float4 e = mul(v, WorldView);
    float3 n = normalize(mul(input.normal.xyz, WorldViewIT));

    float3 c = float3(0, 0, 0);
    for (int i = 0; i < g_NumLights; i++)
    {
        float3 L = LightPosition[i].xyz - e.xyz;
        float d = length(L);
        L = L / d;
        float a = 1.0 / (LightAttenuation.x + d * (LightAttenuation.y + d * LightAttenuation.z));
        c = c + LightAmbient.rgb + LightDiffuse.rgb * max(dot(n, L), 0.0) * a;
    }

    output.Diffuse = float4(c, 1.0);
    output.TextureUV = input.texCoord;
    return output;
}

PS_OUTPUT RenderScenePS(VS_OUTPUT input)
{
    PS_OUTPUT output;
    output.RGBColor = tex2D(MeshTextureSampler, input.TextureUV) * input.Diffuse;
    return output;
}

technique RenderScene
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS_StandardSkinning();
        PixelShader = compile ps_1_1 RenderScenePS();
    }
}
)";

// The length handed to D3DXCreateEffect leaves out the terminating zero, which sizeof counts:
// "abc" has size 4 and length 3. This needs the text to be an array; for a pointer sizeof would
// give the pointer's size.
const unsigned int g_uSkinningEffectLength = sizeof(g_szSkinningEffect) - 1;
