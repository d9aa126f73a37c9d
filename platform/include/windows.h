// The Win32 interface the system is written against, declared here for the Linux layer.
// Each area has its own header, named as in the Windows SDK; this one pulls them all in.
#pragma once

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

// The system's random draws assume the Windows C runtime's generator: 0..32767 from one process-wide state.
// glibc's rand() spans 0..2^31-1, so rand, srand and RAND_MAX are redirected here; standard headers are included
// before this point so that their own declarations stay untouched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
namespace platform::crt
{
int rand15();
void srand15(unsigned int seed);
}
#undef RAND_MAX
#define RAND_MAX 32767
#define rand() ::platform::crt::rand15()
#define srand(seed) ::platform::crt::srand15(seed)
