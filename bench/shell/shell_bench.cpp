// What the shell's services cost per call: a trace while the log is off (every frame's traces), a written log
// line (open, append, close), a settings value's formatting, and one profile-file read.
#include "shell/zmvoLog.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <windows.h>

#include <benchmark/benchmark.h>

namespace
{
std::string temp_path(const char* name)
{
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps concurrent runs apart: for
    // process 1234, "on.log" becomes /tmp/zmvo-bench-1234-on.log.
    const char* base = std::getenv("TMPDIR");
    return std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zmvo-bench-" + std::to_string(getpid()) +
           "-" + name;
}

void DisabledTrace(benchmark::State& state)
{
    zmvoLog* saved = swLog;
    zmvoLog log(temp_path("off.log").c_str());
    // Trace is called without an object, so the log under test is installed through the global
    // swLog.
    swLog = &log;
    for (auto _ : state)
        zmvoLog::Trace("zmvoEngine::DoFrame() -> %d icons, %s", 42, "frame");
    // Put back before the local log is destroyed; otherwise swLog would be left dangling for the
    // next benchmark.
    swLog = saved;
}
BENCHMARK(DisabledTrace);

void WrittenLogLine(benchmark::State& state)
{
    std::string path = temp_path("on.log");
    zmvoLog* saved = swLog;
    zmvoLog log(path.c_str());
    // DisabledTrace leaves this call out; here the same message has to reach the file.
    log.SetEnabled(true);
    swLog = &log;
    for (auto _ : state)
        zmvoLog::Trace("zmvoEngine::DoFrame() -> %d icons, %s", 42, "frame");
    swLog = saved;
    unlink(path.c_str());
}
BENCHMARK(WrittenLogLine);

void FormatSettingValue(benchmark::State& state)
{
    char buffer[256];
    int value = 0;
    for (auto _ : state)
    {
        // The changing value gives each pass a new number to format, and the two barriers keep the
        // result and the buffer's contents from being optimised away.
        benchmark::DoNotOptimize(wsprintfA(buffer, "%d", value++));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FormatSettingValue);

void ReadProfileValue(benchmark::State& state)
{
    std::string path = temp_path("bench.ini");
    // Several keys give the read a section to search. Profile key names ignore case, so "emissive"
    // matches "Emissive".
    WritePrivateProfileStringA("zibnmavo", "Free Camera Delay", "50", path.c_str());
    WritePrivateProfileStringA("zibnmavo", "Sleep", "12", path.c_str());
    WritePrivateProfileStringA("zibnmavo", "Emissive", "8", path.c_str());
    char buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileStringA("zibnmavo", "emissive", "8", buffer, 256, path.c_str()));
    unlink(path.c_str());
}
BENCHMARK(ReadProfileValue);
} // namespace

BENCHMARK_MAIN();
