// The skinning effect's text: compiled at start for every prototype mesh that has joints.
#pragma once

// The HLSL effect: one joint per vertex, up to twelve eye-space point lights, texture times lit colour.
extern const char g_szSkinningEffect[];
// Its length in characters, without the terminating zero (what D3DXCreateEffect is given).
extern const unsigned int g_uSkinningEffectLength;
