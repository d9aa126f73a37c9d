// The Windows command line built from Linux's argv (exposed so the rewriting can be tested with any argv).
#pragma once

#include <string>
#include <vector>

namespace platform::win32
{

// Rewrites the Linux screen-saver hosts' conventions, then joins the arguments as a Windows host would hand
// them: argv[0] always in double quotes, each further argument after one blank, quoted only when it holds a
// blank or is empty. The hosts' options are read with one dash or two: "-window-id N" (decimal or 0x-hex)
// becomes "/p" and N in decimal; "-root" becomes "/s" (the host's own window, if any, is host_window_of's);
// "-fps" and "-install", and "-visual" and "-delay" with their value, are dropped.
std::string build_command_line(const std::vector<std::string>& argv);

// The window a host gave for the full-screen run: the id in saver_window (the XSCREENSAVER_WINDOW value,
// decimal or 0x-hex) when argv asks for "-root" and that id is readable; 0 for anything else.
unsigned long host_window_of(const std::vector<std::string>& argv, const char* saver_window);

// host_window_of for this process, from /proc/self/cmdline and XSCREENSAVER_WINDOW; read once, also before main.
unsigned long screen_saver_host_window();

// The part of a line built above that follows the program path and its blank: WinMain's command-line argument.
const char* arguments_of_command_line(const char* line);

} // namespace platform::win32
