// Windows, classes, messages and input against a real X server.
#include "win32/user/window_bridge.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace
{

struct Seen
{
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// There is no lock here. Threads that run alongside a test's checks use window procedures of their
// own, and a thread that does use the recording one is joined before its test goes on. A new test
// with a second thread has to keep to this.
std::vector<Seen> g_seen;
// An optional hook that runs before the default procedure. It answers -2 for a message it leaves
// alone; other values, 0 included, become the message's result. SetUp and TearDown both reset it,
// so it does not leak into another test.
LRESULT (*g_override)(HWND, UINT, WPARAM, LPARAM) = nullptr;

LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The message is recorded before the hook and the default procedure run. Messages they send in
    // turn are therefore listed after it, which is what the order checks rely on.
    g_seen.push_back({hwnd, message, wparam, lparam});
    if (g_override)
    {
        const LRESULT result = g_override(hwnd, message, wparam, lparam);
        if (result != -2)
            return result;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

int count_seen(HWND hwnd, UINT message)
{
    int n = 0;
    for (const Seen& s : g_seen)
        n += (s.hwnd == hwnd && s.message == message) ? 1 : 0;
    return n;
}

// The pointer leads into `g_seen`, so it holds only until the vector is cleared or grows. Read it
// before pumping again.
const Seen* first_seen(UINT message)
{
    for (const Seen& s : g_seen)
        if (s.message == message)
            return &s;
    return nullptr;
}

HINSTANCE instance()
{
    return reinterpret_cast<HINSTANCE>(0x400000);
}

// The name is kept as a pointer, not copied into the structure, so it must outlive the structure;
// the callers pass string literals. A caller wanting another procedure replaces `lpfnWndProc`
// before registering.
WNDCLASSEXA make_class(const char* name)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = recording_proc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return wc;
}

// Pumps the calling thread's queue, dispatching, until done() or the time is up.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    MSG msg{};
    while (std::chrono::steady_clock::now() < end)
    {
        // The queue is emptied completely before `done` is asked, so a condition such as "count is
        // 1" is judged after the whole batch and can be passed over when a batch brings two.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A last look, for a condition that came true during the final sleep. With a predicate that is
    // constantly false the function serves as a pump of fixed length, and its result is then
    // ignored.
    return done();
}

class WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A connection of the test's own, so the server answers it as it would another client. It
        // shows what has really reached the server, not what the window layer remembers.
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "these tests need an X server";
        remember_pointer();
        g_seen.clear();
        g_override = nullptr;
        wc_ = make_class("zmvoTestClass");
        ASSERT_NE(RegisterClassExA(&wc_), 0);
    }
    void TearDown() override
    {
        // The list still holds windows a test has destroyed and children that went with their
        // parent, hence the IsWindow check. This has to come before the class is unregistered,
        // which is refused while one of its windows lives.
        for (HWND w : created_)
            if (IsWindow(w))
                DestroyWindow(w);
        MSG msg;
        // Left-over messages are thrown away without dispatching. The tests share a thread, so a
        // forgotten post or quit flag would otherwise turn up in the next test's pump.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        UnregisterClassA("zmvoTestClass", instance());
        g_override = nullptr;
        // Without a window manager the keyboard follows the pointer: later tests on this display expect it back.
        XTestFakeMotionEvent(display_, -1, pointer_x_, pointer_y_, CurrentTime);
        // Closing also sends the motion request that is still in Xlib's output buffer. The server
        // then destroys the plain X windows this connection made, so make_x_window needs no list
        // of them.
        XCloseDisplay(display_);
    }
    void remember_pointer()
    {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int mask = 0;
        // The window asked about is the root itself, so the root position and the window-relative
        // one agree; only the former is kept.
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &pointer_x_, &pointer_y_, &x, &y, &mask);
    }
    int pointer_x_ = 0;
    int pointer_y_ = 0;
    HWND create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
    {
        HWND hwnd =
            CreateWindowExA(0, "zmvoTestClass", "test", style, x, y, w, h, parent, nullptr, instance(), nullptr);
        if (hwnd)
            created_.push_back(hwnd);
        return hwnd;
    }
    Window make_x_window(int x, int y, int w, int h)
    {
        Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, 0, 0);
        XMapWindow(display_, window);
        // The round trip makes sure the server has created and mapped the window before the layer,
        // on a different connection, is given its id.
        XSync(display_, False);
        return window;
    }
    Display* display_ = nullptr;
    WNDCLASSEXA wc_{};
    std::vector<HWND> created_;
};

TEST_F(WindowTest, ClassRegistrationErrors)
{
    struct Case
    {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    };
    // Each call must fail with exactly its own error. The calls work on the class that SetUp
    // registered, so the first two collide with it, the second because class names ignore case.
    const std::vector<Case> cases = {
        {"same name again", [&] { return BOOL(RegisterClassExA(&wc_)); }, ERROR_CLASS_ALREADY_EXISTS},
        {"same name in other case",
         [&] {
             WNDCLASSEXA wc = make_class("ZMVOTESTCLASS");
             return BOOL(RegisterClassExA(&wc));
         },
         ERROR_CLASS_ALREADY_EXISTS},
        {"wrong cbSize",
         [&] {
             WNDCLASSEXA wc = make_class("zmvoOther");
             // 48 is the size of WNDCLASSEXA with four-byte pointers, twelve fields of four bytes.
             // With eight-byte pointers it is 80, so here it is a wrong size.
             wc.cbSize = 48;
             return BOOL(RegisterClassExA(&wc));
         },
         ERROR_INVALID_PARAMETER},
        {"unregister unknown", [&] { return UnregisterClassA("zmvoNeverRegistered", instance()); },
         ERROR_CLASS_DOES_NOT_EXIST},
        {"create with unknown class",
         [&] {
             return BOOL(CreateWindowExA(0, "zmvoNeverRegistered", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         instance(), nullptr) != nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
    };
    for (const Case& c : cases)
    {
        // Cleared before every call, so an error left by the previous case cannot pass for this
        // one's. The first two cases expect the same code.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }

    // A live window holds its class: unregistering fails until the window is destroyed. The names
    // in other case show that removal ignores case just as registration does.
    HWND hwnd = create(WS_POPUP, 0, 0, 50, 50);
    ASSERT_NE(hwnd, nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("zmvotestclass", instance()));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA("ZmvoTestClass", instance()));
    EXPECT_NE(RegisterClassExA(&wc_), 0); // free again
}

TEST_F(WindowTest, CreationSendsTheCreateMessagesInOrderAndShowsVisibleWindows)
{
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 10, 20, 64, 48);
    ASSERT_NE(hwnd, nullptr);
    std::vector<UINT> order;
    for (const Seen& s : g_seen)
        order.push_back(s.message);
    // More messages may follow, so only the first four are checked; the assertion also guards the
    // indexing below.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], UINT(WM_NCCREATE));
    EXPECT_EQ(order[1], UINT(WM_CREATE));
    EXPECT_EQ(order[2], UINT(WM_SIZE));
    EXPECT_EQ(order[3], UINT(WM_MOVE));
    // Index 2 was just found to be WM_SIZE. Its lParam carries the client width 64 in the low word
    // and the height 48 in the high word.
    EXPECT_EQ(g_seen[2].lparam, MAKELPARAM(64, 48));
    EXPECT_EQ(platform::win32::x_window_of(hwnd), reinterpret_cast<uintptr_t>(hwnd)); // HWND = X window id

    XWindowAttributes attributes{};
    // No pump has run since the window was created, so creation itself must have sent its requests
    // to the server for this second connection to find the window mapped.
    ASSERT_TRUE(XGetWindowAttributes(display_, platform::win32::x_window_of(hwnd), &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 64);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    // Right and bottom lie one past the last pixel: 10 + 64 = 74 and 20 + 48 = 68.
    EXPECT_EQ(rect.right, 74);
    EXPECT_EQ(rect.bottom, 68);
    // Shown before: ShowWindow reports it was visible.
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
}

// True when the pointer, where it is now, shows no visible pixel.
bool pointer_is_invisible(Display* display)
{
    // XFixes returns the cursor the server shows at this moment, whichever client set it. Failing
    // to get an image counts as visible, so the test cannot take an error for a hidden pointer.
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return false;
    bool invisible = true;
    // Each element holds one ARGB pixel with its alpha in bits 24 to 31. One pixel with an alpha
    // above zero, 0xFF000000 for example, makes the pointer visible.
    for (int i = 0; i < image->width * image->height; ++i)
        invisible = invisible && ((image->pixels[i] >> 24) & 0xFF) == 0;
    XFree(image);
    return invisible;
}

TEST_F(WindowTest, FullScreenPopUpCoversTheScreen)
{
    XTestFakeMotionEvent(display_, -1, 320, 240, CurrentTime);
    XSync(display_, False);
    EXPECT_FALSE(pointer_is_invisible(display_)); // the root's own pointer
    // ShowCursor changes a counter and returns its new value; the pointer is hidden while that is
    // below zero. From 0 it goes to -1 here, and the matching call below brings it back to 0,
    // which later tests on this thread count on.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(platform::win32::make_window_cover_screen(hwnd));
    const int screen_w = DisplayWidth(display_, DefaultScreen(display_));
    const int screen_h = DisplayHeight(display_, DefaultScreen(display_));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, screen_w);
    EXPECT_EQ(rect.bottom, screen_h);
    // Seen by another client, the window is the topmost at every corner.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count));
    ASSERT_GT(count, 0u);
    // XQueryTree lists children from the bottom of the stack to the top, so the last entry is the
    // window above the others.
    EXPECT_EQ(children[count - 1], platform::win32::x_window_of(hwnd));
    XFree(children);
    EXPECT_TRUE(pointer_is_invisible(display_)); // hidden over the window
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_FALSE(pointer_is_invisible(display_));
}

TEST_F(WindowTest, ChildOfAForeignWindowGetsItsSizeAndDiesWithIt)
{
    const Window host = make_x_window(100, 50, 320, 200);
    // An HWND has the value of the X window id, so the id of a window the layer did not create can
    // be passed in as a handle.
    const HWND host_hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(host));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(host_hwnd, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right - rect.left, 320);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    // Only the rectangle and parenthood work on a foreign window.
    SetLastError(0);
    EXPECT_FALSE(IsWindow(host_hwnd));
    EXPECT_FALSE(ShowWindow(host_hwnd, SW_HIDE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));

    HWND child =
        create(WS_CHILD | WS_DISABLED | WS_VISIBLE, 0, 0, rect.right - rect.left, rect.bottom - rect.top, host_hwnd);
    ASSERT_NE(child, nullptr);
    RECT child_rect{};
    ASSERT_TRUE(GetWindowRect(child, &child_rect));
    EXPECT_EQ(child_rect.left, 100);
    // The child sits at the host's origin with the host's size, and its rectangle is in screen
    // coordinates: 100 + 320 = 420 and 50 + 200 = 250.
    EXPECT_EQ(child_rect.right, 420);
    EXPECT_EQ(child_rect.bottom, 250);
    EXPECT_TRUE(platform::win32::is_child_window(child));

    // The server destroys the child's X window along with the host. The layer did not ask for this
    // and learns of it only from an X event, so the child's handle stays usable until the pump
    // below runs.
    XDestroyWindow(display_, host);
    XSync(display_, False);
    // Until the pump has seen the destruction, calls still reach X with the dead window: X's errors are
    // absorbed, never fatal.
    ShowWindow(child, SW_HIDE);
    ShowWindow(child, SW_SHOWNORMAL);
    EXPECT_TRUE(MoveWindow(child, 1, 1, 10, 10, FALSE));
    ASSERT_TRUE(pump_until([&] { return count_seen(child, WM_DESTROY) == 1; }));
    EXPECT_EQ(count_seen(child, WM_NCDESTROY), 1);
    EXPECT_FALSE(IsWindow(child));
    // The dead parent can no longer be named.
    SetLastError(0);
    EXPECT_EQ(create(WS_CHILD, 0, 0, 10, 10, host_hwnd), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenParentFirst)
{
    HWND parent = create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_NE(parent, nullptr);
    HWND child = create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
    ASSERT_NE(child, nullptr);
    g_seen.clear();
    // The recording procedure passes WM_CLOSE on to the default one, which destroys the window.
    // The whole chain is thus started from the queue, not by a direct DestroyWindow call.
    ASSERT_TRUE(PostMessageA(parent, WM_CLOSE, 0, 0));
    ASSERT_TRUE(pump_until([&] { return !IsWindow(parent); }));
    EXPECT_FALSE(IsWindow(child));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : g_seen)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            order.push_back({s.hwnd, s.message});
    // WM_DESTROY reaches the parent first, while its child still exists. WM_NCDESTROY comes to the
    // parent last, after the child has received both of its messages.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, PostQuitMessageEndsAPeekPumpAfterThePendingPosts)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 2, 0));
    // The quit request is a flag, not a queued message: it is reported only once the queue has no
    // posts left. The post with 3 is made after it and still arrives before WM_QUIT.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 3, 3, 0));
    std::vector<UINT> got;
    MSG msg{};
    int frames = 0;
    // `frames` counts the peeks that found nothing, as a game loop would draw then. Its limit ends
    // the loop if WM_QUIT never comes.
    while (msg.message != WM_QUIT && frames < 1000)
    {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // Whether a paint request turns up here is not what this test is about, so it is
            // dispatched but kept out of the order.
            if (msg.message != WM_PAINT)
                got.push_back(msg.message);
            DispatchMessageA(&msg);
        }
        else
            ++frames;
    }
    const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_QUIT};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(msg.wParam, WPARAM(7));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT); // flag consumed
}

TEST_F(WindowTest, PaintIsValidatedByTheDefaultProcedure)
{
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(pump_until([&] { return count_seen(hwnd, WM_PAINT) >= 1; }));
    // WM_PAINT is produced for as long as a window has an invalid part. The hook is unset, so it
    // is the default procedure that validated the window.
    const int paints = count_seen(hwnd, WM_PAINT);
    MSG msg;
    int idle = 0;
    for (int i = 0; i < 50; ++i)
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ++idle;
        else
            DispatchMessageA(&msg);
    EXPECT_EQ(count_seen(hwnd, WM_PAINT), paints);
    // If the window had stayed invalid, every peek would return another WM_PAINT and `idle` would
    // stay near 0. Of the 50 peeks, at most 9 may find some other message.
    EXPECT_GT(idle, 40); // the pump goes idle, so frames can run
}

TEST_F(WindowTest, StaleAndMadeUpHandlesFail)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(DestroyWindow(hwnd));
    // 0x1FFFFFF0 is no X window of this server; 0x7E000001 is above every X id.
    const HWND made_up[] = {hwnd, reinterpret_cast<HWND>(0x1FFFFFF0), reinterpret_cast<HWND>(0x7E000001)};
    for (HWND h : made_up)
    {
        RECT rect;
        // The same list runs on a handle that was valid once and on two that never were. Each call
        // has to report the invalid handle through the last error, and none may crash or end the
        // process through an X error.
        const std::vector<std::pair<const char*, std::function<BOOL()>>> calls = {
            {"DestroyWindow", [&] { return DestroyWindow(h); }},
            {"ShowWindow", [&] { return ShowWindow(h, SW_SHOWNORMAL); }},
            {"UpdateWindow", [&] { return UpdateWindow(h); }},
            {"GetWindowRect", [&] { return GetWindowRect(h, &rect); }},
            {"GetClientRect", [&] { return GetClientRect(h, &rect); }},
            {"PostMessageA", [&] { return PostMessageA(h, WM_CLOSE, 0, 0); }},
            {"CreateWindowExA child", [&] { return BOOL(create(WS_CHILD, 0, 0, 5, 5, h) != nullptr); }},
        };
        for (const auto& [name, call] : calls)
        {
            SetLastError(0);
            EXPECT_FALSE(call()) << name;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE)) << name;
        }
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(platform::win32::x_window_of(h), 0u);
    }
}

TEST_F(WindowTest, ScreenDeviceCapabilities)
{
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // A 24-bit X screen stores pixels in 32 bits.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), DefaultDepth(display_, DefaultScreen(display_)) == 24 ? 32 : 16);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96); // Xvfb has no Xft.dpi resource
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), DisplayWidth(display_, DefaultScreen(display_)));
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // A value GetDC never returned is turned down with 0, the same answer a second release of a
    // real DC gets.
    EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(0x1234)), 0);
}

TEST_F(WindowTest, WindowDcsAreReleasedOnceAndTheirValuesNeverComeBack)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 50, 50);
    ASSERT_NE(hwnd, nullptr);
    SetLastError(0xDEADBEEF);
    HDC screen = GetDC(nullptr);
    HDC window = GetDC(hwnd);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu) << "success leaves the last error alone";
    EXPECT_NE(screen, window);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0) << "a released DC is released once";
    // The first screen DC has been released, yet its value is not handed out again. A stale copy
    // therefore cannot release or draw on somebody else's DC.
    HDC again = GetDC(nullptr);
    EXPECT_NE(again, screen);
    EXPECT_NE(again, window);
    // Below 2^31 the handle fits a signed 32-bit integer and stays positive, so it survives being
    // stored in one.
    EXPECT_LT(reinterpret_cast<uintptr_t>(again), uintptr_t(1) << 31);
    EXPECT_EQ(ReleaseDC(hwnd, window), 1);
    EXPECT_EQ(ReleaseDC(nullptr, again), 1);
    ASSERT_TRUE(DestroyWindow(hwnd));
}

TEST_F(WindowTest, AnXErrorOutsideATrapIsLoggedUnderTheProgramsNameAndTheProcessGoesOn)
{
    // The layer's handler serves every connection of the process, this test's own too.
    platform::win32::ensure_x_threads();
    testing::internal::CaptureStderr();
    XMapWindow(display_, 0x1FFFFFFE); // no window has this id: BadWindow
    // XMapWindow only queues its request. The round trip makes the server answer with the error,
    // and Xlib calls the handler inside this call, before the captured text is read.
    XSync(display_, False);
    const std::string written = testing::internal::GetCapturedStderr();
    // The program's name is the executable's: here, this test binary's.
    const std::string prefix = std::string(program_invocation_short_name) + ": X error ignored: ";
    EXPECT_EQ(written.compare(0, prefix.size(), prefix), 0) << written;
    EXPECT_NE(written.find("resource 0x1ffffffe"), std::string::npos) << written;
}

class InputTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor));
        // The window covers the whole screen and starts at 0,0. The pointer is therefore over it
        // wherever a test moves it, and client coordinates equal screen coordinates.
        hwnd_ = create(WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
        ASSERT_NE(hwnd_, nullptr);
        ASSERT_TRUE(platform::win32::make_window_cover_screen(hwnd_));
        XTestFakeMotionEvent(display_, -1, 5, 5, CurrentTime);
        XSync(display_, False);
        // Creating the window and moving the pointer cause messages of their own. They are pumped
        // for 200 ms and then dropped, so a test counts only what its own input caused.
        pump_until([] { return false; }, 200);
        g_seen.clear();
    }
    // XTest works with key codes, so the symbol is translated through the server's keyboard map.
    // The round trip has the server process the event before the next one is sent.
    void key(KeySym sym, bool press)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), press, CurrentTime);
        XSync(display_, False);
    }
    void button(unsigned int b, bool press)
    {
        XTestFakeButtonEvent(display_, b, press, CurrentTime);
        XSync(display_, False);
    }
    HWND hwnd_ = nullptr;
};

TEST_F(InputTest, KeyPressesBecomeKeyDownAlsoWithAlt)
{
    key(XK_a, true);
    key(XK_a, false);
    key(XK_Alt_L, true);
    key(XK_F4, true);
    key(XK_F4, false);
    key(XK_Alt_L, false);
    // Three releases are awaited, A, F4 and Alt. Alt's release is sent last, so by then the
    // presses have arrived too.
    ASSERT_TRUE(pump_until([&] { return count_seen(hwnd_, WM_KEYUP) >= 3; }));
    std::vector<WPARAM> downs;
    for (const Seen& s : g_seen)
        if (s.message == WM_KEYDOWN)
            downs.push_back(s.wparam);
    // Keys pressed with Alt held are expected as plain WM_KEYDOWN, where Windows itself would send
    // WM_SYSKEYDOWN. VK_MENU is Alt, and VK_F1 + 3 is F4.
    const std::vector<WPARAM> expected = {'A', VK_MENU, VK_F1 + 3};
    EXPECT_EQ(downs, expected);
}

TEST_F(InputTest, ButtonsBecomeTheirMessages)
{
    struct Case
    {
        unsigned int button;
        UINT down, up;
    };
    // X numbers the buttons from the left: 2 is the middle one and 3 the right one.
    const Case cases[] = {
        {1, WM_LBUTTONDOWN, WM_LBUTTONUP}, {2, WM_MBUTTONDOWN, WM_MBUTTONUP}, {3, WM_RBUTTONDOWN, WM_RBUTTONUP}};
    for (const Case& c : cases)
    {
        g_seen.clear();
        button(c.button, true);
        button(c.button, false);
        ASSERT_TRUE(pump_until([&] { return count_seen(hwnd_, c.up) == 1; })) << "button " << c.button;
        EXPECT_EQ(count_seen(hwnd_, c.down), 1) << "button " << c.button;
        // A press and its release together cause a single hit test, so the release must not ask
        // again.
        EXPECT_EQ(count_seen(hwnd_, WM_NCHITTEST), 1) << "button " << c.button;
        const Seen* up = first_seen(c.up);
        EXPECT_EQ(LOWORD(up->lparam), 5);
        EXPECT_EQ(HIWORD(up->lparam), 5);
    }
}

TEST_F(InputTest, PointerMotionBecomesMouseMoveAtTheNewPlace)
{
    XTestFakeMotionEvent(display_, -1, 200, 150, CurrentTime);
    XSync(display_, False);
    ASSERT_TRUE(pump_until([&] { return count_seen(hwnd_, WM_MOUSEMOVE) >= 1; }));
    // Several moves may have been recorded. The last one has to carry the final position.
    const Seen* last = nullptr;
    for (const Seen& s : g_seen)
        if (s.message == WM_MOUSEMOVE)
            last = &s;
    EXPECT_EQ(LOWORD(last->lparam), 200);
    EXPECT_EQ(HIWORD(last->lparam), 150);
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 150);
}

TEST(WindowThreadTest, WindowsOfAnEndedThreadAreGone)
{
    WNDCLASSEXA wc = make_class("zmvoThreadClass");
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND made = nullptr;
    // The thread ends without destroying its window or pumping, and is joined at once. What
    // follows sees only what the end of the thread itself cleaned up.
    std::thread([&] {
        made = CreateWindowExA(0, "zmvoThreadClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                               instance(), nullptr);
    }).join();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsWindow(made));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(made, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Unregistering succeeds only when no window of the class is left, so this also shows that the
    // ended thread's window no longer counts.
    EXPECT_TRUE(UnregisterClassA("zmvoThreadClass", instance()));
}

} // namespace

namespace
{

LRESULT caption_everywhere(HWND, UINT message, WPARAM, LPARAM)
{
    // Returning -2 leaves every message except the hit test to the default procedure.
    return message == WM_NCHITTEST ? HTCAPTION : -2;
}

TEST_F(InputTest, APressThroughADisabledChildDragsAPopUpThatAnswersCaption)
{
    HWND popup = create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    ASSERT_NE(popup, nullptr);
    HWND child = create(WS_CHILD | WS_DISABLED | WS_VISIBLE, 0, 0, 200, 150, popup);
    ASSERT_NE(child, nullptr);
    g_override = caption_everywhere;
    pump_until([] { return false; }, 100);
    g_seen.clear();
    XTestFakeMotionEvent(display_, -1, 150, 150, CurrentTime);
    button(1, true);
    XTestFakeMotionEvent(display_, -1, 170, 160, CurrentTime);
    XTestFakeMotionEvent(display_, -1, 180, 170, CurrentTime);
    button(1, false);
    // The drag goes from 150,150 to 180,170, which is 30 right and 20 down. The pop-up moves from
    // 100,100 by the same amount, to 130,120.
    ASSERT_TRUE(pump_until([&] {
        RECT rect{};
        return GetWindowRect(popup, &rect) && rect.left == 130;
    }));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(popup, &rect));
    EXPECT_EQ(rect.top, 120);
    EXPECT_EQ(count_seen(child, WM_NCHITTEST), 0); // the disabled child saw nothing
    EXPECT_GE(count_seen(popup, WM_NCHITTEST), 1);
    // A press on the caption belongs to the frame, so the client-area button message must not
    // appear.
    EXPECT_EQ(count_seen(popup, WM_LBUTTONDOWN), 0);
}

TEST_F(WindowTest, MoveWindowPlacesAndSizesAndReportsIt)
{
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_NE(hwnd, nullptr);
    g_seen.clear();
    ASSERT_TRUE(MoveWindow(hwnd, 60, 70, 80, 90, TRUE));
    // No pump has run since MoveWindow, so both messages must have been sent from inside the call.
    EXPECT_EQ(count_seen(hwnd, WM_SIZE), 1);
    EXPECT_EQ(count_seen(hwnd, WM_MOVE), 1);
    RECT rect{};
    ASSERT_TRUE(pump_until([&] { return GetWindowRect(hwnd, &rect) && rect.left == 60; }));
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right, 140);
    EXPECT_EQ(rect.bottom, 160);
    // The client rectangle starts at 0,0, so its right and bottom are the plain size, while the
    // window rectangle above gave 60 + 80 = 140 and 70 + 90 = 160.
    ASSERT_TRUE(GetClientRect(hwnd, &rect));
    EXPECT_EQ(rect.right, 80);
    EXPECT_EQ(rect.bottom, 90);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

// The preview's shape: a pop-up of one thread, the render window of another thread inside it.
TEST_F(WindowTest, AChildOnAnotherThreadGetsItsDestroyWhenTheParentGoes)
{
    HWND popup = create(WS_POPUP | WS_VISIBLE, 0, 0, 120, 90);
    ASSERT_NE(popup, nullptr);
    std::atomic<HWND> child{nullptr};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> quit{false};
    std::thread engine([&] {
        WNDCLASSEXA wc = make_class("zmvoEngineThreadClass");
        // The lambda captures nothing, which lets it convert to a plain window procedure. It keeps
        // this thread's messages out of the unlocked `g_seen`.
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_DESTROY)
            {
                PostQuitMessage(0);
                return 0;
            }
            return DefWindowProcA(hwnd, message, wparam, lparam);
        };
        RegisterClassExA(&wc);
        child = CreateWindowExA(0, "zmvoEngineThreadClass", "", WS_CHILD | WS_DISABLED | WS_VISIBLE, 0, 0, 120, 90,
                                popup, nullptr, instance(), nullptr);
        MSG msg{};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (msg.message != WM_QUIT && std::chrono::steady_clock::now() < end)
        {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Only the child's WM_DESTROY posts the quit message, so a WM_QUIT here proves that this
        // thread received it. If it never comes, the five-second limit still lets the join return.
        quit = msg.message == WM_QUIT;
        destroyed = !IsWindow(child);
    });
    while (!child)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(child.load(), nullptr);
    EXPECT_TRUE(IsWindow(child));
    ASSERT_TRUE(DestroyWindow(popup));
    engine.join();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(destroyed);
    UnregisterClassA("zmvoEngineThreadClass", instance());
}

} // namespace

namespace
{

// Written before the window handle is stored in its atomic, so a thread that has read the handle
// also sees this value.
std::thread::id g_window_thread;

LRESULT CALLBACK answering_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The answer tells where the procedure ran: 21 gives 42 on the owning thread and -1 on another
    // one.
    if (message == WM_USER + 1)
        return std::this_thread::get_id() == g_window_thread ? LRESULT(wparam * 2) : -1;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(WindowThreadTest, ASendToAnotherThreadsWindowRunsThereAndAnswersZeroOnceThatThreadEnded)
{
    WNDCLASSEXA wc = make_class("zmvoSendClass");
    wc.lpfnWndProc = answering_proc;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        g_window_thread = std::this_thread::get_id();
        window = CreateWindowExA(0, "zmvoSendClass", "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, instance(), nullptr);
        MSG msg{};
        while (!stop)
        {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!window)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 21, 0), 42); // answered on the window's own thread
    stop = true;
    owner.join();
    // The thread took its window with it; a send to it fails like one to any window that is gone.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 21, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(UnregisterClassA("zmvoSendClass", instance()));
}

// The settings dialog's shape at its end: the engine thread may have left its pump (its stop flag) and be shutting
// down when the pop-up goes. Destroying the pop-up waits for it either way and never deadlocks.
TEST_F(WindowTest, DestroyingAPopUpWaitsForItsChildOnAnotherThreadPumpingOrNot)
{
    for (const bool pumping : {true, false})
    {
        SCOPED_TRACE(pumping ? "the child's thread pumps" : "the child's thread has left its pump");
        HWND popup = create(WS_POPUP | WS_VISIBLE, 0, 0, 120, 90);
        ASSERT_NE(popup, nullptr);
        std::atomic<HWND> child{nullptr};
        std::atomic<bool> leave{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> child_destroyed{false};
        std::thread engine([&] {
            WNDCLASSEXA wc = make_class("zmvoLeavingClass");
            wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                if (message == WM_DESTROY)
                    PostQuitMessage(0);
                return DefWindowProcA(hwnd, message, wparam, lparam);
            };
            RegisterClassExA(&wc);
            child = CreateWindowExA(0, "zmvoLeavingClass", "", WS_CHILD | WS_DISABLED | WS_VISIBLE, 0, 0, 120, 90,
                                    popup, nullptr, instance(), nullptr);
            MSG msg{};
            while (msg.message != WM_QUIT && !leave)
            {
                if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Taken while the thread is still alive. It is true when the pump handled the
            // destruction, and false when the thread left its pump with the child still standing.
            child_destroyed = !IsWindow(child);
            // A shut-down that takes a while after the pump, as releasing a device does.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ended = true;
        });
        while (!child)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!pumping)
        {
            leave = true;
            // Gives the thread time to notice the flag and leave its pump. It is then within its
            // 200 ms of shutting down, so DestroyWindow meets a thread that no longer takes
            // messages.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        g_seen.clear();
        ASSERT_TRUE(DestroyWindow(popup));
        // The pop-up's own WM_DESTROY came after its child had gone: destroyed by its thread's pump, or with
        // that thread at its end.
        EXPECT_EQ(count_seen(popup, WM_DESTROY), 1);
        EXPECT_FALSE(IsWindow(child));
        if (pumping)
            EXPECT_TRUE(child_destroyed.load()) << "the child's thread saw its destruction in its pump";
        else
            EXPECT_TRUE(ended.load()) << "the pop-up went before the child's thread had ended";
        engine.join();
        // The next round registers the same name from a new thread, so the class has to be gone by
        // then. The join comes first because the child lives no longer than its thread.
        UnregisterClassA("zmvoLeavingClass", instance());
    }
}

} // namespace
