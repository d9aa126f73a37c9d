// MessageBoxA: a GTK message dialog on the main thread, or a line on standard error when nobody can see a dialog.
#include "common/strings.h"
#include "win32/kernel/ui_executor.h"
#include "win32/user/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include <gtk/gtk.h>

namespace platform::win32
{
namespace
{

// The first button of the box's type is what an unattended box answers.
int default_answer(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

bool headless()
{
    const char* mode = std::getenv("PLATFORM_MESSAGE_BOX");
    if (mode && std::strcmp(mode, "stderr") == 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || display[0] == '\0';
}

int to_stderr(const char* text, const char* caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return default_answer(type);
}

int run_dialog(const char* text, const char* caption, UINT type)
{
    if (!user::gtk::open_session())
        return to_stderr(text, caption, type);
    GtkMessageType kind = GTK_MESSAGE_OTHER;
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        kind = GTK_MESSAGE_ERROR;
        break;
    case MB_ICONQUESTION:
        kind = GTK_MESSAGE_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        kind = GTK_MESSAGE_WARNING;
        break;
    case MB_ICONASTERISK:
        kind = GTK_MESSAGE_INFO;
        break;
    }
    // GTK wants UTF-8: repaired as every text the layer draws, so a title reads here as it does on the floor.
    const std::string body = common::repair_utf8(text);
    const std::string title = common::repair_utf8(caption);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    struct Button
    {
        const char* label;
        int id;
    };
    // One row of buttons per box type; rows are padded with empty labels.
    static const Button kRows[][3] = {
        {{"OK", IDOK}, {nullptr, 0}, {nullptr, 0}},
        {{"OK", IDOK}, {"Cancel", IDCANCEL}, {nullptr, 0}},
        {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}},
        {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}},
        {{"Yes", IDYES}, {"No", IDNO}, {nullptr, 0}},
        {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}, {nullptr, 0}},
    };
    size_t row = 0;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        row = 1;
        break;
    case MB_ABORTRETRYIGNORE:
        row = 2;
        break;
    case MB_YESNOCANCEL:
        row = 3;
        break;
    case MB_YESNO:
        row = 4;
        break;
    case MB_RETRYCANCEL:
        row = 5;
        break;
    default:
        row = 0;
        break;
    }
    std::vector<Button> buttons;
    for (const Button& b : kRows[row])
        if (b.label != nullptr)
            buttons.push_back(b);
    for (const Button& b : buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().id);
    // The full-screen window would otherwise hide the box.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // Take the keyboard once shown: without a window manager nobody else gives the box the focus, and the
    // keyboard may still belong to a window that has gone (Enter must answer the box).
    g_signal_connect(dialog, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                         gtk_window_present_with_time(GTK_WINDOW(w), GDK_CURRENT_TIME);
                         return FALSE;
                     }),
                     nullptr);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
    if (response == GTK_RESPONSE_DELETE_EVENT || response == GTK_RESPONSE_NONE)
    {
        // Closing the window answers Cancel when there is one, else the only button.
        for (const Button& b : buttons)
            if (b.id == IDCANCEL)
                return IDCANCEL;
        return buttons.size() == 1 ? buttons.front().id : IDNO;
    }
    return response;
}

} // namespace
} // namespace platform::win32

using namespace platform::win32;

extern "C" int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
    if (headless())
        return to_stderr(text, caption, uType);
    int answer = IDOK;
    run_on_ui_thread([&] { answer = run_dialog(text, caption, uType); });
    return answer;
}
