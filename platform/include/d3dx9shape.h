// D3DX shapes: the box mesh.
#pragma once

#include "d3dx9mesh.h"
