// MessageBoxA in automated runs: one line on standard error, the default answer, and no wait.
#include <cstdlib>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

namespace
{

struct Case
{
    const char* text;
    const char* caption;
    UINT type;
    int answer;
    const char* line;
};

void expect_lines(const char* mode, const char* display)
{
    if (mode)
        setenv("PLATFORM_MESSAGE_BOX", mode, 1);
    else
        unsetenv("PLATFORM_MESSAGE_BOX");
    if (display)
        setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
    const Case cases[] = {
        {"Pas marche: uncompress returned -5", "", MB_OK, IDOK, ": Pas marche: uncompress returned -5\n"},
        {"effect failed", "Error", MB_OK | MB_ICONEXCLAMATION, IDOK, "Error: effect failed\n"},
        {"again?", "Question", MB_YESNO, IDYES, "Question: again?\n"},
        {"try", "Disk", MB_RETRYCANCEL, IDRETRY, "Disk: try\n"},
        {"no caption", nullptr, MB_OKCANCEL, IDOK, "Error: no caption\n"},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStderr();
        int answer = MessageBoxA(NULL, c.text, c.caption, c.type);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(MessageBox, StderrModeWritesCaptionAndText)
{
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Even with a display named, the variable keeps automated runs from blocking on a dialog.
    expect_lines("stderr", ":99");
    expect_lines(nullptr, nullptr); // no display at all
    expect_lines(nullptr, "");
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
}

} // namespace
