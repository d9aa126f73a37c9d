// Dialog boxes against a real X server and real GTK: the program's dialog 115 run with test procedures, driven by a
// second thread through XTest and cross-thread sends while the main thread sits in the modal loop.
#include "win32/user/dialog_layout.h"
#include "win32/user/dialog_template.h"
#include <windows.h>

#include <gtest/gtest.h>

// Xlib's macros (None, Bool...) after gtest, which they would break.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

const int kDialogId = 115;
const char kTitle[] = "Zib'n Mavo Settings";
const UINT kPoke = WM_USER + 7;    // a test's own message: answers whether it ran on the main thread
const UINT kMeasure = WM_USER + 8; // compares every control's allocation with its template rectangle

HINSTANCE instance()
{
    return GetModuleHandleA(nullptr);
}

struct Seen
{
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int position; // TBM_GETPOS of the trackbar in lParam when the message came
};

std::vector<Seen> g_seen;
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_handler; // the test's own handling, before the recording one
std::thread::id g_main;

INT_PTR CALLBACK recording_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    int position = -1;
    if (message == WM_HSCROLL)
        position = int(SendMessageA(reinterpret_cast<HWND>(lparam), TBM_GETPOS, 0, 0));
    g_seen.push_back({message, wparam, lparam, position});
    if (g_handler)
        if (const INT_PTR handled = g_handler(dialog, message, wparam, lparam))
            return handled;
    switch (message)
    {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDABORT)
        {
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    case kPoke:
        return std::this_thread::get_id() == g_main ? 11 : 22;
    default:
        return FALSE;
    }
}

int count_seen(UINT message)
{
    int n = 0;
    for (const Seen& s : g_seen)
        n += s.message == message;
    return n;
}

// The dialog once it is shown, as another thread finds it; null when none appears within the bound.
HWND wait_for_dialog(int timeout_ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end)
    {
        HWND dialog = FindWindowA("#32770", kTitle);
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Input as the X server's keyboard gives it, from a connection of the calling thread's own.
class Keyboard
{
  public:
    Keyboard() : display_(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const
    {
        return display_ != nullptr;
    }
    // The top-level window of that title, once there is one; 0 when none comes within the bound.
    Window wait_for_top_level(const char* title, int timeout_ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            {
                for (unsigned int i = 0; i < count && !found; ++i)
                {
                    char* name = nullptr;
                    if (XFetchName(display_, children[i], &name) && name)
                    {
                        if (std::string(name) == title)
                            found = children[i];
                        XFree(name);
                    }
                }
                if (children)
                    XFree(children);
            }
            if (found)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    bool wait_for_focus(HWND window, int timeout_ms = 20000)
    {
        return wait_for_focus(static_cast<Window>(reinterpret_cast<uintptr_t>(window)), timeout_ms);
    }
    // Waits until the window (or a window inside it) has the keyboard focus: keys sent before that go elsewhere.
    bool wait_for_focus(Window wanted, int timeout_ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end)
        {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            for (Window w = focus; w != 0 && w != PointerRoot;)
            {
                if (w == wanted)
                    return true;
                Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(display_, w, &root, &parent, &children, &count))
                    break;
                if (children)
                    XFree(children);
                w = parent == root ? 0 : parent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void press(KeySym key, KeySym modifier = 0)
    {
        if (modifier)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
        if (modifier)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), False, CurrentTime);
        XSync(display_, False);
        // GTK takes its time between key events; a short pause keeps them apart as a typist would.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }

  private:
    Display* display_;
};

class DialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_seen.clear();
        g_handler = nullptr;
        g_main = std::this_thread::get_id();
        Display* probe = XOpenDisplay(nullptr);
        ASSERT_NE(probe, nullptr) << "these tests need an X server";
        XCloseDisplay(probe);
    }
    void TearDown() override
    {
        g_handler = nullptr;
        if (driver_.joinable())
            driver_.join();
    }
    // Runs the dialog on this (the main) thread while `drive` runs on another, once the dialog is shown.
    INT_PTR run(const std::function<void(HWND)>& drive)
    {
        driver_ = std::thread([drive] {
            HWND dialog = wait_for_dialog();
            if (!dialog)
                return;
            drive(dialog);
        });
        const INT_PTR result = DialogBoxParamA(instance(), MAKEINTRESOURCEA(kDialogId), nullptr, recording_dialog, 0);
        driver_.join();
        return result;
    }
    std::thread driver_;
};

TEST_F(DialogTest, InitDialogFindsEveryControlAndProgrammaticChangesNotifyNothing)
{
    std::vector<std::string> problems;
    g_handler = [&](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        const int ids[] = {1014, 1004, 1002, 1003, 1026, 1005, 1027, 1028, 1006, 1007, 1022, 1023, 1024, 1025, 1015,
                           1013, 1011, 1012, 1018, 1016, 1017, 1020, 1008, 1021, 1019, 1029, 1009, 1,    2,    3};
        for (int id : ids)
            if (!GetDlgItem(dialog, id))
                problems.push_back("no control " + std::to_string(id));
        // The first tab stop, the Zib box, comes as WM_INITDIALOG's wParam.
        if (reinterpret_cast<HWND>(wparam) != GetDlgItem(dialog, 1004))
            problems.push_back("wParam is not the first tab stop");
        SetLastError(0xDEADBEEF);
        if (GetDlgItem(dialog, 4242) || GetLastError() != ERROR_CONTROL_ID_NOT_FOUND)
            problems.push_back("an unknown id");
        if (GetDlgCtrlID(GetDlgItem(dialog, 1005)) != 1005)
            problems.push_back("GetDlgCtrlID");

        // A new trackbar is 0..100 at 0; the position is clamped into the range, then the range clamps it.
        HWND slider = GetDlgItem(dialog, 1002);
        if (SendMessageA(slider, TBM_GETRANGEMAX, 0, 0) != 100 || SendMessageA(slider, TBM_GETPOS, 0, 0) != 0)
            problems.push_back("a new trackbar");
        SendMessageA(slider, TBM_SETPOS, TRUE, 80);
        SendMessageA(slider, TBM_SETRANGEMAX, TRUE, 50);
        if (SendMessageA(slider, TBM_GETPOS, 0, 0) != 50)
            problems.push_back("80 on a 0..50 trackbar");
        SendMessageA(slider, TBM_SETPOS, TRUE, -4);
        if (SendMessageA(slider, TBM_GETPOS, 0, 0) != 0)
            problems.push_back("a negative position");
        SendDlgItemMessageA(dialog, 1008, BM_SETCHECK, BST_CHECKED, 0);
        if (IsDlgButtonChecked(dialog, 1008) != BST_CHECKED || IsDlgButtonChecked(dialog, 1020) != BST_UNCHECKED)
            problems.push_back("check state");
        SetDlgItemTextA(dialog, 1003, "42");
        char text[8] = "";
        if (GetWindowTextA(GetDlgItem(dialog, 1003), text, sizeof text) != 2 || std::string(text) != "42")
            problems.push_back("value box text");
        if (!EnableWindow(GetDlgItem(dialog, 1002), TRUE) || !IsWindowEnabled(GetDlgItem(dialog, 1002)))
            problems.push_back("EnableWindow's answer for a disabled control");
        // Ending before the dialog shows: it never appears, and the value comes back.
        EndDialog(dialog, 42);
        return TRUE;
    };
    const INT_PTR result = DialogBoxParamA(instance(), MAKEINTRESOURCEA(kDialogId), nullptr, recording_dialog, 0);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_EQ(count_seen(WM_HSCROLL), 0);
    EXPECT_EQ(count_seen(WM_COMMAND), 0);
    EXPECT_EQ(count_seen(WM_DESTROY), 1);
    EXPECT_EQ(FindWindowA("#32770", kTitle), nullptr) << "the dialog outlived DialogBoxParamA";
}

TEST_F(DialogTest, EnterIsOkAndEscapeIsCancel)
{
    struct Case
    {
        KeySym key;
        INT_PTR result;
    };
    const Case cases[] = {{XK_Return, IDOK}, {XK_Escape, IDCANCEL}, {XK_KP_Enter, IDOK}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        g_seen.clear();
        const INT_PTR result = run([&](HWND dialog) {
            Keyboard keyboard;
            if (keyboard.ok() && keyboard.wait_for_focus(dialog))
                keyboard.press(c.key);
            else
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDABORT, BN_CLICKED), 0);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(count_seen(WM_COMMAND), 1);
        for (const Seen& s : g_seen)
        {
            if (s.message == WM_COMMAND)
            {
                EXPECT_EQ(s.wparam, MAKEWPARAM(c.result, BN_CLICKED));
            }
        }
    }
}

TEST_F(DialogTest, TabReachesTheTrackbarAndEachPositionTheUserGivesItIsOneHScroll)
{
    HWND slider = nullptr;
    g_handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG)
        {
            slider = GetDlgItem(dialog, 1002);
            SendMessageA(slider, TBM_SETRANGEMAX, TRUE, 50);
            EnableWindow(slider, TRUE);
        }
        return FALSE;
    };
    const INT_PTR result = run([&](HWND dialog) {
        Keyboard keyboard;
        if (!keyboard.ok() || !keyboard.wait_for_focus(dialog))
        {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDABORT, BN_CLICKED), 0);
            return;
        }
        keyboard.press(XK_Tab); // from the Zib box to its slider
        keyboard.press(XK_Right);
        keyboard.press(XK_Right);
        keyboard.press(XK_Left);
        keyboard.press(XK_End);
        keyboard.press(XK_Tab, XK_Shift_L); // back to the box: Space now toggles it
        keyboard.press(XK_space);
        keyboard.press(XK_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    std::vector<int> positions, codes;
    for (const Seen& s : g_seen)
    {
        if (s.message == WM_HSCROLL)
        {
            EXPECT_EQ(reinterpret_cast<HWND>(s.lparam), slider);
            positions.push_back(s.position);
            codes.push_back(LOWORD(s.wparam));
        }
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 1, 50}));
    EXPECT_EQ(codes, (std::vector<int>{TB_LINEDOWN, TB_LINEDOWN, TB_LINEUP, TB_BOTTOM}));
    int toggles = 0;
    for (const Seen& s : g_seen)
        toggles += s.message == WM_COMMAND && LOWORD(s.wparam) == 1004;
    EXPECT_EQ(toggles, 1);
}

TEST_F(DialogTest, AMessageSentFromAnotherThreadRunsOnTheDialogsThread)
{
    std::atomic<LRESULT> answer{0};
    const INT_PTR result = run([&](HWND dialog) {
        answer = SendMessageA(dialog, kPoke, 0, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(answer.load(), 11);
    EXPECT_EQ(result, IDCANCEL);
}

// GTK is the main thread's, which sits in the dialog's loop: a message box another thread asks for shows there.
TEST_F(DialogTest, AMessageBoxFromAnotherThreadShowsWhileTheDialogRuns)
{
    std::atomic<int> answer{0};
    const INT_PTR result = run([&](HWND dialog) {
        std::thread answering([] {
            Keyboard keyboard;
            const Window box = keyboard.ok() ? keyboard.wait_for_top_level("Engine trouble") : 0;
            if (box && keyboard.wait_for_focus(box))
                keyboard.press(XK_Return);
        });
        answer = MessageBoxA(nullptr, "Something to say", "Engine trouble", MB_OK | MB_ICONEXCLAMATION);
        answering.join();
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, ControlsGetExactlyTheirTemplateRectangles)
{
    std::vector<std::string> misplaced;
    int measured = 0;
    const char* scale_variable = std::getenv("GDK_SCALE");
    const int scale = scale_variable ? std::max(1, std::atoi(scale_variable)) : 1;
    g_handler = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != kMeasure)
            return FALSE;
        for (HWND c = FindWindowExA(dialog, nullptr, nullptr, nullptr); c;
             c = FindWindowExA(dialog, c, nullptr, nullptr))
        {
            // Without a window manager the dialog's window is its client area. The window functions speak X
            // pixels, GDK_SCALE times the toolkit's.
            RECT wanted{}, got{}, client{};
            GetWindowRect(c, &wanted);
            GetWindowRect(dialog, &client);
            wanted = {(wanted.left - client.left) / scale, (wanted.top - client.top) / scale,
                      (wanted.right - client.left) / scale, (wanted.bottom - client.top) / scale};
            if (!platform::win32::user::control_allocation(c, &got))
                continue;
            ++measured;
            // A label whose text does not fit grows past its rectangle, into its neighbours'.
            if (got.left != wanted.left || got.top != wanted.top || got.right != wanted.right ||
                got.bottom != wanted.bottom)
            {
                char text[64] = "";
                GetWindowTextA(c, text, sizeof text);
                misplaced.push_back(
                    std::to_string(GetDlgCtrlID(c)) + " \"" + text + "\": " + std::to_string(got.right - got.left) +
                    "x" + std::to_string(got.bottom - got.top) + " for " + std::to_string(wanted.right - wanted.left) +
                    "x" + std::to_string(wanted.bottom - wanted.top));
            }
        }
        return TRUE;
    };
    run([&](HWND dialog) {
        // The toolkit lays the dialog out once it is shown; a round trip through the loop lets it.
        SendMessageA(dialog, WM_NULL, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SendMessageA(dialog, kMeasure, 0, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(measured, 49);
    EXPECT_TRUE(misplaced.empty()) << ::testing::PrintToString(misplaced);
}

} // namespace
