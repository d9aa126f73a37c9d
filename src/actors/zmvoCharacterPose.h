// What the walking characters share in their draw: the world matrix from a vehicle's place and heading, and the
// ambient their skinned meshes are lit with.
#pragma once
#include "steering/zmvoVehicle.h"
#include <d3d9.h>
#include <d3dx9.h>

// Scale, then a quarter turn about y from the models' facing to the vehicle's heading, then the vehicle's basis
// (forward, up from side x forward, side), then its position.
void ComposeCharacterWorld(const Vec3& vPosition, const Vec3& vForward, const Vec3& vSide, float fScale,
                           D3DXMATRIX* pWorld);

// The device's ambient colour, 0xAARRGGBB, split into red, green, blue and alpha over 255 and times fFactor.
D3DXVECTOR4 CharacterAmbient(IDirect3DDevice9* pDevice, float fFactor);

// The scale that gives a model of bounding radius fRadius its size on a screen of fScreenHeight lines: fScreenHeight /
// (fDivisor x fRadius); 1 for a model without extent (nothing to draw, nothing divided).
float CharacterScale(float fScreenHeight, float fDivisor, float fRadius);
