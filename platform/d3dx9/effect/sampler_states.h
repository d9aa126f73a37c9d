// Sampler states as effect texts name them (the effect-state list), and their values.
#pragma once

#include <d3d9.h>

#include <string>

namespace platform::d3dx9::effect
{

enum class StateValueKind
{
    Address, // WRAP, MIRROR, CLAMP, BORDER, MIRRORONCE
    Filter,  // NONE, POINT, LINEAR, ANISOTROPIC, PYRAMIDALQUAD, GAUSSIANQUAD
    Bool,    // TRUE, FALSE
    Integer,
    Float, // stored as the float's bits, as Direct3D keeps MIPMAPLODBIAS
};

struct SamplerStateName
{
    const char* name;
    D3DSAMPLERSTATETYPE state;
    StateValueKind kind;
};

// The sampler state called `name` (any case), or null.
const SamplerStateName* find_sampler_state(const std::string& name);

// The states' names, for messages: "Texture, AddressU, …, DMapOffset".
extern const char kSamplerStateNames[];

// A value written as a name (any case). False when the state has no value of that name.
bool named_state_value(const SamplerStateName& state, const std::string& word, DWORD& value);

// A value written as a number. False when a whole-number state is given a fraction or a negative number.
bool numeric_state_value(const SamplerStateName& state, double number, DWORD& value);

} // namespace platform::d3dx9::effect
