// Each thread's message queue and the pump: sent calls from other threads, posted messages, translated X input, the
// quit flag and WM_PAINT; SendMessageA over every kind of window.
#include "win32/kernel/last_error.h"
#include "win32/kernel/ui_executor.h"
#include "win32/user/backend.h"
#include "win32/user/window_table.h"

#include <chrono>
#include <thread>

namespace platform::win32::user
{
namespace
{

// Moves messages from per-thread queues to window procedures. PeekMessageA and GetMessageA share
// peek, which first serves sent calls and pumps X events, then looks at posted messages, input,
// the quit flag and invalid windows, in that order. PostMessageA may add to another thread's
// posted queue, so that queue is guarded by posted_mutex. SendMessageA skips the queues:
// send_message answers at once or has the window's own thread do it. DispatchMessageA hands a
// fetched message to the procedure, and DefWindowProcA supplies the default answers.
bool matches(const MSG& msg, HWND hwnd, UINT first, UINT last)
{
    if (hwnd && msg.hwnd != hwnd)
        return false;
    // Both bounds 0 means no filter; otherwise the range includes both ends.
    if (first == 0 && last == 0)
        return true;
    return msg.message >= first && msg.message <= last;
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, const ThreadState& thread)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = timeGetTime();
    // The pointer position last seen by the given thread; for a post, that is the receiving
    // thread.
    msg.pt = {static_cast<LONG>(thread.last_pointer_x), static_cast<LONG>(thread.last_pointer_y)};
    return msg;
}

// Takes the first matching message from queue; true when one was found.
bool take(std::deque<MSG>& queue, MSG* out, HWND hwnd, UINT first, UINT last, bool remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it)
        if (matches(*it, hwnd, first, last))
        {
            *out = *it;
            // Erasing invalidates the iterator, so the function returns straight after it.
            if (remove)
                queue.erase(it);
            return true;
        }
    return false;
}

bool peek(ThreadState& thread, MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    // Comes before posted_mutex is taken: a procedure run here may post to its own thread, and the
    // mutex cannot be locked twice.
    serve_sent_calls(thread);
    if (thread.display)
        x11::pump_events(thread);
    const bool remove = (flags & PM_REMOVE) != 0;
    {
        std::lock_guard<std::mutex> lock(thread.posted_mutex);
        if (take(thread.posted, msg, hwnd, first, last, remove))
            return true;
    }
    if (take(thread.input, msg, hwnd, first, last, remove))
        return true;
    // Checked after both queues, so waiting messages are delivered before the quit. The hwnd
    // filter is not applied, so a caller pumping a single window still sees it.
    if (thread.quit && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last)))
    {
        *msg = make_msg(nullptr, WM_QUIT, static_cast<WPARAM>(thread.quit_code), 0, thread);
        // A peek without PM_REMOVE leaves the flag set, and the quit is found again next time.
        if (remove)
            thread.quit = false;
        return true;
    }
    // Paint messages are made on demand from the invalid flag rather than queued, so they come
    // last and several invalidations yield one message.
    if (first == 0 || (WM_PAINT >= first && WM_PAINT <= last))
        for (const auto& w : windows_where([&](const WindowRecord& r) { return r.thread == &thread && r.invalid; }))
            if (!hwnd || w->hwnd == hwnd)
            {
                *msg = make_msg(w->hwnd, WM_PAINT, 0, 0, thread);
                return true; // stays until the window is validated, as on Windows
            }
    return false;
}

// The kind's own answer where it has one, otherwise the procedure; on the calling thread.
LRESULT deliver(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    // A false return from answer means the kind has no answer of its own, and the procedure gets
    // the message.
    if (record->ops && record->ops->answer && record->ops->answer(*record, message, wparam, lparam, &result))
        return result;
    return call_procedure(record, message, wparam, lparam);
}

} // namespace

LRESULT send_message(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Records without an owning thread have nowhere else to run, so the caller's thread answers.
    if (!record->thread || (record->ops && record->ops->answers_on_any_thread))
        return deliver(record, message, wparam, lparam);
    // The lambda holds its own shared_ptr, which keeps the record alive until the other thread has
    // run the call.
    return run_on_window_thread(*record->thread, [record, message, wparam, lparam]() -> LRESULT {
        // Tested on the window's thread when the call runs, since destruction may begin after the
        // message was sent; the answer is then 0.
        return record->destroying ? 0 : deliver(record, message, wparam, lparam);
    });
}

void queue_input(ThreadState& thread, const MSG& msg)
{
    // Replaces only the newest entry. Two moves in a row over one window leave the second, while
    // move, click, move keeps all three, so the click stays between its own positions.
    if (msg.message == WM_MOUSEMOVE && !thread.input.empty() && thread.input.back().message == WM_MOUSEMOVE &&
        thread.input.back().hwnd == msg.hwnd)
    {
        thread.input.back() = msg;
        return;
    }
    thread.input.push_back(msg);
}

} // namespace platform::win32::user

using namespace platform::win32;
using namespace platform::win32::user;

extern "C" BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    if (!msg)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    return peek(this_thread_state(), msg, hwnd, first, last, flags) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg)
        return fail(ERROR_INVALID_PARAMETER, -1);
    ThreadState& thread = this_thread_state();
    // Each round also serves sent calls, so a thread waiting here still answers SendMessageA from
    // others.
    while (!peek(thread, msg, hwnd, first, last, PM_REMOVE))
    {
        // Posts from other threads do not wake the X wait, so it is kept short.
        if (thread.display)
            x11::wait_for_events(thread, 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // FALSE for WM_QUIT is what ends the usual message loop.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI TranslateMessage(const MSG* msg)
{
    // Key presses reach the system as WM_KEYDOWN only; no character messages are needed.
    return msg && msg->message == WM_KEYDOWN ? TRUE : FALSE;
}

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    // A message posted without a window has no procedure to go to and is dropped.
    if (!msg || !msg->hwnd)
        return 0;
    auto record = find_window(msg->hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    // A procedure runs only on the thread that owns its window.
    if (record->thread != &this_thread_state())
        return fail(ERROR_ACCESS_DENIED, LRESULT(0));
    return call_procedure(record, msg->message, msg->wParam, msg->lParam);
}

extern "C" BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    ThreadState* thread = nullptr;
    // A null hwnd posts to the calling thread itself.
    if (!hwnd)
        thread = &this_thread_state();
    else if (auto record = find_window(hwnd))
        thread = record->thread;
    // A module's own windows (the shell's desktop windows) answer sent messages only: they have no queue.
    if (!thread)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    {
        std::lock_guard<std::mutex> lock(thread->posted_mutex);
        // Read under the same lock as the push, so the test and the insertion are one step for
        // other users of the queue.
        if (!thread->alive)
            return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        thread->posted.push_back(make_msg(hwnd, message, wparam, lparam, *thread));
    }
    // The main thread may be asleep in a dialog's loop or a wait: it looks at its queue when poked.
    if (thread->main && thread != &this_thread_state())
        poke_ui_thread();
    return TRUE;
}

extern "C" LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto record = find_window(hWnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    return send_message(record, Msg, wParam, lParam);
}

extern "C" void WINAPI PostQuitMessage(int code)
{
    ThreadState& thread = this_thread_state();
    // Only a flag, not a queued message: peek turns it into WM_QUIT once the queues hold nothing
    // that matches.
    thread.quit = true;
    thread.quit_code = code;
}

extern "C" LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message)
    {
    case WM_NCCREATE:
        // A zero answer here would tell Windows-style creation to give up on the window.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // Clears the flag even though nothing is drawn; otherwise peek would report WM_PAINT for
        // this window forever.
        if (auto record = find_window(hwnd))
            record->invalid = false;
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETTEXT:
        return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETTEXT:
        return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        if (auto record = find_window(hwnd))
            return static_cast<LRESULT>(record->text.size());
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF062 & 0xFFF0 is 0xF060, SC_CLOSE. The
        // close goes through the window's procedure, which can handle it instead of letting the
        // window be destroyed.
        if ((wparam & 0xFFF0) == SC_CLOSE)
            call_procedure(find_window(hwnd), WM_CLOSE, 0, 0);
        return 0;
    case WM_NCLBUTTONDOWN:
        // Lets a window be moved by whatever part it reports as its caption; child windows and
        // windows of other threads are left alone.
        if (wparam == HTCAPTION)
            if (auto record = find_window(hwnd);
                record && !(record->style & WS_CHILD) && record->thread == &this_thread_state())
            {
                // The halves are signed: 0xFFF6 must become -10, not 65526, for a point left of or
                // above the origin.
                const POINT start{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
                x11::drag_window(*record->thread, record->xid, start);
            }
        return 0;
    default:
        return 0;
    }
}
