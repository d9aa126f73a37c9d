// Files and directory listing.
#pragma once

#include "windef.h"

extern "C" {

}
