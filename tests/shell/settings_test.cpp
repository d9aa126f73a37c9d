// The settings file: defaults, the corrections made when reading, and what is written back after OK.
#include "support/temp_folder.h"
#include "shell/zmvoSettings.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

using zmvo_test::file_exists;
using zmvo_test::read_text;
using zmvo_test::TempFolder;
using zmvo_test::write_text;

namespace
{
// Gives each test its own temporary folder and undoes the one state the tests share.
// m_bSaveSettings lives outside the fixture and decides whether a zmvoSettings destructor writes
// its file. A test that sets it therefore has to have it cleared before the next one runs.
class SettingsFile : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // Left true, this would make the destructor in a later test write a file where none is
        // expected, and SettingsDialog would fail its check of the flag.
        m_bSaveSettings = false;
    }
    // Only builds the path. The file exists once a test writes it or a saving destructor does,
    // which the test without a file depends on.
    std::string ini() const
    {
        return folder.file("zibnmavo.ini");
    }
    TempFolder folder;
};

// Values appear as stored, not as the getters return them: Emissive=8 is read as 0.4, a factor of
// 0.05. The debug and PreviewRatio keys are absent because they are read but not written back.
const char kAllDefaults[] = "[zibnmavo]\n"
                            "Free Camera Delay=50\n"
                            "Camera Speed=12\n"
                            "Sleep=12\n"
                            "Desktop detail=10\n"
                            "Display Physics=0\n"
                            "Alternate=9\n"
                            "FPS=0\n"
                            "Demo mode=0\n"
                            "Additional Zib Number=16\n"
                            "Lights Number=7\n"
                            "Ambient=5\n"
                            "Emissive=8\n";
} // namespace

TEST_F(SettingsFile, NoFileGivesEveryDefaultAndWritesNothing)
{
    {
        // The inner block ends the object's life before the file check below, since saving happens
        // in the destructor.
        zmvoSettings settings(ini().c_str());
        EXPECT_EQ(settings.GetParentWindowHandle(), nullptr);
        EXPECT_EQ(settings.GetFreeCameraDelay(), 50);
        EXPECT_EQ(settings.GetCameraSpeed(), 12);
        EXPECT_EQ(settings.GetSleep(), 12);
        EXPECT_EQ(settings.GetDesktopDetail(), 10);
        EXPECT_EQ(settings.GetAlternate(), 9);
        EXPECT_FALSE(settings.GetDisplayPhysics());
        EXPECT_FALSE(settings.GetFPS());
        EXPECT_FALSE(settings.GetDemoMode());
        EXPECT_FALSE(settings.GetDebug());
        EXPECT_EQ(settings.GetAdditionalZibNumber(), 16);
        EXPECT_EQ(settings.GetLightsNumber(), 7);
        EXPECT_EQ(settings.GetAmbient(), 5);
        EXPECT_FLOAT_EQ(settings.GetEmissive(), 0.4f);
        EXPECT_EQ(settings.GetPreviewRatio(), 30u);
    }
    // Destroyed without an OK: the file is not created.
    EXPECT_FALSE(file_exists(ini()));
}

TEST_F(SettingsFile, AfterOkTheTwelveKeysAreWrittenInTheirOrder)
{
    // Allocated on the heap so that the test picks the moment of destruction: the flag has to be
    // set before delete, because the destructor looks at it.
    zmvoSettings* settings = new zmvoSettings(ini().c_str());
    m_bSaveSettings = true;
    delete settings;
    EXPECT_EQ(read_text(ini()), kAllDefaults);
}

TEST_F(SettingsFile, ValuesAreCorrectedAsTheyAreRead)
{
    struct Case
    {
        const char* key;
        const char* text;
        // Returns double so that int, unsigned, bool and float getters fit one table. A double
        // holds each 32-bit integer exactly, including 4294967295.
        std::function<double(const zmvoSettings&)> read;
        double expected;
    };
    auto delay = [](const zmvoSettings& s) { return s.GetFreeCameraDelay(); };
    auto detail = [](const zmvoSettings& s) { return s.GetDesktopDetail(); };
    auto ratio = [](const zmvoSettings& s) { return s.GetPreviewRatio(); };
    auto sleep = [](const zmvoSettings& s) { return s.GetSleep(); };
    // Delay is held to 0..100 and detail to 0..20, while the ratio has a lower bound of 10.
    // Numbers are parsed leniently: leading blanks and trailing text are dropped, text without
    // digits gives 0, and a value too large for int stops at INT_MAX. For the switches, anything
    // but 0 counts as on.
    const Case cases[] = {
        {"Free Camera Delay", "150", delay, 100},
        {"Free Camera Delay", "-5", delay, 0},
        {"Free Camera Delay", "100", delay, 100},
        {"Desktop detail", "25", detail, 20},
        {"Desktop detail", "-1", detail, 0},
        {"PreviewRatio", "5", ratio, 10},
        {"PreviewRatio", "45", ratio, 45},
        // A negative ratio reads as a huge unsigned number and escapes the correction; the preview bounds it.
        {"PreviewRatio", "-1", ratio, 4294967295.0},
        {"Emissive", "8", [](const zmvoSettings& s) { return s.GetEmissive(); }, 0.4f},
        {"Emissive", "3", [](const zmvoSettings& s) { return s.GetEmissive(); }, 0.15f},
        {"Alternate", "-1", [](const zmvoSettings& s) { return s.GetAlternate(); }, -1},
        {"Sleep", "abc", sleep, 0},
        {"Sleep", " 7ms", sleep, 7},
        {"Sleep", "-20", sleep, -20}, // left as read: the frame bounds it
        {"Sleep", "99999999999", sleep, INT_MAX},
        {"Display Physics", "2", [](const zmvoSettings& s) { return s.GetDisplayPhysics(); }, 1},
        {"debug", "1", [](const zmvoSettings& s) { return s.GetDebug(); }, 1},
        {"FPS", "-1", [](const zmvoSettings& s) { return s.GetFPS(); }, 1},
        {"Demo mode", "0", [](const zmvoSettings& s) { return s.GetDemoMode(); }, 0},
        {"Lights Number", "12", [](const zmvoSettings& s) { return s.GetLightsNumber(); }, 12},
        {"Additional Zib Number", "50", [](const zmvoSettings& s) { return s.GetAdditionalZibNumber(); }, 50},
        {"Ambient", "40", [](const zmvoSettings& s) { return s.GetAmbient(); }, 40},
        {"Camera Speed", "3", [](const zmvoSettings& s) { return s.GetCameraSpeed(); }, 3},
    };
    for (const Case& c : cases)
    {
        // The section is in capitals here and in small letters elsewhere, so each case also shows
        // that section names match regardless of case.
        write_text(ini(), std::string("[ZIBNMAVO]\n") + c.key + "=" + c.text + "\n");
        zmvoSettings settings(ini().c_str());
        // Compared as float, so the two huge values match only to float precision: 2147483647
        // becomes 2147483648 on both sides. The small values are unaffected.
        EXPECT_FLOAT_EQ(static_cast<float>(c.read(settings)), static_cast<float>(c.expected)) << c.key << "=" << c.text;
    }
}

TEST_F(SettingsFile, WritingBackKeepsTheUsersOtherLines)
{
    // The input mixes lines the program leaves alone, values it normalises, and a key spelled in
    // another case.
    write_text(ini(), "; my settings\n"
                      "[zibnmavo]\n"
                      "debug=1\n"
                      "PreviewRatio=5\n"
                      "Display Physics=2\n"
                      "Emissive=3\n"
                      "sleep=40\n");
    zmvoSettings* settings = new zmvoSettings(ini().c_str());
    // The correction stays in memory: the getter gives 10, yet PreviewRatio=5 is still expected in
    // the file.
    EXPECT_EQ(settings->GetPreviewRatio(), 10u);
    settings->SetLightsNumber(3);
    m_bSaveSettings = true;
    delete settings;
    // Existing keys are rewritten where they stand and take the program's spelling, so sleep=40
    // becomes Sleep=40. Display Physics goes from 2 to 1 because it is held as a bool. Missing
    // keys follow at the end of the section in the usual writing order.
    EXPECT_EQ(read_text(ini()), "; my settings\n"
                                "[zibnmavo]\n"
                                "debug=1\n"
                                "PreviewRatio=5\n"
                                "Display Physics=1\n"
                                "Emissive=3\n"
                                "Sleep=40\n"
                                "Free Camera Delay=50\n"
                                "Camera Speed=12\n"
                                "Desktop detail=10\n"
                                "Alternate=9\n"
                                "FPS=0\n"
                                "Demo mode=0\n"
                                "Additional Zib Number=16\n"
                                "Lights Number=3\n"
                                "Ambient=5\n");
}

TEST_F(SettingsFile, ReadOnlyFileStaysAsItWas)
{
    const std::string original = "[zibnmavo]\nSleep=3\n";
    write_text(ini(), original);
    // Asserted, because without the read-only mode the rest of the test would prove nothing.
    ASSERT_EQ(chmod(ini().c_str(), 0444), 0);
    zmvoSettings* settings = new zmvoSettings(ini().c_str());
    EXPECT_EQ(settings->GetSleep(), 3);
    m_bSaveSettings = true;
    delete settings; // the writes fail silently
    EXPECT_EQ(read_text(ini()), original);
}

TEST(SettingsPath, IsZibnmavoIniInTheProgramsFolder)
{
    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, module, MAX_PATH), 0u);
    std::string path = module;
    // With no slash in the path, rfind gives npos and adding 1 wraps to 0, leaving the bare file
    // name.
    std::string expected = path.substr(0, path.rfind('/') + 1) + "zibnmavo.ini";
    // Has to stop the test on null, as the next line goes through the pointer.
    ASSERT_NE(swSettings.Get(), nullptr);
    EXPECT_EQ(std::string(swSettings->GetIniFile()), expected);
    zmvoSettings fresh;
    EXPECT_EQ(std::string(fresh.GetIniFile()), expected);
}

TEST(SettingsDialog, MissingTemplateFailsAsTheApiDoes)
{
    // No program carries a dialog 9999: the call fails before any window exists, with the resource error.
    SetLastError(0);
    EXPECT_EQ(zmvoSettings::ShowSettingsDialog(GetModuleHandleA(NULL), 9999), -1);
    // Fetched once, straight after the call, because later API calls may replace the thread's last
    // error.
    DWORD dwError = GetLastError();
    // Which code comes back depends on the program: one means it has no dialog resources at all,
    // the other that it has some but not this one.
    EXPECT_TRUE(dwError == ERROR_RESOURCE_TYPE_NOT_FOUND || dwError == ERROR_RESOURCE_NAME_NOT_FOUND) << dwError;
    EXPECT_FALSE(m_bSaveSettings);
}
