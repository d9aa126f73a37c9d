// How a mutex name maps onto the abstract socket name that holds it (exposed for tests).
#pragma once

#include <string>

namespace platform::win32
{

// "win32-mutex/<uid>/<display>/<name>": per user and per X display, like a Windows logon session's namespace.
// A "Global\" prefix drops the display part; "Local\" is ignored.
std::string mutex_socket_name(const char* name, const char* display);

} // namespace platform::win32
