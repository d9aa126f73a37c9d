// D3DX core: font and sprite.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"
