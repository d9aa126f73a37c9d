// The Windows command line built from Linux's argv (exposed so the rewriting can be tested with any argv).
#pragma once

#include <string>
#include <vector>

namespace platform::win32
{

// Rewrites the Linux screen-saver hosts' conventions, then joins the arguments as a Windows host would hand
// them: argv[0] always in double quotes, each further argument after one blank, quoted only when it holds a
// blank or is empty. "-window-id N" (decimal or 0x-hex) becomes "/p" and N in decimal; "-root" becomes "/p" and
// the id in saver_window (the XSCREENSAVER_WINDOW value) when that is given and readable, else "/s".
std::string build_command_line(const std::vector<std::string>& argv, const char* saver_window);

// The part of a line built above that follows the program path and its blank: WinMain's command-line argument.
const char* arguments_of_command_line(const char* line);

} // namespace platform::win32
