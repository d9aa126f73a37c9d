// CreateThread and the waits on thread handles: a detached pthread running a wrapper that stores the exit code
// and signals the handle's record, which WaitForSingleObject watches.
#include "win32/kernel/kernel_object.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/thread_hooks.h"
#include "win32/kernel/ui_executor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform::win32
{
namespace
{

class ThreadObject : public KernelObject
{
  public:
    ThreadObject() : KernelObject(KernelObjectKind::Thread) {}

    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;   // the thread has recorded its id
    bool signalled = false; // the thread has ended; set once
    DWORD exit_code = STILL_ACTIVE;
    DWORD thread_id = 0;
};

struct StartRecord
{
    std::shared_ptr<ThreadObject> thread; // the running thread's own reference
    LPTHREAD_START_ROUTINE proc;
    void* parameter;
};

struct HookList
{
    std::mutex mutex;
    std::vector<ThreadExitHook> hooks;
};

HookList& hook_list()
{
    static HookList* list = new HookList;
    return *list;
}

void run_exit_hooks()
{
    std::vector<ThreadExitHook> hooks;
    {
        HookList& list = hook_list();
        std::lock_guard<std::mutex> lock(list.mutex);
        hooks = list.hooks;
    }
    for (ThreadExitHook hook : hooks)
        hook();
}

// Signals the thread's handle as the thread's very last act. It is the first thread-local object the thread
// makes, so it is destroyed after every other one: the window module's per-thread clean-up (which destroys the
// thread's windows and completes sends to them) lives in a thread-local object too and has run by then.
struct ThreadEnd
{
    std::shared_ptr<ThreadObject> thread;
    DWORD exit_code = 0;

    ~ThreadEnd()
    {
        if (!thread)
            return;
        {
            std::lock_guard<std::mutex> lock(thread->mutex);
            thread->exit_code = exit_code;
            thread->signalled = true;
        }
        thread->changed.notify_all();
        // The main thread may be waiting on this thread while serving its task queue: wake it to look again.
        poke_ui_thread();
    }
};

void* thread_main(void* argument)
{
    thread_local ThreadEnd end;
    StartRecord* start = static_cast<StartRecord*>(argument);
    end.thread = std::move(start->thread);
    LPTHREAD_START_ROUTINE proc = start->proc;
    void* parameter = start->parameter;
    delete start;
    std::shared_ptr<ThreadObject> thread = end.thread;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        thread->thread_id = static_cast<DWORD>(syscall(SYS_gettid));
        thread->started = true;
    }
    thread->changed.notify_all();
    thread.reset();

    SetLastError(ERROR_SUCCESS);
    end.exit_code = proc(parameter);
    run_exit_hooks();
    return nullptr;
}

// The longest stretch the main thread waits for its task queue before it looks at the thread again; thread ends
// poke it anyway, this only bounds the cost of a missed poke.
constexpr int kMainThreadWaitSliceMs = 100;

} // namespace

void add_thread_exit_hook(ThreadExitHook hook)
{
    HookList& list = hook_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.hooks.push_back(hook);
}

} // namespace platform::win32

using namespace platform::win32;

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (lpStartAddress == nullptr)
        return fail(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
    // Nothing in the system starts a thread suspended, and there is no ResumeThread to wake one.
    if (dwCreationFlags & CREATE_SUSPENDED)
        return fail(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));

    std::shared_ptr<ThreadObject> thread;
    StartRecord* start = nullptr;
    try
    {
        thread = std::make_shared<ThreadObject>();
        start = new StartRecord{thread, lpStartAddress, lpParameter};
    }
    catch (const std::bad_alloc&)
    {
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
    }
    HANDLE handle = add_kernel_handle(thread);
    if (handle == nullptr)
    {
        delete start;
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0)
    {
        SIZE_T size = std::max<SIZE_T>(dwStackSize, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, size);
    }
    pthread_t id;
    int error = pthread_create(&id, &attributes, thread_main, start);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        delete start;
        remove_kernel_handle(handle);
        return fail(error_from_errno(error), static_cast<HANDLE>(nullptr));
    }

    // The thread's id is its kernel id, known once it runs; waiting for it keeps ids consistent across the layer.
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->changed.wait(lock, [&] { return thread->started; });
    if (lpThreadId != nullptr)
        *lpThreadId = thread->thread_id;
    return handle;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    std::shared_ptr<ThreadObject> thread = find_kernel_object_of<ThreadObject>(hHandle, KernelObjectKind::Thread);
    if (!thread)
        return fail(ERROR_INVALID_HANDLE, WAIT_FAILED);

    using Clock = std::chrono::steady_clock;
    const bool forever = dwMilliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : dwMilliseconds);

    if (is_main_thread())
    {
        // GTK work queued by the thread we wait for (a message box) must still run, so the main thread serves
        // its task queue between looks at the handle.
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(thread->mutex);
                if (thread->signalled)
                    return WAIT_OBJECT_0;
            }
            int slice = kMainThreadWaitSliceMs;
            if (!forever)
            {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0)
                    return WAIT_TIMEOUT;
                slice = static_cast<int>(std::min<long long>(left, slice));
            }
            wait_and_serve_ui_tasks(slice);
        }
    }

    std::unique_lock<std::mutex> lock(thread->mutex);
    if (forever)
    {
        thread->changed.wait(lock, [&] { return thread->signalled; });
        return WAIT_OBJECT_0;
    }
    if (thread->changed.wait_until(lock, deadline, [&] { return thread->signalled; }))
        return WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<ThreadObject> thread = find_kernel_object_of<ThreadObject>(hThread, KernelObjectKind::Thread);
    if (!thread)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (lpExitCode == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard<std::mutex> lock(thread->mutex);
    *lpExitCode = thread->exit_code;
    return TRUE;
}
