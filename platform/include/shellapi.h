// Shell file information and icon extraction.
#pragma once

#include "windef.h"

extern "C" {

}
