// Common controls: the list view messages and the trackbar.
#pragma once

#include "windef.h"

extern "C" {

}
