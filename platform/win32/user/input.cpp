// Pointer position, the cursor's display counter and the stock arrow cursor.
#include "common/handle_ranges.h"
#include "win32/kernel/last_error.h"
#include "win32/user/backend.h"
#include "win32/user/window_table.h"

using namespace platform::win32;
using namespace platform::win32::user;

namespace
{
// The stock arrow: a constant the class record stores; the X windows keep the server's default pointer.
const uintptr_t kArrowCursor = platform::common::kArrowCursor.first;
} // namespace

extern "C" BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (!point)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!x11::pointer_position(point))
        return fail(ERROR_ACCESS_DENIED, FALSE);
    return TRUE;
}

extern "C" int WINAPI ShowCursor(BOOL show)
{
    ThreadState& thread = this_thread_state();
    const bool was_hidden = thread.cursor_count < 0;
    thread.cursor_count += show ? 1 : -1;
    const bool hidden = thread.cursor_count < 0;
    if (hidden != was_hidden && thread.display)
        for (const auto& w : windows_where([&](const WindowRecord& r) { return r.thread == &thread; }))
            x11::set_cursor_hidden(thread, w->xid, hidden);
    return thread.cursor_count;
}

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!instance && name == IDC_ARROW)
        return reinterpret_cast<HCURSOR>(kArrowCursor);
    return fail(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR(nullptr));
}
