// How long the full-screen screen saver takes to go once the user touches a key or the mouse: from the input sent to
// the X server to the end of the process, on an idle private Xvfb. The debug log's times split it into the input's
// way to the end of the message pump, the shut-down, and what follows the shut-down (the thread's end, the exit-time
// destructors). Run: bench/e2e/exit_latency_bench (it starts its own Xvfb; DISPLAY is not needed).
#include "support/private_x_server.h"
#include "support/program_harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <benchmark/benchmark.h>
#include <X11/keysym.h>

namespace
{

using zmvo_test::PrivateXServer;
using zmvo_test::ProgramHarness;
using zmvo_test::ProgramProcess;

using Clock = std::chrono::system_clock;

// Milliseconds since local midnight, as the log writes its times.
double local_ms_of_day(Clock::time_point when)
{
    const std::time_t seconds = Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count() % 1000000;
    return (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1000.0 + double(ms) / 1000.0;
}

// The time of the log line holding `text`, in milliseconds since local midnight; -1 when there is none.
double log_time(const std::string& log, const std::string& text)
{
    const size_t found = log.find(text);
    if (found == std::string::npos)
        return -1;
    const size_t line = log.rfind('\n', found);
    const size_t start = line == std::string::npos ? 0 : line + 1;
    unsigned hour = 0, minute = 0, second = 0, ms = 0;
    if (std::sscanf(log.c_str() + start, "%*u/%*u/%*u %u:%u:%u.%u", &hour, &minute, &second, &ms) != 4)
        return -1;
    return (hour * 3600.0 + minute * 60.0 + second) * 1000.0 + ms;
}

enum class Input
{
    Key,
    MouseMove
};

void ExitLatency(benchmark::State& state, Input input)
{
    PrivateXServer server;
    if (!server.running())
    {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    // The harness's own connection (input, redraws) goes to the private server too.
    setenv("DISPLAY", server.display().c_str(), 1);
    double to_pump_end = 0, shut_down = 0, after = 0;
    for (auto _ : state)
    {
        ProgramHarness harness("debug=1\n");
        harness.move_pointer(300, 200);
        ProgramProcess program = harness.start({"/s"});
        if (!harness.wait_for_log("Starting message pump") || !harness.runs_for_frames(program, 3))
        {
            state.SkipWithError("the program did not start");
            return;
        }
        const Clock::time_point sent = Clock::now();
        if (input == Input::Key)
            harness.press_key(XK_space);
        else
            harness.move_pointer(320, 210);
        program.wait();
        const Clock::time_point ended = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - sent).count());

        const std::string log = harness.log();
        const double pump_end = log_time(log, "Finishing message pump");
        const double shut_down_end = log_time(log, "DoShutdown() <- done.");
        to_pump_end += pump_end - local_ms_of_day(sent);
        shut_down += shut_down_end - pump_end;
        after += local_ms_of_day(ended) - shut_down_end;
    }
    const double n = double(state.iterations());
    state.counters["to_pump_end_ms"] = to_pump_end / n;
    state.counters["shut_down_ms"] = shut_down / n;
    state.counters["after_shut_down_ms"] = after / n;
}

BENCHMARK_CAPTURE(ExitLatency, key_press, Input::Key)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ExitLatency, mouse_move, Input::MouseMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
