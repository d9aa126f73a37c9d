// What the engine's pump costs per frame: an idle PeekMessageA with a visible window, and a post/peek/dispatch
// round trip. Needs an X display.
#include <windows.h>

#include <benchmark/benchmark.h>

namespace
{

// Handles nothing itself, so a dispatch measures the message path and the default handling.
LRESULT CALLBACK quiet_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The static makes the window once, on first call, and both benchmarks share it. A failed creation
// is kept as null too, so each of them then skips.
HWND bench_window()
{
    static HWND hwnd = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = quiet_proc;
        wc.lpszClassName = "zmvoBenchClass";
        RegisterClassExA(&wc);
        HWND made = CreateWindowExA(0, "zmvoBenchClass", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                                    nullptr, nullptr);
        // Empties the queue of the messages that creating and showing the window left, so they are
        // not taken for benchmark traffic.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return made;
    }();
    return hwnd;
}

void BM_IdlePeek(benchmark::State& state)
{
    if (!bench_window())
    {
        state.SkipWithError("no X display");
        return;
    }
    MSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_IdlePeek);

void BM_PostPeekDispatch(benchmark::State& state)
{
    HWND hwnd = bench_window();
    if (!hwnd)
    {
        state.SkipWithError("no X display");
        return;
    }
    MSG msg;
    for (auto _ : state)
    {
        // One message in and one peek out per iteration, so the queue does not grow however long
        // the run.
        PostMessageA(hwnd, WM_USER, 0, 0);
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessageA(&msg));
    }
}
BENCHMARK(BM_PostPeekDispatch);

} // namespace

BENCHMARK_MAIN();
