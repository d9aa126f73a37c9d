// D3DX effect framework: effects, parameters, techniques and passes.
#pragma once

#include "d3dx9math.h"
#include <d3d9.h>
