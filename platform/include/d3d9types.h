// Direct3D 9: structures, enumerations and constants.
#pragma once

#include <windows.h>
