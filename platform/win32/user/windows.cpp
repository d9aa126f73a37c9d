// Window creation, destruction, showing and measuring; the bridge other modules use.
#include "common/handle_ranges.h"
#include "win32/kernel/last_error.h"
#include "win32/user/backend.h"
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <algorithm>

namespace platform::win32::user
{
namespace
{

HWND hwnd_from_xid(unsigned long xid)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(xid));
}

unsigned long xid_from_hwnd(HWND hwnd)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd));
}

// X window ids use at most 29 bits; a value outside that range can never be a foreign window.
bool could_be_x_window(HWND hwnd)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    return value >= common::kXWindowIds.first && value <= common::kXWindowIds.last;
}

bool is_foreign_window(HWND hwnd)
{
    return could_be_x_window(hwnd) && !find_window(hwnd) && x11::window_exists(xid_from_hwnd(hwnd));
}

LONG clamp_position(int value)
{
    return std::clamp(value, -32768, 32767);
}

LONG clamp_size(int value)
{
    return std::clamp(value, 1, 32767);
}

// Every window of the tree below record that belongs to the layer, children before their own children.
void collect_children(const std::shared_ptr<WindowRecord>& record, std::vector<std::shared_ptr<WindowRecord>>& out)
{
    for (const auto& child : windows_where([&](const WindowRecord& w) { return w.parent == record->hwnd; }))
    {
        out.push_back(child);
        collect_children(child, out);
    }
}

} // namespace

LRESULT call_procedure(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!record || !record->proc)
        return 0;
    return record->proc(record->hwnd, message, wparam, lparam);
}

void destroy_window_tree(const std::shared_ptr<WindowRecord>& record, bool x_gone)
{
    if (record->destroying)
        return;
    // Owned pop-ups go completely first.
    for (const auto& owned : windows_where([&](const WindowRecord& w) { return w.owner == record->hwnd; }))
        if (owned->thread == record->thread)
            destroy_window_tree(owned, x_gone);

    std::vector<std::shared_ptr<WindowRecord>> tree{record};
    collect_children(record, tree);
    // Children of other threads learn of it from X (their DestroyNotify) once the X window goes.
    tree.erase(std::remove_if(tree.begin() + 1, tree.end(),
                              [&](const std::shared_ptr<WindowRecord>& w) { return w->thread != record->thread; }),
               tree.end());

    for (const auto& w : tree)
        call_procedure(w, WM_DESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    {
        call_procedure(*it, WM_NCDESTROY, 0, 0);
        (*it)->destroying = true;
        for (auto& listener : (*it)->destroy_listeners)
            listener();
        (*it)->destroy_listeners.clear();
    }
    for (const auto& w : tree)
        remove_window(w->hwnd);
    if (!x_gone)
        x11::destroy_window(*record->thread, record->xid);
    // Queued messages for the dead windows are dropped; posted ones fail at dispatch harmlessly.
    ThreadState& thread = *record->thread;
    for (const auto& w : tree)
        thread.input.erase(
            std::remove_if(thread.input.begin(), thread.input.end(), [&](const MSG& m) { return m.hwnd == w->hwnd; }),
            thread.input.end());
}

} // namespace platform::win32::user

using namespace platform::win32;
using namespace platform::win32::user;

extern "C" HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                                       int width, int height, HWND parent, HMENU, HINSTANCE instance, LPVOID param)
{
    ClassRecord cls;
    if (!find_class(class_name, instance, &cls))
        return fail(ERROR_CANNOT_FIND_WND_CLASS, HWND(nullptr));

    const bool child = (style & WS_CHILD) != 0;
    std::shared_ptr<WindowRecord> parent_record;
    unsigned long parent_xid = 0;
    if (parent)
    {
        parent_record = find_window(parent);
        if (parent_record)
            parent_xid = parent_record->xid;
        else if (is_foreign_window(parent))
            parent_xid = xid_from_hwnd(parent);
        else
            return fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    }
    if (child && !parent)
        return fail(ERROR_INVALID_PARAMETER, HWND(nullptr)); // Windows' answer for a child without parent

    ThreadState& thread = this_thread_state();
    if (!x11::open_thread_connection(thread))
        return fail(ERROR_NOT_ENOUGH_MEMORY, HWND(nullptr));

    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 640;

    x11::WindowSpec spec;
    spec.parent = child ? parent_xid : 0;
    spec.rect = {clamp_position(x), clamp_position(y), 0, 0};
    spec.rect.right = spec.rect.left + clamp_size(width);
    spec.rect.bottom = spec.rect.top + clamp_size(height);
    spec.top_level = !child;
    spec.undecorated = !child && (style & WS_POPUP) != 0;
    spec.transient_for = (!child && parent) ? parent_xid : 0;
    spec.accepts_input = (style & WS_DISABLED) == 0;
    spec.cursor_hidden = thread.cursor_count < 0;
    spec.title = window_name ? window_name : "";

    const unsigned long xid = x11::create_window(thread, spec);
    if (!xid)
        return fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr)); // the parent vanished under us

    auto record = std::make_shared<WindowRecord>();
    record->hwnd = hwnd_from_xid(xid);
    record->xid = xid;
    record->class_name = cls.name;
    record->proc = cls.info.lpfnWndProc;
    record->style = style & ~WS_VISIBLE;
    record->ex_style = ex_style;
    record->parent = child ? parent : nullptr;
    record->owner = child ? nullptr : parent;
    record->thread = shared_this_thread_state();
    record->rect = spec.rect;
    add_window(record);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hwndParent = parent;
    cs.cx = spec.rect.right - spec.rect.left;
    cs.cy = spec.rect.bottom - spec.rect.top;
    cs.x = spec.rect.left;
    cs.y = spec.rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    const LPARAM cs_param = reinterpret_cast<LPARAM>(&cs);
    if (!call_procedure(record, WM_NCCREATE, 0, cs_param) || call_procedure(record, WM_CREATE, 0, cs_param) == -1)
    {
        destroy_window_tree(record, false);
        return fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
    call_procedure(record, WM_SIZE, 0, MAKELPARAM(cs.cx, cs.cy));
    call_procedure(record, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    if (!find_window(record->hwnd))
        return fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr)); // the procedure destroyed it
    if (style & WS_VISIBLE)
        ShowWindow(record->hwnd, SW_SHOWNORMAL);
    return record->hwnd;
}

extern "C" BOOL WINAPI DestroyWindow(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (record->thread.get() != &this_thread_state())
        return fail(ERROR_ACCESS_DENIED, FALSE); // only the owning thread destroys a window
    destroy_window_tree(record, false);
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND hwnd)
{
    return find_window(hwnd) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI ShowWindow(HWND hwnd, int cmd)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const bool was_visible = record->visible;
    const bool show = cmd != SW_HIDE;
    if (show != was_visible)
    {
        record->visible = show;
        if (show)
            record->style |= WS_VISIBLE;
        else
            record->style &= ~WS_VISIBLE;
        x11::map_window(*record->thread, record->xid, show);
    }
    return was_visible ? TRUE : FALSE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (record->thread.get() == &this_thread_state())
        x11::pump_events(*record->thread); // picks up the Expose of a window just shown
    if (record->invalid)
        call_procedure(record, WM_PAINT, 0, 0);
    return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto record = find_window(hwnd);
    unsigned long xid = 0;
    if (record)
        xid = record->xid;
    else if (could_be_x_window(hwnd))
        xid = xid_from_hwnd(hwnd);
    if (!xid || !x11::window_rect_on_screen(xid, rect))
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return TRUE;
}

extern "C" BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    RECT rect{clamp_position(x), clamp_position(y), 0, 0};
    rect.right = rect.left + clamp_size(width);
    rect.bottom = rect.top + clamp_size(height);
    const bool sized = rect.right - rect.left != record->rect.right - record->rect.left ||
                       rect.bottom - rect.top != record->rect.bottom - record->rect.top;
    const bool moved = rect.left != record->rect.left || rect.top != record->rect.top;
    record->rect = rect;
    x11::move_resize_window(*record->thread, record->xid, rect);
    if (sized)
        call_procedure(record, WM_SIZE, 0, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    if (moved)
        call_procedure(record, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    return TRUE;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    for (auto record = find_window(hwnd); record; record = record->parent ? find_window(record->parent) : nullptr)
        if (!record->visible)
            return FALSE;
    return find_window(hwnd) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    *rect = {0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return TRUE;
}

namespace platform::win32
{

unsigned long x_window_of(HWND hwnd)
{
    if (auto record = find_window(hwnd))
        return record->xid;
    return is_foreign_window(hwnd) ? xid_from_hwnd(hwnd) : 0;
}

bool window_client_size(HWND hwnd, int* width, int* height)
{
    RECT rect;
    if (auto record = find_window(hwnd))
        rect = record->rect;
    else if (!could_be_x_window(hwnd) || !x11::window_rect_on_screen(xid_from_hwnd(hwnd), &rect))
        return false;
    if (width)
        *width = rect.right - rect.left;
    if (height)
        *height = rect.bottom - rect.top;
    return true;
}

bool is_child_window(HWND hwnd)
{
    auto record = find_window(hwnd);
    return record && (record->style & WS_CHILD);
}

bool make_window_cover_screen(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record || (record->style & WS_CHILD))
        return false;
    int width = 0, height = 0;
    if (!x11::screen_size(&width, &height))
        return false;
    record->rect = {0, 0, width, height};
    return x11::cover_primary_monitor(*record->thread, record->xid);
}

bool add_destroy_listener(HWND hwnd, std::function<void()> listener)
{
    auto record = find_window(hwnd);
    if (!record)
        return false;
    record->destroy_listeners.push_back(std::move(listener));
    return true;
}

} // namespace platform::win32
