// Memory of another process: allocate, write, read, free.
#pragma once

#include "windef.h"

extern "C" {

}
