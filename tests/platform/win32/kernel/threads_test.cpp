// Threads, waits, handles, critical sections, Sleep and the local time.
#include "win32/kernel/thread_hooks.h"
#include "win32/kernel/ui_executor.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <windows.h>

namespace
{
// Checks thread, handle, critical-section, Sleep and local-time calls by their results and
// last-error codes. Thread procedures take their input through the LPVOID parameter, either as an
// integer cast into the pointer or as the address of an atomic on the test's stack, so such a test
// must see the thread finish before it returns. The atomics at namespace scope carry results out
// of code that gets no parameter: the exit hook and the destructor of a thread_local object.
std::atomic<int> g_hook_runs{0};

DWORD WINAPI return_parameter(LPVOID parameter)
{
    // The pointer is the number itself and is never dereferenced: a parameter of 42 comes back as
    // exit code 42.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

DWORD WINAPI sleep_then_return(LPVOID parameter)
{
    Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)));
    return 7;
}

DWORD WINAPI ask_the_main_thread(LPVOID parameter)
{
    auto* ran_on_main = static_cast<std::atomic<bool>*>(parameter);
    // The lambda captures a local by reference, so this relies on run_on_ui_thread returning only
    // after the task has run.
    platform::win32::run_on_ui_thread([&] { *ran_on_main = platform::win32::is_main_thread(); });
    return 0;
}
} // namespace

TEST(Threads, ThreadRunsItsProcedureAndKeepsItsExitCode)
{
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, return_parameter, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // An ended thread's handle is signalled for good.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, TimedWaitOnARunningThreadTimesOut)
{
    // The main thread also serves queued tasks while it waits, so a wait from an ordinary thread
    // is checked separately.
    for (bool on_main_thread : {true, false})
    {
        HANDLE thread =
            CreateThread(nullptr, 0, sleep_then_return, reinterpret_cast<LPVOID>(uintptr_t{300}), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        DWORD first = 0, code = 0, last = 0;
        auto wait = [&] {
            // 20 ms against a thread that sleeps 300 ms: the first wait expires, the exit code
            // still reads STILL_ACTIVE, and the infinite wait then sees the thread end.
            first = WaitForSingleObject(thread, 20);
            GetExitCodeThread(thread, &code);
            last = WaitForSingleObject(thread, INFINITE);
        };
        if (on_main_thread)
            wait();
        else
            std::thread(wait).join();
        EXPECT_EQ(first, WAIT_TIMEOUT);
        EXPECT_EQ(code, STILL_ACTIVE);
        EXPECT_EQ(last, WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(thread));
    }
}

TEST(Threads, MainThreadServesQueuedWorkWhileItWaits)
{
    ASSERT_TRUE(platform::win32::is_main_thread());
    std::atomic<bool> ran_on_main{false};
    HANDLE thread = CreateThread(nullptr, 0, ask_the_main_thread, &ran_on_main, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread blocks until the main thread runs its task; a wait that served nothing would never return.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran_on_main);
    CloseHandle(thread);
}

TEST(Threads, ClosedRunningThreadKeepsRunning)
{
    std::atomic<bool> done{false};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            Sleep(50);
            *static_cast<std::atomic<bool>*>(parameter) = true;
            return 0;
        },
        &done, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread is most likely still in its 50 ms sleep here; closing the handle gives up access
    // to it but must not stop it.
    EXPECT_TRUE(CloseHandle(thread));
    // With the handle gone there is nothing to wait on, so the flag is polled for at most 200 x 10
    // ms, about 2 s.
    for (int i = 0; i < 200 && !done; ++i)
        Sleep(10);
    EXPECT_TRUE(done);
}

TEST(Threads, ExitHooksRunBeforeTheHandleIsSignalled)
{
    platform::win32::add_thread_exit_hook([] { ++g_hook_runs; });
    int before = g_hook_runs;
    HANDLE thread = CreateThread(nullptr, 0, return_parameter, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    // Read straight after the wait, with no polling: a hook that ran after the handle was
    // signalled could be missed here.
    EXPECT_EQ(g_hook_runs, before + 1);
    CloseHandle(thread);
}

TEST(Handles, StaleForeignAndNullHandlesFailWithInvalidHandle)
{
    HANDLE thread = CreateThread(nullptr, 0, return_parameter, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    ASSERT_TRUE(CloseHandle(thread));

    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // The first entry was a valid handle until it was closed above; the others are null, the
    // invalid marker and two made-up values.
    const HANDLE bad[] = {thread, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(uintptr_t{0x1234}),
                          reinterpret_cast<HANDLE>(uintptr_t{0xDEADBEEF})};
    for (HANDLE h : bad)
    {
        // Cleared before each call, so that an error left by the previous one cannot satisfy the
        // check.
        SetLastError(0);
        // The timeout is infinite, yet the call has to return at once: a bad handle is refused
        // before any waiting starts.
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        DWORD code = 0;
        EXPECT_FALSE(GetExitCodeThread(h, &code));
    }
    // A handle of another kind is no thread.
    DWORD code = 0;
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(mutex, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The mutex handle is still open, but a wait on it is expected to fail, even with a zero
    // timeout.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Handles, ValuesAreNeverReused)
{
    HANDLE first = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_NE(first, second);
    // Below 0x80000000 a value survives being stored in a signed 32-bit integer without turning
    // negative.
    EXPECT_LT(reinterpret_cast<uintptr_t>(second), uintptr_t{0x80000000});
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section); // the owner may enter again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    // Two enters need two leaves. After this first one the section is still owned, so the other
    // thread must stay blocked through the sleep below.
    LeaveCriticalSection(&section);
    Sleep(50);
    EXPECT_FALSE(entered); // still held once
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, CountsStayExactUnderContention)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            EnterCriticalSection(&section);
            // The read and the write are separate steps: two threads inside at once would lose an
            // increment, and the total would fall short of 3 x 20000 = 60000.
            long seen = counter;
            counter = seen + 1;
            LeaveCriticalSection(&section);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
    DeleteCriticalSection(&section);
}

TEST(Sleep, SuspendsAtLeastTheGivenTime)
{
    auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    Sleep(0); // yields and returns
}

TEST(Sleep, SignalsDoNotCutTheSleepShort)
{
    struct sigaction action
    {
    };
    // An empty handler is enough to interrupt blocking calls, while the default action of SIGUSR1
    // would end the process.
    action.sa_handler = [](int) {};
    struct sigaction previous
    {
    };
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    pthread_t sleeper = pthread_self();
    std::thread poker([&] {
        // Five signals 10 ms apart fall within the first 50 ms or so of the 120 ms sleep. A Sleep
        // that gave up when interrupted would return after about 10 ms.
        for (int i = 0; i < 5; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    auto start = std::chrono::steady_clock::now();
    Sleep(120);
    auto slept = std::chrono::steady_clock::now() - start;
    // The join comes before the old handler is restored, so no late signal can meet the default
    // action.
    poker.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(120));
}

TEST(LocalTime, MatchesTheCalendarClock)
{
    SYSTEMTIME st{};
    time_t before = time(nullptr);
    GetLocalTime(&st);
    tm local{};
    localtime_r(&before, &local);
    // tm_year counts from 1900, so 2024 is held as 124, while wYear holds the full year.
    EXPECT_EQ(st.wYear, local.tm_year + 1900);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wDayOfWeek, 6);
    EXPECT_LT(st.wMilliseconds, 1000);
    EXPECT_LE(st.wSecond, 59);
    // Within the same minute, barring a boundary between the two readings.
    if (local.tm_sec < 59)
    {
        EXPECT_EQ(st.wMinute, local.tm_min);
        EXPECT_EQ(st.wHour, local.tm_hour);
        EXPECT_EQ(st.wDay, local.tm_mday);
        EXPECT_EQ(st.wDayOfWeek, local.tm_wday);
    }
    EXPECT_EQ(sizeof(SYSTEMTIME), 16u);
}

TEST(Handles, CloseHandleClosesFilesAsWellAsKernelObjects)
{
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    // The test's own executable serves as a file that is sure to exist.
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_NE(file, mutex);
    SetLastError(0xDEADBEEF);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(GetLastError(), 0xDEADBEEFu) << "a successful close leaves the last error alone";
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

namespace
{
std::atomic<bool> g_thread_state_cleaned{false};

// Stands for a module's per-thread state whose clean-up takes a while at thread end.
struct SlowThreadState
{
    ~SlowThreadState()
    {
        // The delay exposes an early signal: if the handle were signalled as soon as the procedure
        // returned, the test would read the flag about 100 ms before it is set.
        Sleep(100);
        g_thread_state_cleaned = true;
    }
};

DWORD WINAPI use_thread_state(LPVOID)
{
    // Built when this thread first reaches the line and destroyed as the thread exits, after the
    // return value has been produced.
    thread_local SlowThreadState state;
    (void)state;
    return 0;
}
} // namespace

TEST(Threads, HandleIsSignalledAfterTheThreadsOwnCleanUp)
{
    HANDLE thread = CreateThread(nullptr, 0, use_thread_state, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(g_thread_state_cleaned);
    CloseHandle(thread);
}
