// The frame capture's PNG writer under its earlier name, for the device test fixture that saves scenes with it.
#pragma once

#include "d3d9/diagnostics/frame_capture.h"

namespace platform::d3d9
{

using diagnostics::write_png;

} // namespace platform::d3d9
