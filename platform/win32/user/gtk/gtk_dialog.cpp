// A dialog's GTK widgets: a fixed grid in a top-level window with one widget per control on its template
// rectangle, user actions reported to the front, and the loop that serves the layer's own work beside GTK's.
#include "common/strings.h"
#include "win32/user/backend.h"
#include "win32/user/dialog_template.h"

#include <algorithm>
#include <cmath>

#include <commctrl.h>

#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform::win32::user::gtk
{

// Builds a dialog's GTK widgets and turns what the user does with them into callbacks carrying
// HWNDs. create_dialog makes the window realized but hidden, so its X id exists before it is
// shown; set_dialog_handle and create_control then fill it in, and show_dialog maps it. A
// ControlWidget points back to its DialogWindow, whose events carry clicks, trackbar moves, OK and
// Cancel to the front. Setters block the value signal, so programmatic changes are not reported as
// user actions. run_loop drives GTK's default context with an extra source for the layer's work.
// destroy_dialog frees the control records too, so no ControlWidget pointer may be used after it.
struct ControlWidget
{
    DialogWindow* dialog = nullptr;
    HWND hwnd = nullptr;
    ControlKind kind = ControlKind::Unknown;
    DWORD style = 0;
    // Same widget as inner except for a multi-line edit, where outer is the scrolled window and
    // inner the text view. Visibility, sensitivity and size go to outer; value and focus go to
    // inner.
    GtkWidget* outer = nullptr; // the widget on the grid
    GtkWidget* inner = nullptr; // the one that holds the value and takes the focus
    // Stays 0 for kinds without a value signal, which turns block and unblock into no-ops.
    gulong handler = 0;         // the value signal, blocked around programmatic changes
    int position = 0;           // a trackbar's integer position, last reported or set
    // Written by on_change_value just before GTK changes the value, then read by on_value_changed.
    int scroll_code = TB_THUMBTRACK;
};

// The signal handlers hold raw pointers to this record, so it must outlive the GTK window.
struct DialogWindow
{
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    // Our own reference, kept because the provider is attached to the whole screen and must be
    // taken off again in destroy_dialog.
    GtkCssProvider* css = nullptr;
    // Null until set_dialog_handle; the command callbacks pass it on.
    HWND hwnd = nullptr;
    DialogEvents events;
    std::vector<ControlWidget*> controls; // creation order: the Tab order of the tab stops
};

namespace
{

// The template font everywhere, and no theme minimum sizes or paddings that would not fit the template's
// rectangles (14-unit edits, 15-unit trackbars, 10-unit check boxes).
std::string dialog_css(const DialogSpec& spec)
{
    // The face goes into a quoted CSS string, so characters that could end the string or the rule
    // are dropped: A"};B becomes AB.
    std::string face;
    for (char c : spec.face)
        if (c != '"' && c != '\\' && c != ';' && c != '}')
            face += c;
    if (face.empty())
        face = "Sans";
    // A size or weight of 0 or less means none was given: 8pt and 400 are used, the same fallbacks
    // as in measure_font, so measured and drawn text agree.
    const std::string font = "font-family: \"" + face +
                             "\", sans-serif; font-size: " + std::to_string(spec.point_size > 0 ? spec.point_size : 8) +
                             "pt; font-weight: " + std::to_string(spec.weight > 0 ? spec.weight : 400) +
                             "; font-style: " + (spec.italic ? "italic" : "normal") + ";";
    // The provider applies to the whole screen, so each selector starts at the class that
    // create_dialog puts on the window; without it other GTK windows would be restyled too. The
    // slider's negative margin lets its 12px knob overlap the trough instead of making the scale
    // taller.
    return ".win32-dialog, .win32-dialog * { " + font +
           " }\n"
           ".win32-dialog button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
           ".win32-dialog entry { min-height: 0; min-width: 0; padding: 0 2px; }\n"
           ".win32-dialog scale { min-height: 0; min-width: 0; padding: 0 4px; margin: 0; }\n"
           ".win32-dialog scale slider { min-height: 12px; min-width: 12px; margin: -5px; }\n"
           ".win32-dialog checkbutton { min-height: 0; padding: 0; }\n"
           ".win32-dialog check { min-height: 12px; min-width: 12px; margin: 0 4px 0 0; }\n"
           ".win32-dialog frame > label { padding: 0 2px; }\n"
           ".win32-dialog textview, .win32-dialog textview text { padding: 1px 2px; }\n";
}

// A GTK text buffer needs only the line feed, so "a\r\nb" becomes "a\nb".
std::string multi_line_text(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '\r')
            out += *p;
    return out;
}

// GLib counts blocks, so each call needs exactly one matching unblock; a missed one would silence
// the control for good.
void block(ControlWidget* c)
{
    if (c->handler)
        g_signal_handler_block(c->inner, c->handler);
}

void unblock(ControlWidget* c)
{
    if (c->handler)
        g_signal_handler_unblock(c->inner, c->handler);
}

bool takes_focus(const ControlWidget* c)
{
    // GTK's sensitivity check includes the parents, so disabling outer also rules out a text view
    // inside it. Visibility has to be asked of outer, since inner stays shown when the control is
    // hidden.
    return (c->style & WS_TABSTOP) && gtk_widget_get_visible(c->outer) && gtk_widget_is_sensitive(c->inner) &&
           gtk_widget_get_can_focus(c->inner);
}

// Windows' Tab order: the tab stops in template order, whatever their place on the grid.
void move_focus(DialogWindow* d, bool forward)
{
    const int n = static_cast<int>(d->controls.size());
    if (n == 0)
        return;
    // Stays -1 when the focus is on none of the controls.
    int current = -1;
    for (int i = 0; i < n; ++i)
        if (gtk_widget_has_focus(d->controls[i]->inner))
            current = i;
    // Up to n steps, so the last candidate is the current control itself; if nothing takes the
    // focus, it stays where it is.
    for (int step = 1; step <= n; ++step)
    {
        // Adding 2 * n keeps the left side of % positive, since a step back goes at most n below
        // 0. With n = 4, forward from 3 gives (3 + 1 + 8) % 4 = 0 and back from 0 gives (0 - 1 +
        // 8) % 4 = 3. Without a current control, forward starts at -1 and reaches 0 first, while
        // back starts at 0 and reaches n - 1 first.
        const int i = ((current < 0 ? (forward ? -1 : 0) : current) + (forward ? step : -step) + 2 * n) % n;
        if (takes_focus(d->controls[i]))
        {
            gtk_window_set_focus_visible(GTK_WINDOW(d->window), TRUE);
            gtk_widget_grab_focus(d->controls[i]->inner);
            return;
        }
    }
}

// Runs before the window passes the key to the focused widget, so returning TRUE keeps it from
// that widget: Tab in a multi-line edit moves the focus and Enter there means OK, neither being
// typed into the text.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* d = static_cast<DialogWindow*>(data);
    // Only Ctrl and Alt count, so Num Lock or Caps Lock does not stop Tab from working.
    const guint modifiers = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK);
    switch (event->keyval)
    {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        if (modifiers)
            return FALSE;
        // X usually reports Shift+Tab as ISO_Left_Tab; a plain Tab with the Shift bit set is taken
        // as backward as well.
        move_focus(d, event->keyval != GDK_KEY_ISO_Left_Tab && !(event->state & GDK_SHIFT_MASK));
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        // A focused push button takes Enter itself; everywhere else Enter is OK.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window));
        // A check box is a GtkToggleButton and therefore also a GtkButton; the second test keeps
        // Enter on it meaning OK rather than toggling it.
        if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus))
            return FALSE;
        if (d->events.command)
            d->events.command(d->hwnd, IDOK);
        return TRUE;
    }
    case GDK_KEY_Escape:
        if (d->events.command)
            d->events.command(d->hwnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* d = static_cast<DialogWindow*>(data);
    if (d->events.command)
        d->events.command(d->hwnd, IDCANCEL);
    return TRUE; // the dialog ends through its procedure, never by GTK alone
}

// Without a window manager nobody gives a new window the keyboard: it takes it when it appears.
gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer)
{
    gtk_window_present_with_time(GTK_WINDOW(widget), GDK_CURRENT_TIME);
    return FALSE;
}

// Serves both "clicked" of push buttons and "toggled" of check boxes. The new check state is not
// passed along; get_check reads it.
void on_clicked(GtkWidget*, gpointer data)
{
    auto* c = static_cast<ControlWidget*>(data);
    if (c->dialog->events.clicked)
        c->dialog->events.clicked(c->hwnd);
}

int trackbar_code(GtkScrollType scroll)
{
    switch (scroll)
    {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_LEFT:
    case GTK_SCROLL_STEP_UP:
        return TB_LINEUP;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_RIGHT:
    case GTK_SCROLL_STEP_DOWN:
        return TB_LINEDOWN;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_LEFT:
    case GTK_SCROLL_PAGE_UP:
        return TB_PAGEUP;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_RIGHT:
    case GTK_SCROLL_PAGE_DOWN:
        return TB_PAGEDOWN;
    case GTK_SCROLL_START:
        return TB_TOP;
    case GTK_SCROLL_END:
        return TB_BOTTOM;
    // Dragging and direct jumps land here.
    default:
        return TB_THUMBTRACK;
    }
}

// User changes only (programmatic ones go through gtk_range_set_value): remembers what kind of change it is.
gboolean on_change_value(GtkRange*, GtkScrollType scroll, gdouble, gpointer data)
{
    static_cast<ControlWidget*>(data)->scroll_code = trackbar_code(scroll);
    // FALSE lets GTK's own handler go on to set the value, which then emits "value-changed" with
    // scroll_code already in place.
    return FALSE;
}

// One report per integer position the user moves the trackbar to.
void on_value_changed(GtkRange* range, gpointer data)
{
    auto* c = static_cast<ControlWidget*>(data);
    // The range holds a double; 41.6 counts as position 42.
    const int position = static_cast<int>(std::lround(gtk_range_get_value(range)));
    // Moves that round to the position already reported or set are dropped.
    if (position == c->position)
        return;
    // Stored before the callback, so a set_trackbar made from inside it is not overwritten
    // afterwards.
    c->position = position;
    if (c->dialog->events.scrolled)
        c->dialog->events.scrolled(c->hwnd, position, c->scroll_code);
}

// Callers wrap this in block and unblock so that filling in text is not reported as a user action.
void set_text_of(ControlWidget* c, const char* raw)
{
    // Null counts as empty text. GTK accepts only valid UTF-8, hence the repair before any widget
    // sees it.
    const std::string text = common::repair_utf8(raw ? raw : "");
    switch (c->kind)
    {
    case ControlKind::Label:
        // With SS_NOPREFIX the text is shown literally; otherwise GTK reads underscores in the
        // converted label as mnemonic marks.
        if (c->style & SS_NOPREFIX)
            gtk_label_set_text(GTK_LABEL(c->inner), text.c_str());
        else
            gtk_label_set_text_with_mnemonic(GTK_LABEL(c->inner), mnemonic_label(text).c_str());
        break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(c->inner), mnemonic_label(text).c_str());
        break;
    case ControlKind::GroupBox:
        // A null label removes the label widget, so an untitled box keeps an unbroken border.
        gtk_frame_set_label(GTK_FRAME(c->inner), text.empty() ? nullptr : plain_label(text).c_str());
        break;
    case ControlKind::Edit:
        gtk_entry_set_text(GTK_ENTRY(c->inner), text.c_str());
        break;
    case ControlKind::MultiLineEdit:
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(c->inner)),
                                 multi_line_text(text.c_str()).c_str(), -1);
        break;
    // Trackbars and unknown kinds have no text to show.
    default:
        break;
    }
}

// Sets outer, inner and, where there is a value signal, handler. The new widget has only a
// floating reference until create_control puts it on the grid, which takes it over.
void make_widgets(ControlWidget* c, const ControlSpec& spec)
{
    switch (spec.kind)
    {
    case ControlKind::PushButton:
        c->inner = c->outer = gtk_button_new_with_mnemonic("");
        c->handler = g_signal_connect(c->inner, "clicked", G_CALLBACK(on_clicked), c);
        break;
    case ControlKind::CheckBox:
        c->inner = c->outer = gtk_check_button_new_with_mnemonic("");
        c->handler = g_signal_connect(c->inner, "toggled", G_CALLBACK(on_clicked), c);
        break;
    case ControlKind::GroupBox:
        c->inner = c->outer = gtk_frame_new(nullptr);
        gtk_widget_set_can_focus(c->inner, FALSE);
        break;
    case ControlKind::Label: {
        c->inner = c->outer = gtk_label_new(nullptr);
        GtkLabel* label = GTK_LABEL(c->inner);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        // Only the two low bits choose the alignment: 1 centres, 2 aligns right, and 0 or 3 aligns
        // left.
        const DWORD align = spec.style & 0x3;
        gtk_label_set_xalign(label, align == SS_RIGHT ? 1.0f : align == SS_CENTER ? 0.5f : 0.0f);
        gtk_label_set_yalign(label, 0.0f);
        // xalign places the text block inside the widget, while justify lines up wrapped lines
        // with each other; a multi-line label needs both.
        gtk_label_set_justify(label, align == SS_RIGHT    ? GTK_JUSTIFY_RIGHT
                                     : align == SS_CENTER ? GTK_JUSTIFY_CENTER
                                                          : GTK_JUSTIFY_LEFT);
        break;
    }
    case ControlKind::Edit: {
        c->inner = c->outer = gtk_entry_new();
        GtkEntry* entry = GTK_ENTRY(c->inner);
        // Without this an entry asks for a default minimum width of its own, which a narrow
        // template rectangle could not reduce because a size request only raises the minimum.
        gtk_entry_set_width_chars(entry, 1);
        gtk_entry_set_has_frame(entry, (spec.style & WS_BORDER) ? TRUE : FALSE);
        gtk_editable_set_editable(GTK_EDITABLE(entry), (spec.style & ES_READONLY) ? FALSE : TRUE);
        break;
    }
    case ControlKind::MultiLineEdit: {
        c->outer = gtk_scrolled_window_new(nullptr, nullptr);
        // No horizontal scrolling, because the view wraps its lines.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c->outer), GTK_POLICY_NEVER,
                                       (spec.style & WS_VSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c->outer),
                                            (spec.style & WS_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
        c->inner = gtk_text_view_new();
        GtkTextView* view = GTK_TEXT_VIEW(c->inner);
        gtk_text_view_set_wrap_mode(view, GTK_WRAP_WORD_CHAR);
        const bool read_only = (spec.style & ES_READONLY) != 0;
        gtk_text_view_set_editable(view, read_only ? FALSE : TRUE);
        gtk_text_view_set_cursor_visible(view, read_only ? FALSE : TRUE);
        gtk_container_add(GTK_CONTAINER(c->outer), c->inner);
        // Later code shows and hides only outer, so the view inside must be made visible here.
        gtk_widget_show(c->inner);
        break;
    }
    case ControlKind::Trackbar: {
        // A new trackbar: 0..100 at 0, as the common controls make one.
        c->inner = c->outer = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        GtkScale* scale = GTK_SCALE(c->inner);
        gtk_scale_set_draw_value(scale, FALSE);
        gtk_scale_set_digits(scale, 0);
        // Rounds the value while the user drags, so the slider rests on whole positions.
        gtk_range_set_round_digits(GTK_RANGE(scale), 0);
        // A page of 20 is a fifth of 0..100, the rule set_trackbar applies to other ranges.
        gtk_range_set_increments(GTK_RANGE(scale), 1, 20);
        // Not kept in handler: GTK emits it for user changes only, so it never needs blocking.
        g_signal_connect(c->inner, "change-value", G_CALLBACK(on_change_value), c);
        c->handler = g_signal_connect(c->inner, "value-changed", G_CALLBACK(on_value_changed), c);
        break;
    }
    default:
        // An empty area stands in for an unknown kind, so outer and inner are set for every
        // control and the other functions need no null checks.
        c->inner = c->outer = gtk_drawing_area_new();
        break;
    }
}

struct LayerSource
{
    // Must stay the first member: g_source_new allocates the whole struct but returns a GSource
    // pointer, and the callbacks cast it back.
    GSource base;
    // Borrowed from run_loop's caller; it must stay valid until the loop ends.
    const LoopHooks* hooks;
    // Null until a descriptor is being watched; after that the tag is kept for the life of the
    // source.
    gpointer fd_tag;
};

// GLib calls this before it sleeps, source_check after it wakes, and source_dispatch when either
// one returned TRUE.
gboolean source_prepare(GSource* source, gint* timeout)
{
    auto* s = reinterpret_cast<LayerSource*>(source);
    // Wake-ups reach the loop through the task queue's waker; the bound only covers a wake-up that never came.
    *timeout = 100;
    if (!s->fd_tag && s->hooks->watch_fd && s->hooks->watch_fd() >= 0)
        return TRUE; // a connection opened since: dispatch starts watching it
    return s->hooks->has_work() ? TRUE : FALSE;
}

gboolean source_check(GSource* source)
{
    auto* s = reinterpret_cast<LayerSource*>(source);
    // Input on the watched descriptor is reason enough to dispatch, even when has_work does not
    // know of it yet.
    if (s->fd_tag && (g_source_query_unix_fd(source, s->fd_tag) & G_IO_IN))
        return TRUE;
    return s->hooks->has_work() ? TRUE : FALSE;
}

gboolean source_dispatch(GSource* source, GSourceFunc, gpointer)
{
    auto* s = reinterpret_cast<LayerSource*>(source);
    // The connection may open only while the loop runs, so the descriptor is asked for until one
    // is there, then added once.
    if (!s->fd_tag && s->hooks->watch_fd)
    {
        const int fd = s->hooks->watch_fd();
        if (fd >= 0)
            s->fd_tag = g_source_add_unix_fd(source, fd, G_IO_IN);
    }
    s->hooks->do_work();
    // Keeps the source attached for the next round; run_loop removes it.
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kLayerSourceFuncs = {source_prepare, source_check, source_dispatch, nullptr, nullptr, nullptr};

} // namespace

// On success sample_width is the pixel width of all 52 letters together, not an average. When GTK
// cannot start, the outputs are left untouched.
bool measure_font(const char* face, int point_size, int weight, bool italic, int* sample_width, int* height)
{
    if (!open_session())
        return false;
    GtkWidget* probe = gtk_label_new("");
    // A new widget has a floating reference; sinking it makes it ours, so the unref at the end
    // destroys the probe.
    g_object_ref_sink(probe);
    PangoContext* context = gtk_widget_create_pango_context(probe);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, face && *face ? face : "Sans");
    // Pango counts in 1/1024 of a point: 8 points are 8192.
    pango_font_description_set_size(font, (point_size > 0 ? point_size : 8) * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(weight > 0 ? weight : 400));
    pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0, layout_height = 0;
    pango_layout_get_pixel_size(layout, &width, &layout_height);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    // Added before rounding to pixels: 10.4 and 3.4 give 14, where rounding each first would give
    // 13.
    const int ascent_descent =
        PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(probe);
    *sample_width = width;
    *height = ascent_descent > 0 ? ascent_descent : layout_height;
    return width > 0;
}

// Returns null, with xid untouched, when GTK cannot start. The caller owns the result and releases
// it with destroy_dialog.
DialogWindow* create_dialog(const DialogSpec& spec, const DialogEvents& events, unsigned long* xid)
{
    if (!open_session())
        return nullptr;
    auto* d = new DialogWindow;
    d->events = events;
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(d->window);
    gtk_window_set_title(window, common::repair_utf8(spec.title).c_str());
    // A window that cannot be resized takes its size from its content, here the size request on
    // the grid.
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_deletable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_style_context_add_class(gtk_widget_get_style_context(d->window), "win32-dialog");
    d->css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(d->css, dialog_css(spec).c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(d->window), GTK_STYLE_PROVIDER(d->css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    d->fixed = gtk_fixed_new();
    gtk_widget_set_size_request(d->fixed, spec.client_width, spec.client_height);
    gtk_container_add(GTK_CONTAINER(d->window), d->fixed);
    gtk_widget_show(d->fixed);
    g_signal_connect(d->window, "key-press-event", G_CALLBACK(on_key), d);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(on_delete), d);
    g_signal_connect(d->window, "map-event", G_CALLBACK(on_map), nullptr);

    int x = spec.x, y = spec.y;
    if (spec.centred)
    {
        GdkDisplay* display = gtk_widget_get_display(d->window);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle area{0, 0, 0, 0};
        if (monitor)
            gdk_monitor_get_workarea(monitor, &area);
        // Centres on the work area, which leaves out panels. For an area at 0,27 of 1920 x 1053
        // and a 400 x 300 client, x is 760 and y is 27 + 376 = 403.
        x = area.x + (area.width - spec.client_width) / 2;
        y = area.y + (area.height - spec.client_height) / 2;
    }
    gtk_window_move(window, x, y);
    // Creates the X window without showing it; before this there is no id to return.
    gtk_widget_realize(d->window);
    *xid = GDK_WINDOW_XID(gtk_widget_get_window(d->window));
    return d;
}

void set_dialog_handle(DialogWindow* dialog, HWND hwnd)
{
    dialog->hwnd = hwnd;
}

int dialog_scale(DialogWindow* dialog)
{
    // At least 1, so the result can be used as a divisor.
    return std::max(1, gtk_widget_get_scale_factor(dialog->window));
}

void show_dialog(DialogWindow* dialog, bool show)
{
    if (show)
        gtk_widget_show(dialog->window);
    else
        gtk_widget_hide(dialog->window);
    // Other connections (the layer's queries, the pop-up's) must see the window where it now is.
    gdk_display_sync(gtk_widget_get_display(dialog->window));
}

void move_dialog(DialogWindow* dialog, const RECT& rect)
{
    // The front speaks X pixels; GTK places windows in its own, scaled ones.
    const int scale = std::max(1, gtk_widget_get_scale_factor(dialog->window));
    // At scale 2 a left edge of 300 X pixels becomes 150 for GTK.
    gtk_window_move(GTK_WINDOW(dialog->window), rect.left / scale, rect.top / scale);
    gdk_display_sync(gtk_widget_get_display(dialog->window));
}

void set_dialog_title(DialogWindow* dialog, const char* title)
{
    gtk_window_set_title(GTK_WINDOW(dialog->window), common::repair_utf8(title ? title : "").c_str());
}

void destroy_dialog(DialogWindow* dialog)
{
    // Fetched first, because the window is gone by the time of the flush.
    GdkDisplay* display = gtk_widget_get_display(dialog->window);
    gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(dialog->window),
                                                 GTK_STYLE_PROVIDER(dialog->css));
    g_object_unref(dialog->css);
    // Destroyed before the records are deleted, since its signal handlers still point at them.
    gtk_widget_destroy(dialog->window);
    for (ControlWidget* c : dialog->controls)
        delete c;
    delete dialog;
    gdk_display_flush(display);
}

ControlWidget* create_control(DialogWindow* dialog, const ControlSpec& spec)
{
    auto* c = new ControlWidget;
    c->dialog = dialog;
    c->hwnd = spec.hwnd;
    c->kind = spec.kind;
    c->style = spec.style;
    make_widgets(c, spec);
    block(c);
    set_text_of(c, spec.text.c_str());
    unblock(c);
    if (spec.kind == ControlKind::PushButton && spec.default_button)
    {
        // GTK accepts a default widget only if it is allowed to be one, so the flag comes first.
        gtk_widget_set_can_default(c->inner, TRUE);
        gtk_window_set_default(GTK_WINDOW(dialog->window), c->inner);
    }
    // This is a minimum: GTK gives the control more room if it needs it, which control_allocation
    // shows.
    gtk_widget_set_size_request(c->outer, spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top);
    gtk_fixed_put(GTK_FIXED(dialog->fixed), c->outer, spec.rect.left, spec.rect.top);
    gtk_widget_set_sensitive(c->outer, (spec.style & WS_DISABLED) ? FALSE : TRUE);
    // GTK widgets start hidden, so a control without WS_VISIBLE needs no call.
    if (spec.style & WS_VISIBLE)
        gtk_widget_show(c->outer);
    // move_focus walks this list, so controls must be created in template order.
    dialog->controls.push_back(c);
    return c;
}

void set_control_text(ControlWidget* control, const char* text)
{
    block(control);
    set_text_of(control, text);
    unblock(control);
}

void set_control_enabled(ControlWidget* control, bool enabled)
{
    gtk_widget_set_sensitive(control->outer, enabled ? TRUE : FALSE);
}

void set_control_visible(ControlWidget* control, bool visible)
{
    gtk_widget_set_visible(control->outer, visible ? TRUE : FALSE);
}

void move_control(ControlWidget* control, const RECT& rect)
{
    gtk_fixed_move(GTK_FIXED(control->dialog->fixed), control->outer, rect.left, rect.top);
    gtk_widget_set_size_request(control->outer, rect.right - rect.left, rect.bottom - rect.top);
}

void set_check(ControlWidget* control, bool checked)
{
    if (control->kind != ControlKind::CheckBox)
        return;
    block(control);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->inner), checked ? TRUE : FALSE);
    unblock(control);
}

bool get_check(ControlWidget* control)
{
    return control->kind == ControlKind::CheckBox && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->inner));
}

void set_trackbar(ControlWidget* control, int minimum, int maximum, int position)
{
    if (control->kind != ControlKind::Trackbar)
        return;
    GtkRange* range = GTK_RANGE(control->inner);
    // Changing the range can clamp the value and emit the signal, so the block covers that call
    // too, not just the new value.
    block(control);
    // An empty or reversed range becomes a sliver above the minimum: 5..5 ends at 5.000000001,
    // which still rounds to 5.
    gtk_range_set_range(range, minimum, maximum > minimum ? maximum : minimum + 1e-9);
    // Page keys move a fifth of the range, as a trackbar's do.
    gtk_range_set_increments(range, 1, std::max(1, (maximum - minimum) / 5));
    gtk_range_set_value(range, position);
    // Set by hand because the blocked handler does not do it; otherwise the user's next move would
    // be compared with an old position.
    control->position = position;
    unblock(control);
}

void focus_control(ControlWidget* control)
{
    gtk_widget_grab_focus(control->inner);
}

// Reports what GTK assigned in its last layout, in GTK's own units, not the rectangle that was
// asked for.
void control_allocation(ControlWidget* control, RECT* rect)
{
    GtkAllocation a;
    gtk_widget_get_allocation(control->outer, &a);
    rect->left = a.x;
    rect->top = a.y;
    rect->right = a.x + a.width;
    rect->bottom = a.y + a.height;
}

void run_loop(const LoopHooks& hooks, bool (*done)())
{
    GSource* source = g_source_new(&kLayerSourceFuncs, sizeof(LayerSource));
    auto* s = reinterpret_cast<LayerSource*>(source);
    s->hooks = &hooks;
    s->fd_tag = nullptr;
    // The null context is the default one, which GTK itself uses and which the waker set in
    // open_session wakes.
    g_source_attach(source, nullptr);
    // done is asked between iterations, so it must become true through something an iteration
    // runs; source_prepare's limit keeps each sleep to about 100 ms.
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
    // Destroying detaches the source from the context and the unref drops our creation reference,
    // after which nothing here points at hooks.
    g_source_destroy(source);
    g_source_unref(source);
}

} // namespace platform::win32::user::gtk
