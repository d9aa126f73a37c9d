// The window table and the per-thread states. A thread's remaining windows go when the thread ends, and calls sent
// to it complete with 0.
#include "win32/user/window_table.h"

#include "common/handle_ranges.h"
#include "win32/kernel/ui_executor.h"
#include "win32/user/backend.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform::win32::user
{
namespace
{

struct Table
{
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<WindowRecord>> windows;
    uint64_t next_order = 1;
};

// Made on first use and never destroyed (exit-time destructors may still ask about windows).
Table& table()
{
    static Table* t = new Table;
    return *t;
}

void finish(SentCall& call, LRESULT result)
{
    {
        std::lock_guard<std::mutex> lock(call.mutex);
        call.result = result;
        call.done = true;
    }
    call.finished.notify_all();
    if (call.sender_is_main)
        poke_ui_thread();
}

// Ends the thread's windows without calling their procedures, then its connection (which takes the X windows),
// then answers 0 to every call still sent to it.
struct ThreadExit
{
    ThreadState* state = nullptr;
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
        std::deque<std::shared_ptr<SentCall>> unanswered;
        {
            std::lock_guard<std::mutex> lock(state->posted_mutex);
            state->alive = false;
            state->posted.clear();
            unanswered.swap(state->sent);
        }
        for (const auto& call : unanswered)
            finish(*call, 0);
    }
};

// A new thread's state, never freed: posts from other threads may still name it after its thread ended. Each one
// stays listed, so that it is held on purpose rather than lost when its thread's guard goes.
ThreadState* new_thread_state()
{
    static std::mutex* mutex = new std::mutex;
    static std::vector<ThreadState*>* states = new std::vector<ThreadState*>;
    auto* state = new ThreadState;
    std::lock_guard<std::mutex> lock(*mutex);
    states->push_back(state);
    return state;
}

} // namespace

ThreadState& this_thread_state()
{
    thread_local ThreadExit exit_guard;
    if (!exit_guard.state)
    {
        exit_guard.state = new_thread_state();
        exit_guard.state->id = std::this_thread::get_id();
        exit_guard.state->thread_id = static_cast<DWORD>(syscall(SYS_gettid));
        exit_guard.state->main = is_main_thread();
    }
    return *exit_guard.state;
}

HWND allocate_windowless_handle()
{
    static std::atomic<uintptr_t> next{common::kWindowlessWindows.first};
    const uintptr_t value = next.fetch_add(common::kWindowlessWindows.step);
    if (value > common::kWindowlessWindows.last)
        return nullptr;
    return reinterpret_cast<HWND>(value);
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
    // Only the kinds with an X window are found by it; the HWND of those is the X id.
    auto record = find_window(reinterpret_cast<HWND>(static_cast<uintptr_t>(xid)));
    return record && record->xid == xid ? record : nullptr;
}

void add_window(const std::shared_ptr<WindowRecord>& record)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    record->order = t.next_order++;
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

std::vector<std::shared_ptr<WindowRecord>> child_windows(HWND parent)
{
    auto out = windows_where([&](const WindowRecord& w) { return w.parent == parent; });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
    return out;
}

LRESULT run_on_window_thread(ThreadState& thread, std::function<LRESULT()> work)
{
    ThreadState& self = this_thread_state();
    if (&thread == &self)
        return work();
    auto call = std::make_shared<SentCall>();
    call->work = std::move(work);
    call->sender_is_main = self.main;
    {
        std::lock_guard<std::mutex> lock(thread.posted_mutex);
        if (!thread.alive)
            return 0;
        thread.sent.push_back(call);
    }
    if (thread.main)
        poke_ui_thread();
    // While waiting, this thread answers what others send it, so two threads sending to each other both go on.
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(call->mutex);
            if (call->done)
                return call->result;
            if (!self.main)
                call->finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return call->done; });
            if (call->done)
                return call->result;
        }
        serve_sent_calls(self);
        if (self.main)
            wait_and_serve_ui_tasks(5);
    }
}

bool serve_sent_calls(ThreadState& thread)
{
    bool ran = false;
    for (;;)
    {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> lock(thread.posted_mutex);
            if (thread.sent.empty())
                return ran;
            call = thread.sent.front();
            thread.sent.pop_front();
        }
        finish(*call, call->work());
        ran = true;
    }
}

bool thread_has_messages(ThreadState& thread)
{
    {
        std::lock_guard<std::mutex> lock(thread.posted_mutex);
        if (!thread.posted.empty() || !thread.sent.empty())
            return true;
    }
    if (!thread.input.empty() || thread.quit)
        return true;
    return thread.display && x11::events_pending(thread);
}

} // namespace platform::win32::user
