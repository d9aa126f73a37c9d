// The settings dialog: its sliders and check boxes edit the settings object at once, and its preview runs the
// engine in a pop-up beside it so that the user sees the values being edited.
#include "engine/zmvoEngine.h"
#include "shell/zmvoSettings.h"

#include <cmath>

#include <commctrl.h>

namespace
{
// Registration, window creation and UnregisterClassA must all use this same name.
const char kPreviewClass[] = "zmvoPreviewClass";

// Four lines, at most 299 characters.
const char kCredits[] = "Zib'n Mavo, a desktop screen saver\r\n"
                        "Zib, the herd that kicks your icons about,\r\n"
                        "and Mavo, who carries them back to their places.\r\n"
                        "Characters, code and pictures by the Zib'n Mavo team.";
// sizeof counts the terminating zero, hence the - 1.
static_assert(sizeof(kCredits) - 1 <= 299, "the credits box holds at most 299 characters");

// The preview pop-up covers this share of the screen at most, whatever "PreviewRatio" says.
const unsigned kMaxPreviewRatio = 100;

int SliderPosition(HWND hSlider)
{
    return static_cast<int>(SendMessageA(hSlider, TBM_GETPOS, 0, 0));
}

// An indeterminate box counts as not checked.
bool IsChecked(HWND hDlg, int iCheckBoxId)
{
    return IsDlgButtonChecked(hDlg, iCheckBoxId) == BST_CHECKED;
}

// Moves only the slider: TBM_SETPOS sends no WM_HSCROLL to the dialog, so the field behind it
// keeps its value. A negative position, such as an m_iAlternate of -1, is shown as 0.
void SetSliderPosition(HWND hDlg, int iSliderId, int iPosition)
{
    SendDlgItemMessageA(hDlg, iSliderId, TBM_SETPOS, TRUE, iPosition < 0 ? 0 : iPosition);
}

// szFormat must take exactly one int. The longest text used here, "-2147483648%", is 12 characters
// and fits the buffer.
void SetNumberText(HWND hDlg, int iTextId, const char* szFormat, int iValue)
{
    char szText[32];
    wsprintfA(szText, szFormat, iValue);
    SetDlgItemTextA(hDlg, iTextId, szText);
}
} // namespace

// BM_SETCHECK sends no click notification, so the WM_COMMAND handler does not run and the control
// has to be enabled here.
void zmvoSettings::CheckAndEnableControl(HWND hDlg, int iCheckBoxId, int iControlId)
{
    SendDlgItemMessageA(hDlg, iCheckBoxId, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(GetDlgItem(hDlg, iControlId), TRUE);
}

// The field is rewritten before this returns, because SendMessageA runs the handler synchronously.
// With a maximum of 20, a sleep of 12 stays 12, while 35 leaves the slider at 20 and the field
// becomes 20 too.
void zmvoSettings::InitSlider(HWND hDlg, int iSliderId, int iPosition, int iMaximum)
{
    HWND hSlider = GetDlgItem(hDlg, iSliderId);
    SendMessageA(hSlider, TBM_SETPOS, TRUE, iPosition < 0 ? 0 : iPosition);
    SendMessageA(hSlider, TBM_SETRANGEMAX, TRUE, iMaximum);
    // The slider's own handler derives its field from the position it ended at.
    SendMessageA(hDlg, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(hSlider));
}

// Suits sliders of 0 to 20, where one step is five percent: position 13 shows and returns 65,
// position 20 gives 100.
int zmvoSettings::ShowSliderPercent(HWND hSlider, HWND hDlg, int iTextId)
{
    int iPercent = SliderPosition(hSlider) * 5;
    SetNumberText(hDlg, iTextId, "%d%%", iPercent);
    return iPercent;
}

int zmvoSettings::ShowSliderValue(HWND hSlider, HWND hDlg, int iTextId)
{
    int iValue = SliderPosition(hSlider);
    SetNumberText(hDlg, iTextId, "%d", iValue);
    return iValue;
}

// Needs swEngine->m_hInstance, which WinMain sets before the dialog opens. The class is registered
// on each call, so a second call before UnregisterClassA returns NULL; the preview button
// therefore reuses its window.
HWND zmvoSettings::CreatePreviewWindow(const HWND* phOwner)
{
    HINSTANCE hInstance = swEngine->m_hInstance;
    WNDCLASSEXA wc;
    // Zeroes the fields not set below, among them the background brush, so Windows does not erase
    // the window's background.
    memset(&wc, 0, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = PreviewWindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hIconSm = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = kPreviewClass;
    if (!RegisterClassExA(&wc))
        return NULL;

    // A ratio written by hand as a negative number reads as a huge unsigned one: the pop-up never exceeds the
    // screen.
    unsigned uRatio = swSettings->GetPreviewRatio();
    if (uRatio > kMaxPreviewRatio)
        uRatio = kMaxPreviewRatio;
    // Multiplies before dividing, as uRatio / 100 alone would be 0 for every ratio below 100: 30
    // percent of 1920 pixels is 30 * 1920 / 100 = 576.
    unsigned uWidth = uRatio * static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN)) / 100;
    unsigned uHeight = uRatio * static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN)) / 100;
    // Being owned by the dialog, the pop-up stays above it and is destroyed along with it. It sits
    // at 0, 0 until the caller moves and shows it.
    return CreateWindowExA(0, kPreviewClass, "Preview Window", WS_POPUP, 0, 0, static_cast<int>(uWidth),
                           static_cast<int>(uHeight), phOwner != NULL ? *phOwner : NULL, NULL, hInstance, NULL);
}

// Runs on the main thread, which created the window. WM_CLOSE is not passed on to DefWindowProcA,
// so closing does not destroy the pop-up directly; it goes when its owner, the dialog, is
// destroyed.
LRESULT CALLBACK zmvoSettings::PreviewWindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    switch (uMessage)
    {
    case WM_CLOSE:
    case WM_DESTROY:
        // On the main thread this ends the modal dialog.
        PostQuitMessage(0);
        return 0;
    case WM_NCHITTEST:
        // Dragged by any point of it.
        return HTCAPTION;
    default:
        return DefWindowProcA(hWnd, uMessage, wParam, lParam);
    }
}

// Edits go straight into the shared settings object, so there is no copy to fall back on: Cancel
// leaves the changed values in memory and merely does not mark them for saving. TRUE tells the
// dialog manager that the message was handled, FALSE leaves it to the default handling.
INT_PTR CALLBACK zmvoSettings::SettingsDlgProc(HWND hDlg, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    zmvoSettings* pSettings = swSettings.Get();
    switch (uMessage)
    {
    case WM_INITDIALOG: {
        SendDlgItemMessageA(hDlg, 1008, BM_SETCHECK, pSettings->m_bDisplayPhysics ? BST_CHECKED : BST_UNCHECKED, 0);
        SendDlgItemMessageA(hDlg, 1020, BM_SETCHECK, pSettings->m_bFPS ? BST_CHECKED : BST_UNCHECKED, 0);
        SendDlgItemMessageA(hDlg, 1021, BM_SETCHECK, pSettings->m_bDemoMode ? BST_CHECKED : BST_UNCHECKED, 0);

        // Each slider's handler replaces its field by the value of the position the slider could take.
        InitSlider(hDlg, 1005, pSettings->m_iFreeCameraDelay, 100);
        InitSlider(hDlg, 1027, pSettings->m_iCameraSpeed, 20);
        InitSlider(hDlg, 1024, pSettings->m_iSleep, 20);
        InitSlider(hDlg, 1022, pSettings->m_iDesktopDetail, 20);
        InitSlider(hDlg, 1002, pSettings->m_iAdditionalZibNumber, 50);
        InitSlider(hDlg, 1011, pSettings->m_iLightsNumber, 7);
        // The field holds percent and the slider holds steps of five, so the value is rounded down
        // to a multiple of five: 23 gives position 4, and the handler stores 20.
        InitSlider(hDlg, 1016, pSettings->m_iAmbient / 5, 20);
        // Adding 0.5 before the floor rounds to the nearest step, so a float product just under a
        // whole number does not lose a step. An emissive level of 0.4 gives position 8, and the
        // handler turns 8 back into 40 percent and 0.4.
        InitSlider(hDlg, 1006, static_cast<int>(std::floor(pSettings->m_fEmissive * 20 + 0.5f)), 20);
        // A stored -1 puts the slider at 0, and the handler then replaces the field by 0.
        InitSlider(hDlg, 1009, pSettings->m_iAlternate, 10);

        // These tests must follow the InitSlider calls, since they read the values the handlers
        // have just stored.
        if (pSettings->m_iAdditionalZibNumber != 0)
            CheckAndEnableControl(hDlg, 1004, 1002);
        if (pSettings->m_iLightsNumber != 0)
            CheckAndEnableControl(hDlg, 1013, 1011);
        if (pSettings->m_iAmbient != 0)
            CheckAndEnableControl(hDlg, 1018, 1016);
        // A stored -1 has become 0 by now, so the box is not ticked for it, and OK with the box
        // unchecked stores -1 again.
        if (pSettings->m_iAlternate != 0)
            CheckAndEnableControl(hDlg, 1029, 1009);

        SetDlgItemTextA(hDlg, 1019, kCredits);
        // TRUE lets Windows give the focus to the dialog's first control.
        return TRUE;
    }

    // Serves both the user's moves and the message InitSlider sends. The scroll code in wParam is
    // ignored and the position is read from the slider itself, so InitSlider can pass 0.
    case WM_HSCROLL: {
        HWND hSlider = reinterpret_cast<HWND>(lParam);
        if (hSlider == GetDlgItem(hDlg, 1005))
            pSettings->m_iFreeCameraDelay = SliderPosition(hSlider);
        else if (hSlider == GetDlgItem(hDlg, 1009))
            pSettings->m_iAlternate = SliderPosition(hSlider);
        else if (hSlider == GetDlgItem(hDlg, 1024))
            pSettings->m_iSleep = ShowSliderValue(hSlider, hDlg, 1025);
        else if (hSlider == GetDlgItem(hDlg, 1022))
        {
            // The box shows percent but the field keeps the raw step: position 10 shows 50% and
            // stores 10. The ambient slider below stores the percent itself.
            ShowSliderPercent(hSlider, hDlg, 1023);
            pSettings->m_iDesktopDetail = SliderPosition(hSlider);
        }
        else if (hSlider == GetDlgItem(hDlg, 1002))
            pSettings->m_iAdditionalZibNumber = ShowSliderValue(hSlider, hDlg, 1003);
        else if (hSlider == GetDlgItem(hDlg, 1027))
            pSettings->m_iCameraSpeed = ShowSliderValue(hSlider, hDlg, 1028);
        else if (hSlider == GetDlgItem(hDlg, 1011))
            pSettings->m_iLightsNumber = ShowSliderValue(hSlider, hDlg, 1012);
        else if (hSlider == GetDlgItem(hDlg, 1016))
            pSettings->m_iAmbient = ShowSliderPercent(hSlider, hDlg, 1017);
        else if (hSlider == GetDlgItem(hDlg, 1006))
            pSettings->m_fEmissive = static_cast<float>(ShowSliderPercent(hSlider, hDlg, 1007) * 0.01);
        return TRUE;
    }

    case WM_COMMAND:
        // The low word is the control's id; the notification code in the high word is not looked
        // at.
        switch (LOWORD(wParam))
        {
        case 1008:
            pSettings->m_bDisplayPhysics = IsChecked(hDlg, 1008);
            return TRUE;
        case 1020:
            pSettings->m_bFPS = IsChecked(hDlg, 1020);
            return TRUE;
        case 1021:
            pSettings->m_bDemoMode = IsChecked(hDlg, 1021);
            return TRUE;
        case 1004: {
            // The number stays as it is until OK; only the slider shows 0 meanwhile.
            bool bChecked = IsChecked(hDlg, 1004);
            // The cast is required: zmvoRelaxed converts to int and int converts to zmvoRelaxed,
            // so without it the conditional expression would be ambiguous. With 16 stored,
            // unchecking shows 0 and checking again brings back 16.
            int iShown = bChecked ? static_cast<int>(pSettings->m_iAdditionalZibNumber) : 0;
            SetSliderPosition(hDlg, 1002, iShown);
            SetNumberText(hDlg, 1003, "%d", iShown);
            EnableWindow(GetDlgItem(hDlg, 1002), bChecked ? TRUE : FALSE);
            return TRUE;
        }
        // Like the box above, this changes the display and leaves the field alone until OK.
        case 1013: {
            bool bChecked = IsChecked(hDlg, 1013);
            int iShown = bChecked ? static_cast<int>(pSettings->m_iLightsNumber) : 0;
            SetSliderPosition(hDlg, 1011, iShown);
            SetNumberText(hDlg, 1012, "%d", iShown);
            EnableWindow(GetDlgItem(hDlg, 1011), bChecked ? TRUE : FALSE);
            return TRUE;
        }
        case 1018: {
            bool bChecked = IsChecked(hDlg, 1018);
            int iShown = bChecked ? static_cast<int>(pSettings->m_iAmbient) : 0;
            // The slider takes steps and the text takes percent: 35 gives position 7 and "35%".
            SetSliderPosition(hDlg, 1016, iShown / 5);
            SetNumberText(hDlg, 1017, "%d%%", iShown);
            EnableWindow(GetDlgItem(hDlg, 1016), bChecked ? TRUE : FALSE);
            return TRUE;
        }
        case 1029: {
            // Unchecked stops the day/night cycle at once; checking again leaves it off until the slider moves.
            bool bChecked = IsChecked(hDlg, 1029);
            // After an uncheck the field is -1, so checking again shows 0 and not the earlier
            // number.
            SetSliderPosition(hDlg, 1009, bChecked ? static_cast<int>(pSettings->m_iAlternate) : 0);
            EnableWindow(GetDlgItem(hDlg, 1009), bChecked ? TRUE : FALSE);
            if (!bChecked)
                pSettings->m_iAlternate = -1;
            return TRUE;
        }
        case IDOK:
            // Only a mark: the file is written by the settings object's destructor at exit, so the
            // changes to the fields below are saved as well.
            m_bSaveSettings = true;
            // The first three boxes have changed only what is shown, so their unchecked state
            // reaches the fields here: a kept 16 with its box unchecked is saved as 0.
            if (!IsChecked(hDlg, 1004))
                pSettings->m_iAdditionalZibNumber = 0;
            if (!IsChecked(hDlg, 1013))
                pSettings->m_iLightsNumber = 0;
            if (!IsChecked(hDlg, 1018))
                pSettings->m_iAmbient = 0;
            if (!IsChecked(hDlg, 1029))
                pSettings->m_iAlternate = -1;
            // Set before EndDialog, because closing the dialog leads to WM_DESTROY, which waits
            // for the preview thread.
            swEngine->m_bStop = true;
            EndDialog(hDlg, 1);
            return TRUE;
        case IDCANCEL:
            // m_bSaveSettings is left as it is, so cancelling does not by itself cause a write.
            swEngine->m_bStop = true;
            EndDialog(hDlg, 2);
            return TRUE;
        // The first press creates the pop-up and starts the engine thread; later presses only show
        // or hide the same window, and hiding does not stop the thread.
        case 3: {
            HWND hPreview = pSettings->m_hParentWindow;
            if (hPreview == NULL)
            {
                hPreview = CreatePreviewWindow(&hDlg);
                if (hPreview == NULL)
                    return FALSE;
                // Must be stored before the thread starts: the thread gets no argument, and a
                // parent window of 0 means full screen.
                pSettings->m_hParentWindow = hPreview;
                // Beside the dialog's top-right corner, outside it.
                RECT rcDialog;
                RECT rcClient;
                memset(&rcDialog, 0, sizeof(rcDialog));
                memset(&rcClient, 0, sizeof(rcClient));
                GetWindowRect(hDlg, &rcDialog);
                GetClientRect(hPreview, &rcClient);
                // The pop-up has no frame, so its client size is its window size. A 576 x 324
                // window becomes 576 x 336.
                MoveWindow(hPreview, rcDialog.right, rcDialog.top, rcClient.right - rcClient.left,
                           rcClient.bottom - rcClient.top + 12, TRUE);
                ShowWindow(hPreview, SW_SHOWNORMAL);
                // The handle is kept for the wait in WM_DESTROY. If the thread could not be
                // created it is NULL, and that wait is skipped.
                pSettings->m_hPreviewThread = CreateThread(NULL, 0, zmvoEngine::InitialThreadProc, NULL, 0, NULL);
                // The button's text names what the next press will do.
                SetDlgItemTextA(hDlg, 3, "&Hide");
            }
            else if (IsWindowVisible(hPreview))
            {
                ShowWindow(hPreview, SW_HIDE);
                SetDlgItemTextA(hDlg, 3, "Pre&view");
            }
            else
            {
                ShowWindow(hPreview, SW_SHOWNORMAL);
                SetDlgItemTextA(hDlg, 3, "&Hide");
            }
            return TRUE;
        }
        default:
            return FALSE;
        }

    case WM_DESTROY:
        // The pop-up and the render window inside it are gone by now, so the preview's pump is ending; its
        // shut-down must be over before WinMain returns and the program-wide objects go.
        if (pSettings->m_hPreviewThread != NULL)
        {
            // The main thread handles no messages during this wait, so the engine's shut-down must
            // not send one to a window of this thread and wait for the answer.
            WaitForSingleObject(pSettings->m_hPreviewThread, INFINITE);
            CloseHandle(pSettings->m_hPreviewThread);
            pSettings->m_hPreviewThread = NULL;
            // Windows refuses to unregister a class while a window of it still exists, so this has
            // to come after the pop-up is gone.
            UnregisterClassA(kPreviewClass, swEngine->m_hInstance);
        }
        return TRUE;

    default:
        return FALSE;
    }
}
