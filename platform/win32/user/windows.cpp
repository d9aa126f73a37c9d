// Window creation, destruction, showing, measuring, texts and the window search over every kind of window; the
// bridge other modules use.
#include "common/handle_ranges.h"
#include "common/strings.h"
#include "win32/kernel/command_line.h"
#include "win32/kernel/last_error.h"
#include "win32/user/backend.h"
#include "win32/user/pseudo_windows.h"
#include "win32/user/window_bridge.h"
#include "win32/user/window_table.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace platform::win32::user
{
namespace
{

// The X id itself is the handle of a window made by CreateWindowExA, so no mapping table is
// needed. find_window_by_xid relies on this equality.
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
    // The table is asked before the server because the layer's own windows exist there too and
    // must not count as foreign. The range check comes first and spares both lookups for values
    // such as a control's handle.
    return could_be_x_window(hwnd) && !find_window(hwnd) && x11::window_exists(xid_from_hwnd(hwnd));
}

// A top-level window without an owner, made while a screen-saver host gives its window, is made inside that window
// instead: the host's window is the screen it runs on, and nothing of ours may cover the host's own windows (its
// unlock dialog above all). The window stays a pop-up for the program.
unsigned long host_window_for(bool child, HWND owner)
{
    // An owned pop-up gets 0 here even under a host, so it is created as an ordinary top-level
    // window and tied to its owner instead. make_window_cover_screen and
    // window_inside_foreign_window ask again with the same rule, so the three must agree.
    return child || owner ? 0 : screen_saver_host_window();
}

LONG clamp_position(int value)
{
    // Keeps a coordinate within a signed 16-bit value, which is what the X protocol carries and
    // what one half of a WM_MOVE lparam can hold. For example, 40000 becomes 32767.
    return std::clamp(value, -32768, 32767);
}

LONG clamp_size(int value)
{
    // The X protocol refuses a width or height of 0, so 0 and negative sizes become 1. The upper
    // bound keeps the value positive when a procedure reads its half of the WM_SIZE lparam as a
    // signed 16-bit number.
    return std::clamp(value, 1, 32767);
}

// Every window of the tree below record that belongs to the layer, children before their own children.
void collect_children(const std::shared_ptr<WindowRecord>& record, std::vector<std::shared_ptr<WindowRecord>>& out)
{
    // windows_where holds the table's mutex only while it gathers matches, so the recursion below
    // can lock it again. The test itself runs under that lock and must not call back into the
    // table. Siblings come in order of handle value, not of creation.
    for (const auto& child : windows_where([&](const WindowRecord& w) { return w.parent == record->hwnd; }))
    {
        out.push_back(child);
        collect_children(child, out);
    }
}

void destroy_x11(WindowRecord& window)
{
    // The window's own thread state goes along because the X connection belongs to the thread. The
    // same holds for showing, moving and titling below, so these operations need a record whose
    // thread is not null.
    x11::destroy_window(*window.thread, window.xid);
}

void show_x11(WindowRecord& window, bool show)
{
    x11::map_window(*window.thread, window.xid, show);
}

void move_x11(WindowRecord& window, const RECT& rect)
{
    x11::move_resize_window(*window.thread, window.xid, rect);
}

bool screen_rect_x11(const WindowRecord& window, RECT* rect)
{
    return x11::window_rect_on_screen(window.xid, rect);
}

void text_changed_x11(WindowRecord& window)
{
    x11::set_window_title(*window.thread, window.xid, window.text.c_str());
}

// The answer entry stays empty, so messages for these windows reach the class's procedure.
// enable_changed is empty as well: EnableWindow then changes the style bit and sends WM_ENABLE,
// with nothing done on the X side.
WindowOps make_x11_ops()
{
    WindowOps ops;
    ops.destroy = destroy_x11;
    ops.show = show_x11;
    ops.move = move_x11;
    ops.screen_rect = screen_rect_x11;
    ops.text_changed = text_changed_x11;
    return ops;
}

// Windows of other threads in the tree below (and owned by) record: each is destroyed by its own thread.
void destroy_on_their_threads(const std::shared_ptr<WindowRecord>& record)
{
    std::vector<std::shared_ptr<WindowRecord>> below;
    // The tree below is collected in full, but ownership is followed one step only. What an owned
    // window owns in turn is handled when its own thread runs destroy_window_tree on it.
    collect_children(record, below);
    for (const auto& owned : windows_where([&](const WindowRecord& w) { return w.owner == record->hwnd; }))
        below.push_back(owned);
    for (const auto& w : below)
    {
        // A pseudo window has no thread to run on and is passed over. Windows of the record's own
        // thread are left for destroy_window_tree, which takes them with the rest of its tree.
        if (!w->thread || w->thread == record->thread)
            continue;
        // Delivered at that thread's next look at its queue, so it is never mid-frame when its window goes; a
        // thread that ends first has destroyed its windows by then.
        run_on_window_thread(*w->thread, [w]() -> LRESULT {
            // The list is a snapshot with parents ahead of their children, so destroying an
            // earlier entry may already have taken this one. The captured shared_ptr keeps the
            // record alive until the lambda has run, even when it has left the table.
            if (find_window(w->hwnd))
                destroy_window_tree(w, false);
            return 0;
        });
    }
}

bool matches_search(const WindowRecord& w, const char* class_name, const char* title)
{
    // Records hold class names in lower case, so lowering the argument makes the comparison ignore
    // case: "EDIT" finds "edit". A null class or an atom in place of a string leaves the class out
    // of the test. Titles must match exactly, case included.
    if (class_name && !IS_INTRESOURCE(class_name) && w.class_name != common::lower_case(class_name))
        return false;
    return !title || w.text == title;
}

} // namespace

// Defined outside the unnamed namespace because the header declares it extern for the module's
// other files.
const WindowOps kX11WindowOps = make_x11_ops();

namespace
{

bool answer_pseudo(WindowRecord& window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    // kind_data holds the registering module's answer function.
    const PseudoWindowAnswer answer = *std::static_pointer_cast<PseudoWindowAnswer>(window.kind_data);
    *result = 0;
    // The returned bool is not needed: the result was set to 0 above, so a message the module does
    // not answer gives the sender 0.
    if (answer)
        answer(window.hwnd, message, wparam, lparam, result);
    return true; // never on to a procedure: a pseudo window has none
}

WindowOps make_pseudo_ops()
{
    WindowOps ops;
    ops.answer = answer_pseudo;
    // Pseudo windows have no thread whose pump could deliver a message, so the answer has to run
    // on the sender's thread.
    ops.answers_on_any_thread = true;
    return ops;
}

// Records keep only the address of this object, which is valid even when another file registers
// its windows before this initializer has run.
const WindowOps kPseudoWindowOps = make_pseudo_ops();

} // namespace

bool register_pseudo_windows(const PseudoWindow* windows, int count, PseudoWindowAnswer answer)
{
    // One copy of the function pointer serves the whole batch. kind_data forgets its type, so what
    // is stored here must stay exactly the type that answer_pseudo casts back to.
    auto shared_answer = std::make_shared<PseudoWindowAnswer>(answer);
    // The whole batch is checked before the first record is added, so a value already in the table
    // makes the call fail with nothing registered.
    for (int i = 0; i < count; ++i)
        if (find_window(windows[i].hwnd))
            return false;
    for (int i = 0; i < count; ++i)
    {
        // The thread, procedure and xid keep their empty defaults. DestroyWindow compares the null
        // thread with the caller's and refuses, which is what keeps these windows in place for the
        // whole run.
        auto record = std::make_shared<WindowRecord>();
        record->hwnd = windows[i].hwnd;
        record->kind = WindowKind::Pseudo;
        record->ops = &kPseudoWindowOps;
        record->class_name = common::lower_case(windows[i].class_name);
        record->text = windows[i].title ? windows[i].title : "";
        record->parent = windows[i].parent;
        record->style = WS_VISIBLE | (windows[i].parent ? WS_CHILD : WS_POPUP);
        record->visible = true;
        record->kind_data = shared_answer;
        // add_window numbers the records as they arrive, so the order of the array is the order in
        // which FindWindowExA visits siblings.
        add_window(record);
    }
    return true;
}

// Does not switch threads: the procedure runs wherever the caller is. Use send_message when the
// window may belong to another thread. The 0 for a missing procedure matters to CreateWindowExA,
// which reads 0 from WM_NCCREATE as a refusal.
LRESULT call_procedure(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!record || !record->proc)
        return 0;
    return record->proc(record->hwnd, message, wparam, lparam);
}

// Must run on the record's own thread, and that thread must not be null, since its input queue is
// cleaned at the end. A record whose destruction has got past WM_NCDESTROY is left alone, so a
// second call from then on does nothing.
void destroy_window_tree(const std::shared_ptr<WindowRecord>& record, bool x_gone)
{
    if (record->destroying)
        return;
    // Windows of other threads first, each on its thread, while this one waits; a host that destroyed the X windows
    // left them their own DestroyNotify.
    if (!x_gone)
        destroy_on_their_threads(record);
    // Owned pop-ups go completely first.
    for (const auto& owned : windows_where([&](const WindowRecord& w) { return w.owner == record->hwnd; }))
        if (owned->thread == record->thread)
            destroy_window_tree(owned, x_gone);
    if (record->destroying)
        return; // an owned window's procedure destroyed this one

    // The root goes in first and collect_children appends parents ahead of their children. Both
    // message loops below depend on this order.
    std::vector<std::shared_ptr<WindowRecord>> tree{record};
    collect_children(record, tree);
    // Records of other threads may still be listed, for instance when a host destroyed the X
    // windows and the step above was skipped. Their procedures must not be called from this
    // thread. The root at index 0 is kept out of the test.
    tree.erase(std::remove_if(tree.begin() + 1, tree.end(),
                              [&](const std::shared_ptr<WindowRecord>& w) { return w->thread != record->thread; }),
               tree.end());

    // Parents hear WM_DESTROY before their children. No record is marked as destroying yet, so a
    // procedure can still use its handle, for example to read the text or the client size.
    for (const auto& w : tree)
        call_procedure(w, WM_DESTROY, 0, 0);
    // Walking backwards gives WM_NCDESTROY to the children first. For a parent A with child B and
    // grandchild C the order is C, B, A.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    {
        call_procedure(*it, WM_NCDESTROY, 0, 0);
        (*it)->destroying = true;
        // The record is already marked, so find_window no longer returns it and
        // add_destroy_listener fails for it. The list therefore cannot grow through that call
        // while it is being walked. The layer has not yet destroyed the X window at this point.
        for (auto& listener : (*it)->destroy_listeners)
            listener();
        (*it)->destroy_listeners.clear();
    }
    for (const auto& w : tree)
        remove_window(w->hwnd);
    // Only the root's operation runs, because destroying an X window takes its subwindows with it.
    // When a host has already destroyed the window, there is nothing left to tear down.
    if (!x_gone && record->ops && record->ops->destroy)
        record->ops->destroy(*record);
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

    // The display first: without one no parent can be found either, and that is what the run must learn.
    ThreadState& thread = this_thread_state();
    if (!x11::open_thread_connection(thread))
        return fail(ERROR_NOT_ENOUGH_MEMORY, HWND(nullptr));

    // WS_CHILD decides what the parent argument means: the containing window for a child, the
    // owner for anything else. The record later keeps it in exactly one of the two fields, parent
    // or owner.
    const bool child = (style & WS_CHILD) != 0;
    std::shared_ptr<WindowRecord> parent_record;
    unsigned long parent_xid = 0;
    // The handle may name a window of the layer or a foreign X window, such as a preview host's.
    // Both are reduced to an X id, and a value that is neither fails here before any X window is
    // made.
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

    // The default marker in x discards y as well, and below the marker in width discards height. A
    // window asked for with both markers is placed at 0,0 with a size of 640 by 640.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 640;

    const unsigned long host = host_window_for(child, parent);
    x11::WindowSpec spec;
    // A child goes inside its parent. An ownerless window goes inside the host's window if there
    // is one. Otherwise this is 0 and the window counts as top-level; an owner is then passed on
    // through transient_for instead.
    spec.parent = child ? parent_xid : host;
    spec.rect = {clamp_position(x), clamp_position(y), 0, 0};
    // The edges are built from clamped values, so the rectangle is never empty. With x = -40000
    // and width = 0, left is -32768 and right is -32767.
    spec.rect.right = spec.rect.left + clamp_size(width);
    spec.rect.bottom = spec.rect.top + clamp_size(height);
    spec.top_level = !child && !host;
    spec.undecorated = !child && (style & WS_POPUP) != 0;
    spec.transient_for = (!child && parent) ? parent_xid : 0;
    spec.accepts_input = (style & WS_DISABLED) == 0;
    // A thread whose ShowCursor count is already below 0 keeps its pointer hidden over windows it
    // creates later.
    spec.cursor_hidden = thread.cursor_count < 0;
    spec.title = window_name ? window_name : "";

    const unsigned long xid = x11::create_window(thread, spec);
    if (!xid)
        return fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr)); // the parent vanished under us

    auto record = std::make_shared<WindowRecord>();
    record->hwnd = hwnd_from_xid(xid);
    record->kind = WindowKind::X11;
    record->ops = &kX11WindowOps;
    record->xid = xid;
    record->class_name = cls.name;
    record->text = spec.title;
    record->proc = cls.info.lpfnWndProc;
    // The window starts out hidden whatever was asked. ShowWindow acts only on a change of
    // visibility, so the flag has to be set by the call at the end and not here.
    record->style = style & ~WS_VISIBLE;
    record->ex_style = ex_style;
    record->parent = child ? parent : nullptr;
    record->owner = child ? nullptr : parent;
    record->thread = &thread;
    record->rect = spec.rect;
    // The record enters the table before the first message, so that the procedure can already use
    // its handle during WM_NCCREATE and WM_CREATE.
    add_window(record);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hwndParent = parent;
    // Position and size are the clamped ones the X window was created with, while the style is the
    // caller's own, with WS_VISIBLE still in it.
    cs.cx = spec.rect.right - spec.rect.left;
    cs.cy = spec.rect.bottom - spec.rect.top;
    cs.x = spec.rect.left;
    cs.y = spec.rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    const LPARAM cs_param = reinterpret_cast<LPARAM>(&cs);
    // A procedure refuses the window by returning 0 from WM_NCCREATE or -1 from WM_CREATE, and
    // after the first refusal WM_CREATE is not sent. If the procedure has already destroyed the
    // window, the destroy call below returns at once.
    if (!call_procedure(record, WM_NCCREATE, 0, cs_param) || call_procedure(record, WM_CREATE, 0, cs_param) == -1)
    {
        destroy_window_tree(record, false);
        return fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
    // Each half of the lparam holds 16 bits, which the clamping above guarantees is enough. A
    // negative position such as -5 is packed as 0xFFFB and must be read back as a signed value.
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
    if (record->thread != &this_thread_state())
        return fail(ERROR_ACCESS_DENIED, FALSE); // only the owning thread destroys a window; pseudo windows stay
    destroy_window_tree(record, false);
    return TRUE;
}

// False for a foreign X window, and also for a window of the layer once its destruction has passed
// WM_NCDESTROY.
extern "C" BOOL WINAPI IsWindow(HWND hwnd)
{
    return find_window(hwnd) ? TRUE : FALSE;
}

// Tells only hiding from showing: any command other than SW_HIDE shows the window without changing
// its size or state. The return value is the earlier visibility, so FALSE also comes back when a
// hidden window has just been shown.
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
        if (record->ops->show)
            record->ops->show(*record, show);
    }
    return was_visible ? TRUE : FALSE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Events are read from the owning thread's connection into its own queue, so another thread
    // must not pump them here.
    if (record->thread == &this_thread_state() && record->kind == WindowKind::X11)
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
    if (record)
    {
        // A kind without this operation, such as a pseudo window, has no place on the screen, and
        // the call fails.
        if (!record->ops->screen_rect || !record->ops->screen_rect(*record, rect))
            return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        return TRUE;
    }
    if (!could_be_x_window(hwnd) || !x11::window_rect_on_screen(xid_from_hwnd(hwnd), rect))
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
    // Both comparisons need the old rectangle and so come before it is overwritten. A 100 by 100
    // window moved from 0,0 to 10,0 at the same size gets WM_MOVE but no WM_SIZE.
    const bool sized = rect.right - rect.left != record->rect.right - record->rect.left ||
                       rect.bottom - rect.top != record->rect.bottom - record->rect.top;
    const bool moved = rect.left != record->rect.left || rect.top != record->rect.top;
    record->rect = rect;
    if (record->ops->move)
        record->ops->move(*record, rect);
    // The record already holds the new rectangle, so GetClientRect called from within the handler
    // gives the new size.
    if (sized)
        call_procedure(record, WM_SIZE, 0, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    if (moved)
        call_procedure(record, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    return TRUE;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    // One hidden ancestor is enough to make a window invisible. The climb ends at a top-level
    // window or at a foreign parent, whose own visibility is not asked. An unknown handle skips
    // the loop and gets FALSE from the last line.
    for (auto record = find_window(hwnd); record; record = record->parent ? find_window(record->parent) : nullptr)
        if (!record->visible)
            return FALSE;
    return find_window(hwnd) ? TRUE : FALSE;
}

// Takes the size from the record without asking the X server. A foreign window has no record and
// fails here, whereas window_client_size measures it.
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

extern "C" BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const bool was_disabled = (record->style & WS_DISABLED) != 0;
    // The negation turns any nonzero value into a plain bool. For an enabled window and enable = 5
    // both sides are false, so nothing changes and no WM_ENABLE is sent.
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    if (enable)
        record->style &= ~WS_DISABLED;
    else
        record->style |= WS_DISABLED;
    if (record->ops->enable_changed)
        record->ops->enable_changed(*record);
    // Sent after the style bit has changed, so a handler asking IsWindowEnabled sees the new
    // state. send_message carries it to the window's own thread when the caller is on another.
    send_message(record, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return (record->style & WS_DISABLED) ? FALSE : TRUE;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // For these kinds the text is handled by the kind's answer to WM_SETTEXT. X11 windows and
    // dialogs get the record's text set directly, and their procedure is not told.
    if (record->kind == WindowKind::Control || record->kind == WindowKind::Pseudo)
        return send_message(record, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    record->text = text ? text : "";
    if (record->ops->text_changed)
        record->ops->text_changed(*record);
    return TRUE;
}

extern "C" int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int size)
{
    auto record = find_window(hwnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (!text || size <= 0)
        return 0;
    // One byte of the buffer is kept for the terminator. With size 5, the text "Window" is cut to
    // "Wind" and 4 is returned; with size 1 the buffer gets an empty string.
    const size_t n = std::min(record->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, record->text.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

extern "C" HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    return FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName);
}

// The search walks a snapshot in creation order. Passing the last result as hWndChildAfter
// continues behind it, so repeated calls step through the matches. If that window is not a child
// of hWndParent, nothing is found. With a null parent, owned pop-ups are searched too, since their
// parent field is null.
extern "C" HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow)
{
    bool after_found = hWndChildAfter == nullptr;
    for (const auto& w : child_windows(hWndParent))
    {
        if (!after_found)
        {
            after_found = w->hwnd == hWndChildAfter;
            continue;
        }
        if (matches_search(*w, lpszClass, lpszWindow))
            return w->hwnd;
    }
    return nullptr;
}

// On Linux the initial thread's id equals the process id, so getpid() serves as the thread id for
// windows that have no thread.
extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    auto record = find_window(hWnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, DWORD(0));
    if (lpdwProcessId)
        *lpdwProcessId = DWORD(getpid());
    // A window without a thread of the layer's (the shell's) belongs to the program's initial thread.
    return record->thread ? record->thread->thread_id : DWORD(getpid());
}

namespace platform::win32
{

unsigned long x_window_of(HWND hwnd)
{
    // A dialog or control has a record and so gets 0 here, even though a dialog does have an X id.
    // The foreign check is reached only for handles without a record.
    if (auto record = find_window(hwnd))
        return record->kind == WindowKind::X11 ? record->xid : 0;
    return is_foreign_window(hwnd) ? xid_from_hwnd(hwnd) : 0;
}

bool window_client_size(HWND hwnd, int* width, int* height)
{
    RECT rect;
    // For a window of the layer the size comes from the table, without a request to the server.
    // Either output pointer may be null when only one dimension is wanted.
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
    if (!record || record->kind != WindowKind::X11 || (record->style & WS_CHILD))
        return false;
    // Under a host the ordinary path is skipped, because the window lives inside the host's window
    // and the monitor's size does not apply to it.
    if (const unsigned long host = host_window_for(false, record->owner))
        return x11::cover_host_window(*record->thread, record->xid, host, &record->rect);
    int width = 0, height = 0;
    if (!x11::screen_size(&width, &height))
        return false;
    // The record takes the full-screen size directly, and no WM_SIZE or WM_MOVE is sent from here.
    record->rect = {0, 0, width, height};
    return x11::cover_primary_monitor(*record->thread, record->xid);
}

bool window_inside_foreign_window(HWND hwnd)
{
    auto record = find_window(hwnd);
    if (!record)
        return is_foreign_window(hwnd);
    // Climbs through the layer's own parents. A parent handle without a record means the chain
    // leaves the layer. A chain that ends at a top-level window still counts as inside when that
    // window was created in a screen-saver host's window.
    while (record->parent)
    {
        auto parent = find_window(record->parent);
        if (!parent)
            return true; // a foreign parent
        record = parent;
    }
    return host_window_for(false, record->owner) != 0;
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
