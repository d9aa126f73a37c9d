// The main thread's task queue: a mutex-protected list of tasks, each with a flag its caller waits on.
#include "win32/kernel/ui_executor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{

struct Task
{
    const std::function<void()>* work;
    bool done = false;
};

struct Queue
{
    std::mutex mutex;
    std::condition_variable queued; // the main thread waits here for work
    std::condition_variable ran;    // callers wait here for their task
    std::deque<Task*> tasks;
    bool poked = false;
};

// Made on first use and never destroyed: it may be needed from exit-time destructors.
Queue& queue()
{
    static Queue* q = new Queue;
    return *q;
}

std::atomic<void (*)()> g_waker{nullptr};

void wake_toolkit_loop()
{
    if (void (*waker)() = g_waker.load())
        waker();
}

} // namespace

void set_ui_thread_waker(void (*waker)())
{
    g_waker.store(waker);
}

bool is_main_thread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

void run_on_ui_thread(const std::function<void()>& task)
{
    if (is_main_thread())
    {
        task();
        return;
    }
    Queue& q = queue();
    Task entry{&task};
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.tasks.push_back(&entry);
        q.queued.notify_all();
    }
    wake_toolkit_loop();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.ran.wait(lock, [&] { return entry.done; });
}

int serve_ui_tasks()
{
    Queue& q = queue();
    int count = 0;
    std::unique_lock<std::mutex> lock(q.mutex);
    while (!q.tasks.empty())
    {
        Task* entry = q.tasks.front();
        q.tasks.pop_front();
        lock.unlock();
        (*entry->work)();
        lock.lock();
        entry->done = true;
        q.ran.notify_all();
        ++count;
    }
    return count;
}

int wait_and_serve_ui_tasks(int timeout_ms)
{
    Queue& q = queue();
    {
        std::unique_lock<std::mutex> lock(q.mutex);
        q.queued.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !q.tasks.empty() || q.poked; });
        q.poked = false;
    }
    return serve_ui_tasks();
}

void poke_ui_thread()
{
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.poked = true;
        q.queued.notify_all();
    }
    wake_toolkit_loop();
}

bool ui_tasks_waiting()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return !q.tasks.empty();
}

} // namespace platform::win32
