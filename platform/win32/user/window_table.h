// The window module's shared records: each thread's queue and connection, the one table of every kind of window
// (X windows, dialogs, their controls, the shell's pseudo windows), the class table.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace platform::win32::user
{

struct WindowRecord;

// A message sent to a window of another thread, waiting for that thread's pump (or its end, which answers 0).
struct SentCall
{
    std::function<LRESULT()> work; // runs on the target thread
    std::mutex mutex;              // guards result and done
    std::condition_variable finished;
    LRESULT result = 0;
    bool done = false;
    bool sender_is_main = false; // the main thread waits in its task queue: it is poked when the call finishes
};

// One per thread that has touched windows or messages. Never freed: another thread may still post to it after
// the thread ended (the post then fails).
struct ThreadState
{
    std::thread::id id;
    DWORD thread_id = 0;     // the kernel's id, as CreateThread and GetWindowThreadProcessId give it
    bool main = false;       // the process's initial thread, whose waits serve the task queue
    void* display = nullptr; // the thread's own X connection (Display*), null until a window needs one
    bool alive = true;       // false once the thread ended; guarded by posted_mutex
    std::mutex posted_mutex; // guards posted, sent and alive: other threads post and send here
    std::deque<MSG> posted;  // PostMessageA, FIFO
    std::deque<std::shared_ptr<SentCall>> sent; // cross-thread sends, delivered first by the pump
    std::deque<MSG> input;                      // translated X input, on the owning thread only
    bool quit = false;
    int quit_code = 0;
    int cursor_count = 0;    // ShowCursor's display counter; the pointer is hidden below 0
    long last_pointer_x = 0; // root position of the latest pointer event, for MSG::pt
    long last_pointer_y = 0;
};

enum class WindowKind
{
    X11,     // a window of the layer's own with an X window: CreateWindowExA
    Dialog,  // a dialog box: a toolkit window whose HWND is its X id
    Control, // a dialog's control: no X window of its own, a value of kWindowlessWindows
    Pseudo,  // a window another module models (the shell's desktop windows): no thread, answered by its module
};

// What differs between kinds of window; an empty entry means the kind has nothing to do there. Every entry runs on
// the window's own thread unless it says otherwise.
struct WindowOps
{
    // Answers a message in place of a window procedure; false when the kind leaves it to the procedure.
    bool (*answer)(WindowRecord& window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = nullptr;
    bool answers_on_any_thread = false; // answer runs on the sender's thread (the pseudo windows)
    // Tears down what stands behind the root of a destroyed tree (children's go with it), after WM_NCDESTROY.
    void (*destroy)(WindowRecord& window) = nullptr;
    void (*show)(WindowRecord& window, bool show) = nullptr;
    void (*move)(WindowRecord& window, const RECT& rect) = nullptr; // rect as WindowRecord::rect
    bool (*screen_rect)(const WindowRecord& window, RECT* rect) = nullptr;
    void (*text_changed)(WindowRecord& window) = nullptr;   // after WindowRecord::text changed
    void (*enable_changed)(WindowRecord& window) = nullptr; // after WS_DISABLED changed
};

struct WindowRecord
{
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::X11;
    const WindowOps* ops = nullptr; // never null once the record is in the table
    unsigned long xid = 0;          // the X window, 0 for controls and pseudo windows
    std::string class_name;         // lower case
    std::string text;               // the title or the control's text
    int id = 0;                     // a control's identifier in its dialog
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;         // WS_CHILD: the parent (own or foreign)
    HWND owner = nullptr;          // pop-up: the owner
    ThreadState* thread = nullptr; // null for pseudo windows
    RECT rect{};                   // relative to the parent, or to the screen for top-level windows
    bool visible = false;
    bool invalid = false; // has a region to paint
    bool destroying = false;
    uint64_t order = 0;              // creation order, set by add_window: FindWindowExA walks siblings by it
    std::shared_ptr<void> kind_data; // the kind's own state (a control's values, a dialog's widgets)
    std::vector<std::function<void()>> destroy_listeners;
};

// The operations of the layer's own X windows (windows.cpp).
extern const WindowOps kX11WindowOps;

// A value of the windowless range, never handed out before; null when the range is used up.
HWND allocate_windowless_handle();

// The calling thread's state, made on first use.
ThreadState& this_thread_state();

// The table: lookups return a shared_ptr so that a record outlives a concurrent destruction while it is used.
std::shared_ptr<WindowRecord> find_window(HWND hwnd);
void add_window(const std::shared_ptr<WindowRecord>& record);
void remove_window(HWND hwnd);
std::vector<std::shared_ptr<WindowRecord>> windows_where(const std::function<bool(const WindowRecord&)>& test);
std::shared_ptr<WindowRecord> find_window_by_xid(unsigned long xid);
// Every window whose parent is `parent` (null: top-level windows), in creation order.
std::vector<std::shared_ptr<WindowRecord>> child_windows(HWND parent);

// Class table (classes.cpp).
struct ClassRecord
{
    std::string name; // lower case
    HINSTANCE instance = nullptr;
    WNDCLASSEXA info{};
};
bool find_class(const char* name, HINSTANCE instance, ClassRecord* out);

// Destroys a window of the calling thread: owned windows, then WM_DESTROY down the tree, WM_NCDESTROY back up,
// then the X windows. x_gone: the X window is already destroyed (by a host), so only the records go.
void destroy_window_tree(const std::shared_ptr<WindowRecord>& record, bool x_gone);

// Calls the window's procedure on the calling thread; 0 when the window has none or is gone.
LRESULT call_procedure(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam);

// SendMessageA's delivery (messages.cpp): the kind's answer or the procedure, on the window's thread; a window of
// another thread gets it through that thread's pump while the caller waits, serving its own incoming sends.
LRESULT send_message(const std::shared_ptr<WindowRecord>& record, UINT message, WPARAM wparam, LPARAM lparam);

// Runs work on thread's pump and waits for it; 0 without running it when the thread has ended (or ends first).
LRESULT run_on_window_thread(ThreadState& thread, std::function<LRESULT()> work);

// Runs every call other threads sent to this thread; true when one ran.
bool serve_sent_calls(ThreadState& thread);

// True when the thread's pump has something waiting: a post, a send, translated input or unread X events.
bool thread_has_messages(ThreadState& thread);

// Appends a translated input message for the thread's pump; consecutive moves of one window are compressed.
void queue_input(ThreadState& thread, const MSG& msg);

} // namespace platform::win32::user
