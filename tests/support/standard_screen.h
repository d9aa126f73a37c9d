// The screen the desktop tests and benchmarks lay their scenes out on: 1024 x 768 with 32-pixel icons, as WinMain
// would record it on such a display.
#pragma once

#include "shell/zmvoScreenMetrics.h"

namespace zmvo_test
{

inline void use_standard_screen()
{
    m_fScreenWidth = 1024.0f;
    m_fScreenHeight = 768.0f;
    m_iIconResolution = 32;
}

} // namespace zmvo_test
