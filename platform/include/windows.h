// The Win32 interface the system is written against, declared here for the Linux layer.
// Each area has its own header, named as in the Windows SDK; this one pulls them all in.
#pragma once

// The areas depend on one another in this order.
// clang-format off
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "fileapi.h"
#include "libloaderapi.h"
#include "winuser.h"
#include "wingdi.h"
#include "winreg.h"
#include "mmsystem.h"
#include "shellapi.h"
#include "commctrl.h"
#include "objbase.h"
#include "processthreadsapi.h"
#include "memoryapi.h"
// clang-format on

// The system's random draws assume the Windows C runtime's generator: 0..32767 from one process-wide state.
// glibc's rand() spans 0..2^31-1, so rand, srand and RAND_MAX are redirected here; standard headers are included
// before this point so that their own declarations stay untouched. Two effects follow for every file that
// includes this header: the standard headers below are already there (a file should still include what it uses),
// and std::rand() does not compile (the macro turns it into a call of the layer's generator).
// clang-format off
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
// clang-format on

namespace platform::crt
{
int rand15();
void srand15(unsigned int seed);
} // namespace platform::crt
#undef RAND_MAX
#define RAND_MAX    32767
#define rand()      ::platform::crt::rand15()
#define srand(seed) ::platform::crt::srand15(seed)
