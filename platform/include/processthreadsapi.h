// Processes: opening a process by its identifier.
#pragma once

#include "windef.h"

extern "C" {

}
