// D3DX math: vectors, matrices, quaternions.
#pragma once

#include <windows.h>
