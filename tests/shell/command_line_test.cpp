// The screen-saver command line, from the host's argv or a raw line, to the mode and the parent window.
#include "win32/kernel/command_line.h"

#include "shell/zmvoSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* what;
    std::vector<std::string> argv; // built into a line as the layer builds GetCommandLineA's
    const char* line;              // or a raw line as a Windows host could pass it
    int mode;
    intptr_t parent;
};

const Case kCases[] = {
    {"quoted path with a blank, /s", {"/home/a b/zibnmavo.scr", "/s"}, nullptr, 2, 0},
    {"quoted path with a blank, /p 1234", {"/home/a b/zibnmavo.scr", "/p", "1234"}, nullptr, 1, 1234},
    {"colon before the handle", {}, "zibnmavo.scr /P:5678", 1, 5678},
    {"program name alone", {"zibnmavo.scr"}, nullptr, 0, 0},
    {"/c", {"zibnmavo.scr", "/c"}, nullptr, 0, 0},
    {"/c with a number that is not read", {}, "zibnmavo.scr /c:4321", 0, 0},
    {"-t", {"zibnmavo.scr", "-t"}, nullptr, 3, 0},
    {"/a 77", {"zibnmavo.scr", "/a", "77"}, nullptr, 4, 77},
    {"upper-case S", {"zibnmavo.scr", "/S"}, nullptr, 2, 0},
    {"any other letter", {"zibnmavo.scr", "/x"}, nullptr, 2, 0},
    {"/p without digits runs full screen", {"zibnmavo.scr", "/p"}, nullptr, 1, 0},
    {"unquoted path: a '-' in a later folder is the switch", {}, "C:\\Program Files\\my-config\\zibnmavo.scr /s", 0, 0},
    {"the same path from argv is quoted", {"C:\\Program Files\\my-config\\zibnmavo.scr", "/s"}, nullptr, 2, 0},
    {"Linux path with slashes from argv", {"/usr/lib/zmvo/zibnmavo", "/s"}, nullptr, 2, 0},
    {"a lone / at the end", {}, "zibnmavo.scr /", 2, 0},
    {"an unclosed quote eats the line", {}, "\"zibnmavo.scr /s", 0, 0},
    {"the switch right behind a closing quote", {}, "\"zibnmavo.scr\"/p 42", 1, 42},
    {"-window-id in hexadecimal", {"zibnmavo", "-window-id", "0x1e00003"}, nullptr, 1, 31457283},
    {"-window-id in decimal", {"zibnmavo", "-window-id", "4711"}, nullptr, 1, 4711},
    {"-root", {"zibnmavo", "-root"}, nullptr, 2, 0},
    {"--root, as XScreenSaver 6 writes it", {"zibnmavo", "--root"}, nullptr, 2, 0},
    {"--window-id in hexadecimal", {"zibnmavo", "--window-id", "0x1e00003"}, nullptr, 1, 31457283},
    {"-fps before --root is no switch of its own", {"zibnmavo", "-fps", "--root"}, nullptr, 2, 0},
    {"-visual and -delay values before -window-id",
     {"zibnmavo", "-visual", "0x21", "--delay", "5", "-install", "-window-id", "99"},
     nullptr,
     1,
     99},
    {"an empty line", {}, "", 0, 0},
};
} // namespace

TEST(ParseCommandLine, ModesAndParentWindowsOfTheHostsLines)
{
    for (const Case& c : kCases)
    {
        std::string line = c.line != nullptr ? std::string(c.line) : platform::win32::build_command_line(c.argv);
        // A settings object of its own, reading a file that does not exist: the parent window starts empty.
        zmvoSettings settings("zmvo-no-such-folder/zibnmavo.ini");
        EXPECT_EQ(settings.ParseCommandLine(line.c_str()), c.mode) << c.what << ": " << line;
        EXPECT_EQ(reinterpret_cast<intptr_t>(settings.GetParentWindowHandle()), c.parent) << c.what << ": " << line;
    }
}
