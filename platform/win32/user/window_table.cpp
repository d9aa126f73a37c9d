// The window table and the per-thread states. A thread's remaining windows go when the thread ends.
#include "win32/user/window_table.h"

#include "win32/user/backend.h"

#include <map>

namespace platform::win32::user
{
namespace
{

struct Table
{
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows;
};

// Made on first use and never destroyed (exit-time destructors may still ask about windows).
Table& table()
{
    static Table* t = new Table;
    return *t;
}

// Ends the thread's windows without calling their procedures, then its connection (which takes the X windows).
struct ThreadExit
{
    std::shared_ptr<ThreadState> state;
    ~ThreadExit()
    {
        if (!state)
            return;
        for (const auto& w : windows_where([&](const WindowRecord& r) { return r.thread == state; }))
        {
            w->destroying = true;
            for (auto& listener : w->destroy_listeners)
                listener();
            w->destroy_listeners.clear();
            remove_window(w->hwnd);
        }
        x11::close_thread_connection(*state);
        std::lock_guard<std::mutex> lock(state->posted_mutex);
        state->alive = false;
        state->posted.clear();
    }
};

std::shared_ptr<ThreadState>& thread_state_slot()
{
    thread_local ThreadExit exit_guard;
    if (!exit_guard.state)
    {
        exit_guard.state = std::make_shared<ThreadState>();
        exit_guard.state->id = std::this_thread::get_id();
    }
    return exit_guard.state;
}

} // namespace

ThreadState& this_thread_state()
{
    return *thread_state_slot();
}

std::shared_ptr<ThreadState> shared_this_thread_state()
{
    return thread_state_slot();
}

std::shared_ptr<WindowRecord> find_window(HWND hwnd)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == t.windows.end() || it->second->destroying)
        return nullptr;
    return it->second;
}

std::shared_ptr<WindowRecord> find_window_by_xid(unsigned long xid)
{
    return find_window(reinterpret_cast<HWND>(static_cast<uintptr_t>(xid)));
}

void add_window(const std::shared_ptr<WindowRecord>& record)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.windows[reinterpret_cast<uintptr_t>(record->hwnd)] = record;
}

void remove_window(HWND hwnd)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

std::vector<std::shared_ptr<WindowRecord>> windows_where(const std::function<bool(const WindowRecord&)>& test)
{
    std::vector<std::shared_ptr<WindowRecord>> out;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [key, record] : t.windows)
        if (!record->destroying && test(*record))
            out.push_back(record);
    return out;
}

} // namespace platform::win32::user
