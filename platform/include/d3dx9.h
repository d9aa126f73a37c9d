// D3DX, the utility library: math, textures, font, sprite, meshes and the effect framework.
#pragma once

#include "d3dx9core.h"
#include "d3dx9effect.h"
#include "d3dx9math.h"
#include "d3dx9mesh.h"
#include "d3dx9shape.h"
#include "d3dx9tex.h"
#include <d3d9.h>
