// D3DX textures: creation, loading from files and memory, saving.
#pragma once

#include <d3d9.h>
