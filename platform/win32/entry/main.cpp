// The process entry: hands the Windows command line to WinMain and returns its result as the exit status.
#include "win32/kernel/command_line.h"
#include "win32/user/window_bridge.h"
#include <windows.h>

namespace
{
// ShowWindow's SW_SHOWDEFAULT: what a program started without a start-up record receives.
constexpr int kShowDefault = 10;
// The status of a run whose windows could not be made for want of an X display.
constexpr int kNoDisplayStatus = 1;
} // namespace

int main()
{
    platform::win32::close_windows_on_termination_request();
    LPSTR arguments = const_cast<LPSTR>(platform::win32::arguments_of_command_line(GetCommandLineA()));
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, arguments, kShowDefault);
    // Without a display the run could show nothing, and WinMain cannot tell: the shell hears it all the same.
    if (result == 0 && platform::win32::display_was_unavailable())
        return kNoDisplayStatus;
    // The status the shell sees is the low 8 bits: 0x80070008 reads as 8, -1 as 255.
    return result & 0xFF;
}
