// The registry, read-only.
#pragma once

#include "windef.h"

extern "C" {

}
