// The settings dialog's procedure on the real dialog: what its check boxes, sliders and preview button do to the
// controls and the settings, driven from a second thread while the main thread runs the dialog.
#include "engine/zmvoEngine.h"
#include "shell/zmvoSettings.h"
#include "support/temp_folder.h"

#include <atomic>
#include <chrono>

#include <commctrl.h>

#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{

using zmvo_test::TempFolder;
using zmvo_test::write_text;

HWND wait_for_dialog()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        HWND dialog = FindWindowA("#32770", "Zib'n Mavo Settings");
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

std::string text_of(HWND dialog, int id)
{
    char text[64] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

int position_of(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

bool enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A click on a check box as the dialog procedure sees it: the box toggled, then its WM_COMMAND.
void click_box(HWND dialog, int id, bool checked)
{
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A slider the user moved to a position.
void move_slider(HWND dialog, int id, int position)
{
    HWND slider = GetDlgItem(dialog, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
}

void press(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class SettingsDialogProcedure : public ::testing::Test
{
  protected:
    // The program's settings object read from a file of the test's.
    void use_settings(const std::string& lines)
    {
        const std::string path = folder_.file("zibnmavo.ini");
        write_text(path, "[zibnmavo]\n" + lines);
        *swSettings.Get() = zmvoSettings(path.c_str());
    }
    void TearDown() override
    {
        m_bSaveSettings = false;
        swEngine->m_bStop = false;
        // The pop-up's end posts a quit on this thread, which would end the next dialog at once.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    // Runs the dialog on this thread while `drive` runs on another once the dialog shows; the dialog's result.
    INT_PTR run(const std::function<void(HWND)>& drive)
    {
        std::thread driver([drive] {
            if (HWND dialog = wait_for_dialog())
            {
                drive(dialog);
                press(dialog, IDCANCEL); // ends the dialog even when drive's checks failed before their end
            }
        });
        const INT_PTR result = zmvoSettings::ShowSettingsDialog(GetModuleHandleA(nullptr), 115);
        driver.join();
        return result;
    }
    TempFolder folder_;
};

TEST_F(SettingsDialogProcedure, UncheckingABoxShowsZeroAndKeepsTheNumberUntilOk)
{
    use_settings("Additional Zib Number=16\nAmbient=5\nEmissive=7\n");
    const INT_PTR result = run([](HWND dialog) {
        EXPECT_EQ(position_of(dialog, 1006), 7);
        EXPECT_EQ(text_of(dialog, 1007), "35%");
        EXPECT_FLOAT_EQ(swSettings->GetEmissive(), 0.35f);

        click_box(dialog, 1004, false);
        EXPECT_EQ(position_of(dialog, 1002), 0);
        EXPECT_FALSE(enabled(dialog, 1002));
        EXPECT_EQ(text_of(dialog, 1003), "0");
        EXPECT_EQ(swSettings->GetAdditionalZibNumber(), 16);
        click_box(dialog, 1004, true);
        EXPECT_EQ(position_of(dialog, 1002), 16);
        EXPECT_TRUE(enabled(dialog, 1002));
        EXPECT_EQ(text_of(dialog, 1003), "16");

        // The ambient box shows its value with a percent sign whoever set it.
        EXPECT_EQ(text_of(dialog, 1017), "5%");
        click_box(dialog, 1018, false);
        EXPECT_EQ(text_of(dialog, 1017), "0%");
        click_box(dialog, 1018, true);
        EXPECT_EQ(text_of(dialog, 1017), "5%");
        EXPECT_EQ(position_of(dialog, 1016), 1);
        move_slider(dialog, 1016, 3);
        EXPECT_EQ(text_of(dialog, 1017), "15%");
        EXPECT_EQ(swSettings->GetAmbient(), 15);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(swEngine->m_bStop);
    EXPECT_FALSE(m_bSaveSettings);
}

TEST_F(SettingsDialogProcedure, UncheckingAlternateStopsTheCycleUntilTheSliderMoves)
{
    use_settings("Alternate=6\n");
    run([](HWND dialog) {
        EXPECT_EQ(position_of(dialog, 1009), 6);
        click_box(dialog, 1029, false);
        EXPECT_EQ(swSettings->GetAlternate(), -1);
        EXPECT_EQ(position_of(dialog, 1009), 0);
        EXPECT_FALSE(enabled(dialog, 1009));
        click_box(dialog, 1029, true);
        EXPECT_TRUE(enabled(dialog, 1009));
        EXPECT_EQ(position_of(dialog, 1009), 0); // -1 shows as 0
        EXPECT_EQ(swSettings->GetAlternate(), -1);
        move_slider(dialog, 1009, 4);
        EXPECT_EQ(swSettings->GetAlternate(), 4);
    });
}

TEST_F(SettingsDialogProcedure, PreviewCreatesShowsHidesAndShowsTheOnePopUp)
{
    use_settings("PreviewRatio=20\n");
    HWND popup = nullptr;
    run([&](HWND dialog) {
        EXPECT_EQ(text_of(dialog, 3), "Pre&view...");
        press(dialog, 3);
        popup = swSettings->GetParentWindowHandle();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_EQ(text_of(dialog, 3), "&Hide");
        RECT d{}, p{};
        ASSERT_TRUE(GetWindowRect(dialog, &d));
        ASSERT_TRUE(GetWindowRect(popup, &p));
        EXPECT_EQ(p.left, d.right);
        EXPECT_EQ(p.top, d.top);
        EXPECT_EQ(p.right - p.left, 20 * GetSystemMetrics(SM_CXSCREEN) / 100);
        EXPECT_EQ(p.bottom - p.top, 20 * GetSystemMetrics(SM_CYSCREEN) / 100 + 12);

        press(dialog, 3);
        EXPECT_FALSE(IsWindowVisible(popup));
        EXPECT_EQ(text_of(dialog, 3), "Pre&view");
        press(dialog, 3);
        EXPECT_TRUE(IsWindowVisible(popup));
        EXPECT_EQ(text_of(dialog, 3), "&Hide");
        EXPECT_EQ(swSettings->GetParentWindowHandle(), popup) << "a second pop-up";
    });
    // The pop-up went with the dialog, and the class after the preview's engine thread.
    EXPECT_FALSE(IsWindow(popup));
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(UnregisterClassA("zmvoPreviewClass", swEngine->m_hInstance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

} // namespace
