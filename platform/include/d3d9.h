// Direct3D 9: the Direct3D object, the device and its resources.
#pragma once

#include <windows.h>

#include "d3d9types.h"
#include "d3d9caps.h"
