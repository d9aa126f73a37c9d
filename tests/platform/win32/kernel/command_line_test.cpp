// The Windows command line built from argv: the program path always quoted, the Linux hosts' switches rewritten.
#include "win32/kernel/command_line.h"

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

using platform::win32::arguments_of_command_line;
using platform::win32::build_command_line;

TEST(CommandLine, BuiltAsAWindowsHostHandsIt)
{
    struct Case
    {
        std::vector<std::string> argv;
        const char* saver_window;
        const char* expected;
    };
    const Case cases[] = {
        {{"/opt/zmvo/zibnmavo"}, nullptr, "\"/opt/zmvo/zibnmavo\""},
        {{"/home/a b/zibnmavo", "/s"}, nullptr, "\"/home/a b/zibnmavo\" /s"},
        {{"prog", "/p", "1234"}, nullptr, "\"prog\" /p 1234"},
        {{"prog", "two words", ""}, nullptr, "\"prog\" \"two words\" \"\""},
        {{"prog", "-window-id", "0x1e00003"}, nullptr, "\"prog\" /p 31457283"},
        {{"prog", "-window-id", "12345"}, nullptr, "\"prog\" /p 12345"},
        {{"prog", "-window-id", "0X1F"}, nullptr, "\"prog\" /p 31"},
        {{"prog", "-window-id", "junk"}, nullptr, "\"prog\" /p junk"},
        {{"prog", "-window-id"}, nullptr, "\"prog\" /p"},
        {{"prog", "-root"}, nullptr, "\"prog\" /s"},
        {{"prog", "-root"}, "0x400007", "\"prog\" /p 4194311"},
        {{"prog", "-root"}, "777", "\"prog\" /p 777"},
        {{"prog", "-root"}, "", "\"prog\" /s"},
        {{"prog", "-root"}, "nonsense", "\"prog\" /s"},
        {{"prog", "-nice", "5", "-root"}, nullptr, "\"prog\" -nice 5 /s"},
        {{}, nullptr, "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_command_line(c.argv, c.saver_window), c.expected);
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
