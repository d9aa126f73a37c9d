// The process entry: hands the Windows command line to WinMain and returns its result as the exit status.
#include "win32/kernel/command_line.h"
#include <windows.h>

namespace
{
// ShowWindow's SW_SHOWDEFAULT: what a program started without a start-up record receives.
constexpr int kShowDefault = 10;
} // namespace

int main()
{
    LPSTR arguments = const_cast<LPSTR>(platform::win32::arguments_of_command_line(GetCommandLineA()));
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, arguments, kShowDefault);
    // The status the shell sees is the low 8 bits: 0x80070008 reads as 8, -1 as 255.
    return result & 0xFF;
}
