// The sampler-state vocabulary of effect texts.
#include "d3dx9/effect/sampler_states.h"

#include "d3dx9/effect/effect_tokens.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace platform::d3dx9::effect
{

namespace
{

// The sampler states of the effect-state list.
const SamplerStateName kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU, StateValueKind::Address},
    {"AddressV", D3DSAMP_ADDRESSV, StateValueKind::Address},
    {"AddressW", D3DSAMP_ADDRESSW, StateValueKind::Address},
    {"BorderColor", D3DSAMP_BORDERCOLOR, StateValueKind::Integer},
    {"MagFilter", D3DSAMP_MAGFILTER, StateValueKind::Filter},
    {"MinFilter", D3DSAMP_MINFILTER, StateValueKind::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, StateValueKind::Filter},
    {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, StateValueKind::Float},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, StateValueKind::Integer},
    {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, StateValueKind::Integer},
    {"SRGBTexture", D3DSAMP_SRGBTEXTURE, StateValueKind::Bool},
    {"ElementIndex", D3DSAMP_ELEMENTINDEX, StateValueKind::Integer},
    {"DMapOffset", D3DSAMP_DMAPOFFSET, StateValueKind::Integer},
};

// A word an effect text may use for a state, with the Direct3D number it stands for. The tables
// below are searched with ieq, so their capitals do not bind the text.
struct NamedValue
{
    const char* name;
    DWORD value;
};

const NamedValue kAddressValues[] = {{"WRAP", D3DTADDRESS_WRAP},
                                     {"MIRROR", D3DTADDRESS_MIRROR},
                                     {"CLAMP", D3DTADDRESS_CLAMP},
                                     {"BORDER", D3DTADDRESS_BORDER},
                                     {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};
const NamedValue kFilterValues[] = {{"NONE", D3DTEXF_NONE},
                                    {"POINT", D3DTEXF_POINT},
                                    {"LINEAR", D3DTEXF_LINEAR},
                                    {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                                    {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                                    {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD}};
const NamedValue kBoolValues[] = {{"TRUE", 1}, {"FALSE", 0}};

} // namespace

// Kept by hand beside kSamplerStates, so a state added there needs its name here too. Texture
// appears only in this list: find_sampler_state returns null for it, and a caller has to handle it
// separately.
const char kSamplerStateNames[] = "Texture, AddressU, AddressV, AddressW, BorderColor, MagFilter, MinFilter, "
                                  "MipFilter, MipMapLodBias, MaxMipLevel, MaxAnisotropy, SRGBTexture, ElementIndex, "
                                  "DMapOffset";

const SamplerStateName* find_sampler_state(const std::string& name)
{
    // The result points into a static table, so it stays valid and must not be freed.
    for (const SamplerStateName& s : kSamplerStates)
        if (ieq(name, s.name))
            return &s;
    return nullptr;
}

bool named_state_value(const SamplerStateName& state, const std::string& word, DWORD& value)
{
    // The state's kind picks the table, so a word counts only where it belongs: LINEAR is found
    // for MinFilter but not for AddressU.
    const NamedValue* first = nullptr;
    const NamedValue* last = nullptr;
    switch (state.kind)
    {
    case StateValueKind::Address:
        first = std::begin(kAddressValues), last = std::end(kAddressValues);
        break;
    case StateValueKind::Filter:
        first = std::begin(kFilterValues), last = std::end(kFilterValues);
        break;
    case StateValueKind::Bool:
        first = std::begin(kBoolValues), last = std::end(kBoolValues);
        break;
    // Integer and Float states have no named values and can only be given as numbers.
    default:
        return false;
    }
    for (const NamedValue* v = first; v != last; ++v)
        if (ieq(word, v->name))
        {
            value = v->value;
            return true;
        }
    // On failure value is left untouched, so callers must test the result before using it.
    return false;
}

bool numeric_state_value(const SamplerStateName& state, double number, DWORD& value)
{
    if (state.kind == StateValueKind::Float)
    {
        const float f = float(number);
        // Copies the float's bits instead of converting the number: a bias of 0.5 is stored as
        // 0x3F000000, and -1 as 0xBF800000. Negative and fractional numbers are therefore fine for
        // this kind.
        std::memcpy(&value, &f, sizeof value);
        return true;
    }
    // The range is tested before the cast, which would be undefined outside it. NaN fails too, as
    // it differs from its own floor. Address, Filter and Bool states also come this way, and any
    // whole number in range passes without being compared with their named values.
    if (number < 0 || number != std::floor(number) || number > 4294967295.0)
        return false;
    value = DWORD(number);
    return true;
}

} // namespace platform::d3dx9::effect
