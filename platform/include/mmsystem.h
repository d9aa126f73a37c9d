// The multimedia timer.
#pragma once

#include "windef.h"

extern "C" {

}
