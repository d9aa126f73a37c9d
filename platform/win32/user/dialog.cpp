// Dialog boxes: the template among the program's resources, its controls laid out on the dialog-unit grid as
// windows of the one table, the messages both ways (WM_INITDIALOG, WM_COMMAND, WM_HSCROLL to the dialog procedure;
// the button, trackbar and text messages to the controls), EndDialog and the modal loop. The widgets are GTK's.
#include "common/strings.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/module_path.h"
#include "win32/kernel/ui_executor.h"
#include "win32/user/backend.h"
#include "win32/user/dialog_layout.h"
#include "win32/user/dialog_template.h"
#include "win32/user/window_table.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

namespace platform::win32::user
{
namespace
{

// The values of one control, kept here so that every message is answered alike whatever the toolkit holds.
struct ControlState
{
    ControlKind kind = ControlKind::Unknown;
    gtk::ControlWidget* widget = nullptr; // owned by the dialog's window
    // Check boxes only. BM_GETCHECK answers from here, so on_clicked has to refresh it after the
    // user toggles the widget.
    bool checked = false;
    int position = 0; // trackbars: within minimum..maximum
    int minimum = 0;
    int maximum = 100;
};

// Shared between the window record and DialogBoxParamA, which still reads the result after the
// record has been destroyed.
struct DialogState
{
    DLGPROC proc = nullptr;
    gtk::DialogWindow* window = nullptr; // destroyed with the dialog's record
    BaseUnits units;
    int scale = 1; // X pixels per toolkit pixel
    // Set by EndDialog and polled by the modal loop; setting it destroys nothing by itself.
    bool ended = false;
    INT_PTR result = 0;
};

std::shared_ptr<DialogState> dialog_state(const WindowRecord& record)
{
    // kind_data has no type of its own, so the kind must be tested before the cast. Windows of
    // other kinds give nullptr, which callers treat as "not a dialog".
    return record.kind == WindowKind::Dialog ? std::static_pointer_cast<DialogState>(record.kind_data) : nullptr;
}

std::shared_ptr<ControlState> control_state(const WindowRecord& record)
{
    return record.kind == WindowKind::Control ? std::static_pointer_cast<ControlState>(record.kind_data) : nullptr;
}

// --- the dialog's kind of window

void destroy_dialog_window(WindowRecord& window)
{
    if (auto state = dialog_state(window))
    {
        gtk::destroy_dialog(state->window);
        state->window = nullptr;
    }
}

void show_dialog_window(WindowRecord& window, bool show)
{
    if (auto state = dialog_state(window))
        gtk::show_dialog(state->window, show);
}

void move_dialog_window(WindowRecord& window, const RECT& rect)
{
    if (auto state = dialog_state(window))
        gtk::move_dialog(state->window, rect);
}

bool dialog_screen_rect(const WindowRecord& window, RECT* rect)
{
    // Asked of X, because the record's rect starts as the client size at origin 0,0 and says
    // nothing of the place on the screen.
    return x11::window_rect_on_screen(window.xid, rect);
}

void dialog_text_changed(WindowRecord& window)
{
    if (auto state = dialog_state(window))
        gtk::set_dialog_title(state->window, window.text.c_str());
}

WindowOps make_dialog_ops()
{
    WindowOps ops;
    ops.destroy = destroy_dialog_window;
    ops.show = show_dialog_window;
    ops.move = move_dialog_window;
    ops.screen_rect = dialog_screen_rect;
    ops.text_changed = dialog_text_changed;
    return ops;
}

const WindowOps kDialogOps = make_dialog_ops();

// The dialog's window procedure: the dialog procedure first; what it leaves goes to the default handling.
LRESULT CALLBACK dialog_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The local shared pointers keep the record and state alive while the dialog procedure runs,
    // even if it destroys the dialog.
    auto record = find_window(hwnd);
    std::shared_ptr<DialogState> state = record ? dialog_state(*record) : nullptr;
    if (!state)
        return 0;
    // A nonzero answer is returned as the message's result. WM_INITDIALOG is returned even when
    // FALSE, since DialogBoxParamA reads it to decide about the focus.
    const INT_PTR handled = state->proc ? state->proc(hwnd, message, wparam, lparam) : FALSE;
    if (handled || message == WM_INITDIALOG)
        return handled;
    switch (message)
    {
    case WM_CLOSE:
        // A close request is Cancel, as the dialog manager makes it.
        return send_message(record, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The dialog's own text is left to the default handling; other messages that the dialog
    // procedure declines end with 0.
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    default:
        return 0;
    }
}

// --- the controls' kind of window

void copy_text(const std::string& text, WPARAM size, LPARAM buffer, LRESULT* result)
{
    // size counts the terminator: "Hello" with size 4 stores "Hel" and a NUL and gives 3. A size
    // of 0 must be caught before size - 1, which would wrap round.
    char* out = reinterpret_cast<char*>(buffer);
    if (!out || size == 0)
    {
        *result = 0;
        return;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    *result = static_cast<LRESULT>(n);
}

// True means answered, with *result set; false leaves the message to the caller. Text messages are
// common to all kinds of control, the rest depend on the kind.
bool answer_control(WindowRecord& window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    auto state = control_state(window);
    if (!state)
        return false;
    *result = 0;
    switch (message)
    {
    case WM_SETTEXT:
        // The record's text is the one WM_GETTEXT reads back, so it is stored before the widget is
        // given the same string. A null pointer sets an empty text.
        window.text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        gtk::set_control_text(state->widget, window.text.c_str());
        *result = TRUE;
        return true;
    case WM_GETTEXT:
        copy_text(window.text, wparam, lparam, result);
        return true;
    case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(window.text.size());
        return true;
    default:
        break;
    }
    if (state->kind == ControlKind::CheckBox)
        switch (message)
        {
        case BM_GETCHECK:
            *result = state->checked ? BST_CHECKED : BST_UNCHECKED;
            return true;
        case BM_SETCHECK:
            // Only BST_CHECKED checks the box; any other value clears it.
            state->checked = wparam == BST_CHECKED;
            gtk::set_check(state->widget, state->checked);
            return true;
        default:
            return false;
        }
    // The getters return at once, while the setters only store their value and break to the common
    // correction below the switch.
    if (state->kind == ControlKind::Trackbar)
    {
        // Every change keeps the position within the range, and none of them notifies the dialog.
        switch (message)
        {
        case TBM_GETPOS:
            *result = state->position;
            return true;
        case TBM_GETRANGEMIN:
            *result = state->minimum;
            return true;
        case TBM_GETRANGEMAX:
            *result = state->maximum;
            return true;
        case TBM_SETPOS:
            state->position = static_cast<int>(lparam);
            break;
        case TBM_SETRANGE:
            // Both ends are packed as signed 16-bit halves, so the cast through SHORT is what
            // keeps negatives: 0xFFF6 becomes -10, not 65526.
            state->minimum = static_cast<SHORT>(LOWORD(lparam));
            state->maximum = static_cast<SHORT>(HIWORD(lparam));
            break;
        case TBM_SETRANGEMIN:
            state->minimum = static_cast<int>(lparam);
            break;
        case TBM_SETRANGEMAX:
            state->maximum = static_cast<int>(lparam);
            break;
        default:
            return false;
        }
        // The maximum is raised first because std::clamp needs an ordered range. With 0..100 at
        // position 50, TBM_SETRANGEMIN of 120 gives maximum 120 and then position 120.
        state->maximum = std::max(state->maximum, state->minimum);
        state->position = std::clamp(state->position, state->minimum, state->maximum);
        gtk::set_trackbar(state->widget, state->minimum, state->maximum, state->position);
        return true;
    }
    return false;
}

void show_control(WindowRecord& window, bool show)
{
    if (auto state = control_state(window))
        gtk::set_control_visible(state->widget, show);
}

// Controls' rectangles are X pixels in the dialog's client area, as the window functions speak; the toolkit lays
// them out in its own, GDK_SCALE times larger ones.
int scale_of_dialog(HWND dialog)
{
    auto record = find_window(dialog);
    auto state = record ? dialog_state(*record) : nullptr;
    // An unknown dialog counts as scale 1, which leaves coordinates as they are.
    return state ? state->scale : 1;
}

// From toolkit pixels to X pixels: at scale 2, {10, 20, 110, 40} becomes {20, 40, 220, 80}.
// move_control divides to go the other way.
RECT scaled(const RECT& rect, int scale)
{
    return {rect.left * scale, rect.top * scale, rect.right * scale, rect.bottom * scale};
}

void move_control(WindowRecord& window, const RECT& rect)
{
    if (auto state = control_state(window))
    {
        const int scale = scale_of_dialog(window.parent);
        // Integer division drops the remainder: at scale 2, an X coordinate of 101 lands on
        // toolkit pixel 50.
        gtk::move_control(state->widget,
                          {rect.left / scale, rect.top / scale, rect.right / scale, rect.bottom / scale});
    }
}

// A control's place on the screen: the dialog's client area plus its rectangle.
bool control_screen_rect(const WindowRecord& window, RECT* rect)
{
    // The client area is used because control rectangles don't count the window manager's frame. A
    // client area at 300,200 and a control at 20,40 give 320,240. False when the dialog is gone.
    auto dialog = find_window(window.parent);
    RECT client{};
    if (!dialog || !x11::window_client_on_screen(dialog->xid, &client))
        return false;
    rect->left = client.left + window.rect.left;
    rect->top = client.top + window.rect.top;
    rect->right = client.left + window.rect.right;
    rect->bottom = client.top + window.rect.bottom;
    return true;
}

void control_text_changed(WindowRecord& window)
{
    if (auto state = control_state(window))
        gtk::set_control_text(state->widget, window.text.c_str());
}

void control_enable_changed(WindowRecord& window)
{
    // The style bit is the source, so it must be changed before this is called.
    if (auto state = control_state(window))
        gtk::set_control_enabled(state->widget, (window.style & WS_DISABLED) == 0);
}

WindowOps make_control_ops()
{
    // No destroy operation is set: the widgets belong to the dialog's window and go when that is
    // destroyed.
    WindowOps ops;
    ops.answer = answer_control;
    ops.show = show_control;
    ops.move = move_control;
    ops.screen_rect = control_screen_rect;
    ops.text_changed = control_text_changed;
    ops.enable_changed = control_enable_changed;
    return ops;
}

const WindowOps kControlOps = make_control_ops();

// --- user actions, as the toolkit reports them

std::shared_ptr<WindowRecord> dialog_of(const std::shared_ptr<WindowRecord>& control)
{
    // A null control gives a null dialog, so callers may pass the result of a failed lookup
    // straight in.
    return control ? find_window(control->parent) : nullptr;
}

void on_clicked(HWND hwnd)
{
    auto control = find_window(hwnd);
    auto state = control ? control_state(*control) : nullptr;
    auto dialog = dialog_of(control);
    if (!state || !dialog)
        return;
    // Must come before the message is sent: a dialog procedure that asks BM_GETCHECK while
    // handling the click is answered from this value.
    if (state->kind == ControlKind::CheckBox)
        state->checked = gtk::get_check(state->widget); // an automatic check box has toggled already
    send_message(dialog, WM_COMMAND, MAKEWPARAM(control->id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

void on_scrolled(HWND hwnd, int position, int code)
{
    auto control = find_window(hwnd);
    auto state = control ? control_state(*control) : nullptr;
    auto dialog = dialog_of(control);
    if (!state || !dialog)
        return;
    // Stored before sending, so that TBM_GETPOS inside the WM_HSCROLL handler already gives the
    // new position.
    state->position = std::clamp(position, state->minimum, state->maximum);
    // Only the two thumb codes carry the position, in the high word and so cut to 16 bits. For
    // other codes that word is 0 and the procedure has to ask with TBM_GETPOS.
    const WORD thumb = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? WORD(state->position) : WORD(0);
    send_message(dialog, WM_HSCROLL, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(hwnd));
}

void on_command(HWND hwnd, int id)
{
    auto dialog = find_window(hwnd);
    if (!dialog)
        return;
    // Enter and Escape arrive as bare ids. If a control has that id its handle goes along, as with
    // a click; otherwise lParam is NULL.
    HWND control = nullptr;
    for (const auto& c : child_windows(hwnd))
        if (c->id == id)
            control = c->hwnd;
    send_message(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// --- the modal loop

struct ModalLoop
{
    // Holds a reference of its own, so the loop can test ended even after the dialog's record has
    // gone.
    std::shared_ptr<DialogState> state;
    bool quit = false;
    int quit_code = 0;
};

// The toolkit's hooks are plain functions without a context argument, so they find their loop
// through this pointer.
ModalLoop* g_loop = nullptr; // the innermost dialog's loop; main thread only

bool loop_has_work()
{
    // Has to cover both sources that loop_do_work serves; one left out could wait while the
    // toolkit blocks.
    return thread_has_messages(this_thread_state()) || ui_tasks_waiting();
}

// The thread's own windows (the preview pop-up), what other threads sent it, and the task queue.
void loop_do_work()
{
    MSG msg;
    // The end is tested before each PeekMessageA, which removes what it returns: once the dialog
    // has ended, the remaining messages stay queued for the next pump.
    while (!g_loop->state->ended && !g_loop->quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // WM_QUIT is noted rather than dispatched. It is already off the queue, so DialogBoxParamA
        // must post it again from quit_code.
        if (msg.message == WM_QUIT)
        {
            g_loop->quit = true;
            g_loop->quit_code = static_cast<int>(msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    serve_ui_tasks();
}

int loop_watch_fd()
{
    // Watched so that X input for the thread's own windows also wakes the toolkit's loop.
    return x11::connection_fd(this_thread_state());
}

bool loop_done()
{
    return g_loop->state->ended || g_loop->quit;
}

// --- building the dialog

bool find_template(HINSTANCE instance, LPCSTR name, DialogTemplate* out)
{
    HRSRC resource = FindResourceA(instance, name, RT_DIALOG);
    if (!resource)
        return false; // FindResourceA set the error
    HGLOBAL memory = LoadResource(instance, resource);
    const void* bytes = memory ? LockResource(memory) : nullptr;
    // A resource that exists but cannot be loaded or parsed gets an error of its own, distinct
    // from a missing one.
    if (!bytes || !parse_dialog_template(bytes, SizeofResource(instance, resource), out))
        return fail(ERROR_RESOURCE_DATA_NOT_FOUND, false);
    return true;
}

HWND first_tab_stop(HWND dialog)
{
    // Judged by the style bits, since the dialog is still hidden when this is asked. With no
    // candidate, WM_INITDIALOG gets a NULL handle and no focus is set.
    for (const auto& c : child_windows(dialog))
        if ((c->style & WS_TABSTOP) && !(c->style & WS_DISABLED) && (c->style & WS_VISIBLE))
            return c->hwnd;
    return nullptr;
}

// The order matters: the font is measured to get the dialog units, the units give the window's
// size, and the window must exist before its scale can be read and its controls added.
std::shared_ptr<WindowRecord> make_dialog(const DialogTemplate& t, DLGPROC proc, HWND owner)
{
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    // A template without DS_SETFONT, or with an empty face or no size, falls back to "MS Shell
    // Dlg" at 8 points.
    const std::string face = (t.style & DS_SETFONT) && !t.face.empty() ? t.face : "MS Shell Dlg";
    const int points = (t.style & DS_SETFONT) && t.point_size > 0 ? t.point_size : 8;
    int sample = 0, height = 0;
    if (!gtk::measure_font(face.c_str(), points, t.weight, t.italic, &sample, &height))
        return nullptr;
    state->units = base_units_from_sample(sample, height);

    // Measured from 0,0, so right and bottom are the client width and height.
    const RECT client = dialog_units_to_pixels(0, 0, t.cx, t.cy, state->units);
    gtk::DialogSpec spec;
    spec.title = t.title;
    spec.client_width = client.right;
    spec.client_height = client.bottom;
    const RECT place = dialog_units_to_pixels(t.x, t.y, 0, 0, state->units);
    spec.x = place.left;
    spec.y = place.top;
    spec.centred = (t.style & DS_CENTER) != 0;
    spec.face = face;
    spec.point_size = points;
    spec.weight = t.weight;
    spec.italic = t.italic;
    gtk::DialogEvents events;
    events.clicked = on_clicked;
    events.scrolled = on_scrolled;
    events.command = on_command;
    unsigned long xid = 0;
    state->window = gtk::create_dialog(spec, events, &xid);
    if (!state->window || !xid)
        return nullptr;
    state->scale = gtk::dialog_scale(state->window);

    auto record = std::make_shared<WindowRecord>();
    // A dialog's handle is its X window id. Its controls have no X window and take windowless
    // handles instead.
    record->hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(xid));
    record->kind = WindowKind::Dialog;
    record->ops = &kDialogOps;
    record->xid = xid;
    record->class_name = "#32770";
    record->text = t.title;
    record->proc = dialog_window_proc;
    // The window starts hidden whatever the template says; DialogBoxParamA shows it after
    // WM_INITDIALOG.
    record->style = t.style & ~WS_VISIBLE;
    record->ex_style = t.ex_style;
    record->owner = owner;
    record->thread = &this_thread_state();
    record->rect = scaled(client, state->scale);
    record->kind_data = state;
    gtk::set_dialog_handle(state->window, record->hwnd);
    // Added before the controls, which name it as their parent and look it up by handle for their
    // scale, their screen position and the messages they send.
    add_window(record);

    for (const DialogItem& item : t.items)
    {
        HWND hwnd = allocate_windowless_handle();
        if (!hwnd)
            break;
        auto control = std::make_shared<ControlState>();
        control->kind = control_kind(item);
        gtk::ControlSpec cs;
        cs.hwnd = hwnd;
        cs.kind = control->kind;
        cs.style = item.style;
        cs.rect = dialog_units_to_pixels(item.x, item.y, item.cx, item.cy, state->units);
        cs.text = item.text;
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // out and compared whole.
        cs.default_button = control->kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        control->widget = gtk::create_control(state->window, cs);

        auto c = std::make_shared<WindowRecord>();
        c->hwnd = hwnd;
        c->kind = WindowKind::Control;
        c->ops = &kControlOps;
        // Lower case, as registered class names are kept, so that names compare without case.
        c->class_name = common::lower_case(item.class_name);
        c->text = item.text;
        c->id = item.id;
        c->style = item.style | WS_CHILD;
        c->ex_style = item.ex_style;
        c->parent = record->hwnd;
        c->thread = record->thread;
        // The widget's specification is in toolkit pixels, the record in X pixels; mixing them
        // would misplace controls whenever the scale is not 1.
        c->rect = scaled(cs.rect, state->scale);
        c->visible = (item.style & WS_VISIBLE) != 0;
        c->kind_data = control;
        add_window(c);
    }
    return record;
}

} // namespace

bool control_allocation(HWND control, RECT* rect)
{
    auto record = find_window(control);
    auto state = record ? control_state(*record) : nullptr;
    // The widget may be touched only on the thread that made the dialog, so a call from another
    // thread fails instead.
    if (!state || !rect || record->thread != &this_thread_state())
        return false;
    gtk::control_allocation(state->widget, rect);
    return true;
}

} // namespace platform::win32::user

using namespace platform::win32;
using namespace platform::win32::user;

extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (lpTemplateName == nullptr || lpDialogFunc == nullptr)
        return fail(ERROR_INVALID_PARAMETER, INT_PTR{-1});
    if (!is_main_thread())
        return fail(ERROR_ACCESS_DENIED, INT_PTR{-1}); // the dialogs are GTK's, and GTK is the main thread's
    DialogTemplate t;
    if (!find_template(hInstance, lpTemplateName, &t))
        return INT_PTR{-1};
    // Checked after the template, so when both are bad the template's error is the one reported.
    if (hWndParent && !find_window(hWndParent))
        return fail(ERROR_INVALID_WINDOW_HANDLE, INT_PTR{-1});
    if (!gtk::open_session())
        return fail(ERROR_NOT_ENOUGH_MEMORY, INT_PTR{-1}); // no display to show it on
    std::shared_ptr<WindowRecord> dialog = make_dialog(t, lpDialogFunc, hWndParent);
    if (!dialog)
        return fail(ERROR_NOT_ENOUGH_MEMORY, INT_PTR{-1});
    auto state = dialog_state(*dialog);
    const HWND hwnd = dialog->hwnd;

    // All controls exist; the dialog is not shown yet. TRUE gives the focus to the first tab stop.
    const HWND first = first_tab_stop(hwnd);
    // The procedure may call EndDialog already here. The dialog is then never shown and no loop
    // runs, but it is still destroyed below and its result returned.
    const LRESULT focus_first = call_procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), dwInitParam);
    ModalLoop loop;
    loop.state = state;
    if (!state->ended)
    {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        if (focus_first && first)
            if (auto record = find_window(first))
                if (auto control = control_state(*record))
                    gtk::focus_control(control->widget);
        // A dialog procedure may open another dialog from inside this loop. The outer loop is put
        // back afterwards, so its hooks again test their own dialog.
        ModalLoop* outer = g_loop;
        g_loop = &loop;
        gtk::LoopHooks hooks;
        hooks.has_work = loop_has_work;
        hooks.do_work = loop_do_work;
        hooks.watch_fd = loop_watch_fd;
        gtk::run_loop(hooks, loop_done);
        g_loop = outer;
    }
    // The procedure may have destroyed the window itself, so the handle is looked up again first.
    if (find_window(hwnd))
        DestroyWindow(hwnd);
    // A loop that met WM_QUIT posts it again for whoever pumps next.
    if (loop.quit)
        PostQuitMessage(loop.quit_code);
    // The state outlives the window through the local reference. A loop left by WM_QUIT without
    // EndDialog gives 0.
    return state->ended ? state->result : 0;
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    auto record = find_window(hDlg);
    auto state = record ? dialog_state(*record) : nullptr;
    if (!state)
        return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Only marks the end: the window stays until the modal loop returns to DialogBoxParamA, which
    // destroys it. A second call before that replaces the result.
    state->ended = true;
    state->result = nResult;
    return TRUE;
}

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    if (!find_window(hDlg))
        return fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    // The first control with the id wins when several share it.
    for (const auto& c : child_windows(hDlg))
        if (c->id == nIDDlgItem)
            return c->hwnd;
    return fail(ERROR_CONTROL_ID_NOT_FOUND, HWND(nullptr));
}

extern "C" int WINAPI GetDlgCtrlID(HWND hWnd)
{
    auto record = find_window(hWnd);
    if (!record)
        return fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    return record->id;
}

extern "C" LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    // A missing control gives 0, which a message may also answer; GetDlgItem has then set the last
    // error.
    return control ? SendMessageA(control, Msg, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SetWindowTextA(control, lpString) : FALSE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND control = GetDlgItem(hDlg, nIDButton);
    // A missing control reads as 0, the same value as BST_UNCHECKED.
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND control = GetDlgItem(hDlg, nIDButton);
    if (!control)
        return FALSE;
    // Changes the box without a WM_COMMAND to the dialog. TRUE only says that the control exists,
    // not that it is a check box.
    SendMessageA(control, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    // Only the structure's size is checked. There is nothing to load, as make_dialog creates
    // trackbars straight from the template, so the requested classes are not read.
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
