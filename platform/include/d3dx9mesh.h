// D3DX meshes: the mesh interface, bounding spheres and vertex sizes.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"
