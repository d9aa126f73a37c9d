// The window module's shared records: each thread's queue and connection, each window's record, the class table.
#pragma once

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

// One per thread that has touched windows or messages, shared by the thread and its windows' records: another
// thread that found a window may still post to it after the thread ended (the post then fails), so it goes with
// the last of them.
struct ThreadState
{
    std::thread::id id;
    void* display = nullptr; // the thread's own X connection (Display*), null until a window needs one
    bool alive = true;       // false once the thread ended
    std::mutex posted_mutex; // guards posted: other threads post here
    std::deque<MSG> posted;  // PostMessageA, FIFO
    std::deque<MSG> input;   // translated X input, on the owning thread only
    bool quit = false;
    int quit_code = 0;
    int cursor_count = 0;    // ShowCursor's display counter; the pointer is hidden below 0
    long last_pointer_x = 0; // root position of the latest pointer event, for MSG::pt
    long last_pointer_y = 0;
};

struct WindowRecord
{
    HWND hwnd = nullptr;
    unsigned long xid = 0;
    std::string class_name; // lower case
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr; // WS_CHILD: the parent (own or foreign)
    HWND owner = nullptr;  // pop-up: the owner
    std::shared_ptr<ThreadState> thread;
    RECT rect{}; // relative to the parent, or to the screen for top-level windows
    bool visible = false;
    bool invalid = false; // has a region to paint
    bool destroying = false;
    std::vector<std::function<void()>> destroy_listeners;
};

// The calling thread's state, made on first use.
ThreadState& this_thread_state();
// The same, for a record that keeps it.
std::shared_ptr<ThreadState> shared_this_thread_state();

// The table: lookups return a shared_ptr so that a record outlives a concurrent destruction while it is used.
std::shared_ptr<WindowRecord> find_window(HWND hwnd);
void add_window(const std::shared_ptr<WindowRecord>& record);
void remove_window(HWND hwnd);
std::vector<std::shared_ptr<WindowRecord>> windows_where(const std::function<bool(const WindowRecord&)>& test);
std::shared_ptr<WindowRecord> find_window_by_xid(unsigned long xid);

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

// Appends a translated input message for the thread's pump; consecutive moves of one window are compressed.
void queue_input(ThreadState& thread, const MSG& msg);

} // namespace platform::win32::user
