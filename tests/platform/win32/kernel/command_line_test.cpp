// The Windows command line built from argv: the program path always quoted, the Linux hosts' switches rewritten.
#include "win32/kernel/command_line.h"

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

using platform::win32::arguments_of_command_line;
using platform::win32::build_command_line;
using platform::win32::host_window_of;

TEST(CommandLine, BuiltAsAWindowsHostHandsIt)
{
    struct Case
    {
        std::vector<std::string> argv;
        const char* expected;
    };
    const Case cases[] = {
        {{"/opt/zmvo/zibnmavo"}, "\"/opt/zmvo/zibnmavo\""},
        {{"/home/a b/zibnmavo", "/s"}, "\"/home/a b/zibnmavo\" /s"},
        {{"prog", "/p", "1234"}, "\"prog\" /p 1234"},
        {{"prog", "two words", ""}, "\"prog\" \"two words\" \"\""},
        {{"prog", "-window-id", "0x1e00003"}, "\"prog\" /p 31457283"},
        {{"prog", "--window-id", "0x1e00003"}, "\"prog\" /p 31457283"},
        {{"prog", "-window-id", "12345"}, "\"prog\" /p 12345"},
        {{"prog", "--window-id", "12345"}, "\"prog\" /p 12345"},
        {{"prog", "-window-id", "0X1F"}, "\"prog\" /p 31"},
        {{"prog", "-window-id", "junk"}, "\"prog\" /p junk"},
        {{"prog", "-window-id"}, "\"prog\" /p"},
        {{"prog", "-root"}, "\"prog\" /s"},
        {{"prog", "--root"}, "\"prog\" /s"},
        {{"prog", "-nice", "5", "-root"}, "\"prog\" -nice 5 /s"},
        // The hosts' other options never reach the switch search: "-fps" would read as the switch "f".
        {{"prog", "-fps", "--root"}, "\"prog\" /s"},
        {{"prog", "--fps", "-install", "--install", "-root"}, "\"prog\" /s"},
        {{"prog", "-visual", "0x21", "--visual", "default", "-root"}, "\"prog\" /s"},
        {{"prog", "-delay", "20000", "--delay", "5", "--window-id", "77"}, "\"prog\" /p 77"},
        {{"prog", "-delay"}, "\"prog\""},
        // One dash more is not a host option.
        {{"prog", "---root"}, "\"prog\" ---root"},
        {{}, "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_command_line(c.argv), c.expected) << c.expected;
}

TEST(CommandLine, TheHostWindowComesWithRootAndAReadableSaverWindow)
{
    struct Case
    {
        std::vector<std::string> argv;
        const char* saver_window;
        unsigned long expected;
    };
    const Case cases[] = {
        {{"prog", "-root"}, "0x400007", 0x400007},
        {{"prog", "--root"}, "777", 777},
        {{"prog", "-fps", "--root", "-delay", "5"}, "0x400008", 0x400008},
        {{"prog", "-root"}, nullptr, 0},
        {{"prog", "-root"}, "", 0},
        {{"prog", "-root"}, "nonsense", 0},
        {{"prog", "-root"}, "-5", 0},
        {{"prog", "-root"}, "0x1G", 0},
        // Only the full-screen road runs in the host's window: a preview has its own window id.
        {{"prog", "-window-id", "0x400007"}, "0x400007", 0},
        {{"prog", "/s"}, "0x400007", 0},
        // "-root" as the value of another option is no request for the root.
        {{"prog", "-delay", "-root"}, "0x400007", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_window_of(c.argv, c.saver_window), c.expected)
            << (c.argv.size() > 1 ? c.argv[1] : "") << " " << (c.saver_window ? c.saver_window : "(unset)");
}

TEST(CommandLine, ArgumentsStartAfterTheProgramPath)
{
    EXPECT_STREQ(arguments_of_command_line("\"/home/a b/prog\" /p 12"), "/p 12");
    EXPECT_STREQ(arguments_of_command_line("\"/home/a b/prog\""), "");
    EXPECT_STREQ(arguments_of_command_line("prog /s"), "/s");
}

TEST(CommandLine, ThisProcessLineStartsWithItsQuotedPath)
{
    const char* line = GetCommandLineA();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line, GetCommandLineA()); // stable for the process
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    std::string text(line);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], '"');
    // argv[0] as the process was started: the file name of the executable at least.
    std::string program = path;
    std::string file_name = program.substr(program.rfind('/') + 1);
    EXPECT_NE(text.find(file_name + "\""), std::string::npos) << text;
}
