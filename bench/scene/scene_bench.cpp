// The whole screen saver against a simple GL screen saver, side by side on private Xvfb servers with llvmpipe: the
// program full screen on a fixture desktop (30 items and a wallpaper), then XScreenSaver's flipscreen3d on the same
// kind of server, then the device's empty frame (clear and present). Frames are the swaps each process makes,
// counted by a preloaded swap counter over a fixed window that starts 3 s after the first one; cores used are the
// process's user + system time over that window; resident memory is read at its end. Every ratio comes from one
// run, so that a machine shared with other work slows both sides alike.
//
// Run through bench/scene/run, which builds it and installs the reference. Options:
//   --sizes 1920x1080,1024x768   the screens
//   --seconds 8                  the measured window
//   --items 30                   desktop items (--items 50,200,1000 with --scaling: the program alone, per count)
//   --scaling                    frame cost against the item count instead of the side-by-side table
//   --zibs 16,50                 with --scaling: against the herd's size ("Additional Zib Number") instead
//   --startup                    where the time to the first frame goes: the program once with its log on, the
//                                times of its start-up lines after exec
//   --repeat 3                   rounds of the program and the reference in turn; each round's ratio, then the
//                                medians
//   --profile FILE               also records the program with perf (call graphs) over the window at the first size
//                                and prints where each frame's CPU time goes
//   --profile-only FILE          only that, at every size
#include "scene_desktop.h"
#include "support/private_x_server.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"
#include "swap_counter.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

const char kReference[] = "/usr/libexec/xscreensaver/flipscreen3d";
// Far beyond any start-up on a loaded machine; only a hang reaches it.
constexpr double kFirstFrameBoundS = 90.0;
constexpr double kSettleS = 3.0;

struct Options
{
    std::vector<std::pair<int, int>> sizes{{1920, 1080}, {1024, 768}};
    double seconds = 8.0;
    std::vector<int> items{30};
    bool scaling = false;
    std::vector<int> zibs;
    int repeat = 1;
    bool startup = false;
    std::string profile;
    bool profile_only = false;
};

unsigned long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (unsigned long long)t.tv_sec * 1000000000ull + (unsigned long long)t.tv_nsec;
}

void sleep_s(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The record a child's swap counter writes, mapped here before the child starts.
class SwapRecord
{
  public:
    SwapRecord() : path_(folder_.write("swaps", std::string(sizeof(swap_record), '\0')))
    {
        const int fd = open(path_.c_str(), O_RDWR);
        void* mapped =
            fd >= 0 ? mmap(nullptr, sizeof(swap_record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (fd >= 0)
            close(fd);
        record_ = mapped == MAP_FAILED ? nullptr : static_cast<swap_record*>(mapped);
    }
    ~SwapRecord()
    {
        if (record_)
            munmap(record_, sizeof(swap_record));
    }
    SwapRecord(const SwapRecord&) = delete;
    SwapRecord& operator=(const SwapRecord&) = delete;

    const std::string& path() const
    {
        return path_;
    }
    swap_record* get() const
    {
        return record_;
    }
    unsigned long long swaps() const
    {
        return __atomic_load_n(&record_->swaps, __ATOMIC_ACQUIRE);
    }

  private:
    zmvo_test::TempFolder folder_;
    std::string path_;
    swap_record* record_ = nullptr;
};

// The record of the child being started: its exec time is written there between fork and exec.
swap_record* g_starting = nullptr;

void note_exec()
{
    if (g_starting)
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        g_starting->exec_ns = (unsigned long long)t.tv_sec * 1000000000ull + (unsigned long long)t.tv_nsec;
    }
}

// Seconds of user + system time of every thread of the process so far; negative once it has gone.
double cpu_seconds(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file)
        return -1;
    char text[2048] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[got] = 0;
    const char* after = std::strrchr(text, ')');
    if (!after)
        return -1;
    std::istringstream fields(after + 2);
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
    for (int k = 3; k <= 15 && (fields >> field); ++k)
    {
        if (k == 14)
            utime = std::stoull(field);
        if (k == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A "Name: value kB" line of /proc/PID/status, in MiB.
double status_mib(pid_t pid, const char* name)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    char line[256];
    double mib = 0;
    const size_t length = std::strlen(name);
    while (file && std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
        {
            mib = std::atof(line + length + 1) / 1024.0;
            break;
        }
    if (file)
        std::fclose(file);
    return mib;
}

// A child process started with the swap counter preloaded; killed and reaped when the object goes.
class Child
{
  public:
    Child(const std::vector<std::string>& arguments, const SwapRecord& record, const std::string& where = "")
    {
        std::vector<std::string> env_texts;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "SWAP_COUNTER_FILE=", 18) != 0)
                env_texts.push_back(*e);
        env_texts.push_back(std::string("LD_PRELOAD=") + SWAP_COUNTER_LIBRARY);
        env_texts.push_back("SWAP_COUNTER_FILE=" + record.path());
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env_texts)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        g_starting = record.get();
        pid_ = fork();
        if (pid_ == 0)
        {
            if (!where.empty() && chdir(where.c_str()) != 0)
                _exit(127);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
            {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            note_exec();
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const
    {
        return pid_;
    }

  private:
    pid_t pid_ = -1;
};

struct Measure
{
    bool ok = false;
    std::string why;
    double fps = 0, cores = 0, rss_mib = 0, first_frame_ms = 0;
    double frame_ms() const
    {
        return fps > 0 ? 1000.0 / fps : 0;
    }
};

// The program's numbers over the window: waits for the first frame, lets kSettleS pass, then counts.
Measure measure(pid_t pid, const SwapRecord& record, double seconds, const std::string& perf_file = "")
{
    Measure m;
    const unsigned long long start = now_ns();
    while (record.swaps() == 0)
    {
        if (cpu_seconds(pid) < 0 || waitpid(pid, nullptr, WNOHANG) == pid)
        {
            m.why = "ended before its first frame";
            return m;
        }
        if (double(now_ns() - start) / 1e9 > kFirstFrameBoundS)
        {
            m.why = "no frame within the bound";
            return m;
        }
        sleep_s(0.005);
    }
    const swap_record* r = record.get();
    m.first_frame_ms = double(r->first_ns - r->exec_ns) / 1e6;
    sleep_s(double(r->first_ns + (unsigned long long)(kSettleS * 1e9)) / 1e9 - double(now_ns()) / 1e9);

    pid_t perf = -1;
    if (!perf_file.empty())
    {
        const std::string target = std::to_string(pid), duration = std::to_string(seconds);
        perf = fork();
        if (perf == 0)
        {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("perf", "perf", "record", "-q", "-N", "-F", "400", "--call-graph", "dwarf,16384", "-p",
                   target.c_str(), "-o", perf_file.c_str(), "--", "sleep", duration.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    const unsigned long long swaps0 = record.swaps(), t0 = now_ns();
    const double cpu0 = cpu_seconds(pid);
    sleep_s(seconds);
    const unsigned long long swaps1 = record.swaps(), t1 = now_ns();
    const double cpu1 = cpu_seconds(pid);
    m.rss_mib = status_mib(pid, "VmRSS");
    if (perf > 0)
        waitpid(perf, nullptr, 0);
    if (cpu0 < 0 || cpu1 < 0)
    {
        m.why = "ended during the window";
        return m;
    }
    const double wall = double(t1 - t0) / 1e9;
    m.fps = double(swaps1 - swaps0) / wall;
    m.cores = (cpu1 - cpu0) / wall;
    m.ok = true;
    return m;
}

void print_profile(const std::string& file, double frames, double cpu_seconds_total);

// The installed program; with a perf file, its profile is read while the installed copy perf saw still exists.
Measure run_ours(int sleep, double seconds, const std::string& perf_file = "", const std::string& settings = "")
{
    zmvo_test::ProgramHarness harness("Sleep=" + std::to_string(sleep) + "\n" + settings);
    if (!harness.installed())
        return Measure{false, "not installed"};
    SwapRecord record;
    Measure m;
    {
        Child child({harness.program(), "/s"}, record, harness.folder());
        m = measure(child.pid(), record, seconds, perf_file);
    }
    if (!perf_file.empty() && m.ok)
    {
        std::printf("\nprofile (perf, %.1f fps while recorded, %.2f cores):\n", m.fps, m.cores);
        print_profile(perf_file, m.fps * seconds, m.cores * seconds);
    }
    return m;
}

Measure run_reference(double seconds)
{
    SwapRecord record;
    Child child({kReference, "-root", "-delay", "0"}, record);
    return measure(child.pid(), record, seconds);
}

Measure run_empty(double seconds)
{
    SwapRecord record;
    Child child({EMPTY_FRAME_PROGRAM}, record);
    return measure(child.pid(), record, seconds);
}

// The round whose fps ratio is the median one (its own figures, so that each ratio printed is one round's); the
// program's or the reference's side of it.
Measure median(const std::vector<Measure>& ours, const std::vector<Measure>& reference, bool our_side)
{
    std::vector<std::pair<double, size_t>> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        if (ours[i].ok && reference[i].ok && reference[i].fps > 0)
            ratios.emplace_back(ours[i].fps / reference[i].fps, i);
    if (ratios.empty())
        return our_side ? ours.front() : reference.front();
    std::sort(ratios.begin(), ratios.end());
    const size_t at = ratios[ratios.size() / 2].second;
    return our_side ? ours[at] : reference[at];
}

std::string cell(const Measure& m, double value, const char* format)
{
    if (!m.ok)
        return "(" + m.why + ")";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string ratio(const Measure& a, double x, const Measure& b, double y)
{
    if (!a.ok || !b.ok || y == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", x / y);
    return text;
}

void row(const char* name, const std::string& ours, const std::string& reference, const std::string& r)
{
    std::printf("  %-34s %14s %14s %8s\n", name, ours.c_str(), reference.c_str(), r.c_str());
}

// ---- Where the frame's CPU time goes, from perf's call graphs

// The frame's phases, each known by the function that does it; a sample belongs to the innermost one on its stack.
struct Phase
{
    const char* function;
    const char* name;
};
const Phase kPhases[] = {
    {"Device::Clear", "clear"},
    {"zmvoEngine::AdvanceAmbient", "update: ambient"},
    {"zmvoEngine::UpdateHerd", "update: herd"},
    {"zmvoEngine::UpdateLamps", "update: lamps"},
    {"zmvoEngine::UpdateMavo", "update: Mavo"},
    {"zmvoMavo::Update", "update: Mavo"},
    {"zmvoLightManager::", "update: lights"},
    {"neSimulator::Advance", "physics"},
    {"zmvoEngine::UpdateCamera", "update: camera"},
    {"cleanupFallenIcons", "update: fallen icons"},
    {"zmvoDesktop::RenderFloor", "draw: floor"},
    {"zmvoDesktop::RenderIcons", "draw: icons"},
    {"zmvoDesktop::RenderTitles", "draw: titles"},
    {"zmvoDesktop::Render", "draw: desktop (inlined)"},
    {"zmvoEngine::RenderHerd", "draw: herd"},
    {"zmvoEngine::RenderLamps", "draw: lamps"},
    {"zmvoEngine::RenderMavo", "draw: Mavo"},
    {"zmvoMavo::Render", "draw: Mavo"},
    {"zmvoEngine::RenderPhysicsDebug", "draw: physics view"},
    {"zmvoEngine::UpdateCredits", "credits (update + draw)"},
    {"Device::Present", "present"},
    {"zmvoEngine::DoFrame", "frame: other"},
};

void print_profile(const std::string& file, double frames, double cpu_seconds_total)
{
    const std::string command = "perf script --no-inline -F comm,tid,ip,sym -i '" + file + "' 2>/dev/null";
    std::FILE* script = popen(command.c_str(), "r");
    if (!script)
        return;
    std::map<std::string, double> by_phase;
    double total = 0;
    std::string comm;
    std::string phase;
    bool in_sample = false;
    auto close_sample = [&] {
        if (!in_sample)
            return;
        std::string where = phase;
        if (where.empty())
            where = comm.rfind("llvmpipe", 0) == 0 ? "llvmpipe threads (rasterising)" : "other: thread " + comm;
        by_phase[where] += 1;
        total += 1;
        in_sample = false;
    };
    char line[4096];
    while (std::fgets(line, sizeof line, script))
    {
        if (line[0] == '\n')
        {
            close_sample();
            continue;
        }
        if (line[0] != '\t')
        {
            close_sample();
            in_sample = true;
            phase.clear();
            std::istringstream words(line);
            words >> comm;
            continue;
        }
        if (!phase.empty())
            continue; // the innermost phase is already known
        for (const Phase& p : kPhases)
            if (std::strstr(line, p.function))
            {
                phase = p.name;
                break;
            }
    }
    close_sample();
    pclose(script);
    if (total == 0)
    {
        std::printf("  (no samples)\n");
        return;
    }
    std::vector<std::pair<double, std::string>> sorted;
    for (const auto& [name, count] : by_phase)
        sorted.emplace_back(count, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("  %-40s %8s %12s\n", "where (innermost phase on the stack)", "share", "CPU ms/frame");
    for (const auto& [count, name] : sorted)
        std::printf("  %-40s %7.1f%% %12.2f\n", name.c_str(), 100.0 * count / total,
                    frames > 0 ? 1000.0 * cpu_seconds_total * (count / total) / frames : 0.0);
}

// Milliseconds since local midnight of a log line's time ("2026/12/19 07:19:48.953"), -1 when it has none.
double log_line_ms(const std::string& line)
{
    unsigned hour = 0, minute = 0, second = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%*u/%*u/%*u %u:%u:%u.%u", &hour, &minute, &second, &ms) != 4)
        return -1;
    return (hour * 3600.0 + minute * 60.0 + second) * 1000.0 + ms;
}

// The program once with its log on: the log's start-up lines, each at its time after exec, then the first frame.
void print_startup(double seconds)
{
    zmvo_test::ProgramHarness harness("Sleep=0\nDebug=1\n");
    if (!harness.installed())
        return;
    SwapRecord record;
    // The log writes local wall-clock times; exec is on the monotonic clock: the offset between the two, now.
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    Measure m;
    {
        Child child({harness.program(), "/s"}, record, harness.folder());
        m = measure(child.pid(), record, std::min(seconds, 1.0));
    }
    if (!m.ok)
    {
        std::printf("  (%s)\n", m.why.c_str());
        return;
    }
    const double mono_ms = mono.tv_sec * 1000.0 + mono.tv_nsec / 1e6;
    const std::time_t now = real.tv_sec;
    std::tm local{};
    localtime_r(&now, &local);
    const double real_ms_of_day =
        (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1000.0 + real.tv_nsec / 1e6;
    const double exec_ms_of_day = real_ms_of_day + (double(record.get()->exec_ns) / 1e6 - mono_ms);
    const char* const kMarks[] = {
        "Calling Direct3DCreate9", "Direct3DCreate9() done",       "Calling CreateDevice",
        "CreateDevice() done",     "D3DXCreateTextureFromFileEx(", "D3DXCreateTextureFromFileEx() done",
        "Calling TokamakInit",     "TokamakInit() done",           "Starting message pump"};
    std::istringstream log(harness.log());
    std::string line;
    size_t next = 0;
    std::printf("  %10s  %s\n", "ms", "after exec");
    while (std::getline(log, line) && next < sizeof kMarks / sizeof kMarks[0])
        for (size_t k = next; k < sizeof kMarks / sizeof kMarks[0]; ++k)
            if (line.find(kMarks[k]) != std::string::npos && log_line_ms(line) >= 0)
            {
                const size_t tab = line.find('\t');
                std::printf("  %10.0f  %s\n", log_line_ms(line) - exec_ms_of_day,
                            tab == std::string::npos ? line.c_str() : line.c_str() + tab + 1);
                next = k + 1;
                break;
            }
    std::printf("  %10.0f  first frame presented\n", m.first_frame_ms);
}

std::vector<int> parse_list(const std::string& text)
{
    std::vector<int> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::atoi(item.c_str()));
    return values;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--sizes" && has_value)
        {
            o.sizes.clear();
            std::istringstream in(argv[++i]);
            std::string item;
            while (std::getline(in, item, ','))
            {
                int w = 0, h = 0;
                if (std::sscanf(item.c_str(), "%dx%d", &w, &h) != 2)
                    return false;
                o.sizes.emplace_back(w, h);
            }
        }
        else if (a == "--seconds" && has_value)
            o.seconds = std::atof(argv[++i]);
        else if (a == "--items" && has_value)
            o.items = parse_list(argv[++i]);
        else if (a == "--scaling")
            o.scaling = true;
        else if (a == "--zibs" && has_value)
            o.zibs = parse_list(argv[++i]);
        else if (a == "--startup")
            o.startup = true;
        else if (a == "--repeat" && has_value)
            o.repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--profile" && has_value)
            o.profile = argv[++i];
        else if (a == "--profile-only" && has_value)
        {
            o.profile = argv[++i];
            o.profile_only = true;
        }
        else
            return false;
    }
    return !o.sizes.empty() && !o.items.empty() && o.seconds > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
    {
        std::fprintf(stderr, "usage: scene_bench [--sizes WxH,...] [--seconds S] [--items N,...] [--scaling] "
                             "[--profile FILE]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("scene benchmark: window %.1f s after the first frame + %.0f s; llvmpipe; %ld cores online\n",
                o.seconds, kSettleS, sysconf(_SC_NPROCESSORS_ONLN));
    for (const auto& [w, h] : o.sizes)
    {
        zmvo_test::PrivateXServer server(std::to_string(w) + "x" + std::to_string(h) + "x24");
        if (!server.running())
        {
            std::fprintf(stderr, "scene_bench: Xvfb could not be started\n");
            return 1;
        }
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (o.scaling && !o.zibs.empty())
        {
            std::printf("\n%dx%d, \"Sleep\" 0, %d items: frame cost against the herd\n", w, h, o.items.front());
            std::printf("  %8s %10s %10s %8s %10s\n", "Zibs", "fps", "frame ms", "cores", "RSS MiB");
            SceneDesktop desktop(o.items.front());
            for (int n : o.zibs)
            {
                const Measure m = run_ours(0, o.seconds, "", "Additional Zib Number=" + std::to_string(n) + "\n");
                if (!m.ok)
                    std::printf("  %8d (%s)\n", n, m.why.c_str());
                else
                    std::printf("  %8d %10.1f %10.2f %8.2f %10.1f\n", n, m.fps, m.frame_ms(), m.cores, m.rss_mib);
                std::fflush(stdout);
            }
            continue;
        }
        if (o.scaling)
        {
            std::printf("\n%dx%d, \"Sleep\" 0: frame cost against desktop items\n", w, h);
            std::printf("  %8s %10s %10s %8s %10s\n", "items", "fps", "frame ms", "cores", "RSS MiB");
            for (int n : o.items)
            {
                SceneDesktop desktop(n);
                const Measure m = run_ours(0, o.seconds);
                if (!m.ok)
                    std::printf("  %8d (%s)\n", n, m.why.c_str());
                else
                    std::printf("  %8d %10.1f %10.2f %8.2f %10.1f\n", n, m.fps, m.frame_ms(), m.cores, m.rss_mib);
                std::fflush(stdout);
            }
            continue;
        }
        SceneDesktop desktop(o.items.front());
        if (o.startup)
        {
            std::printf("\n%dx%d, %d items: start-up, a cold start then a warm one (the driver's shader cache "
                        "filled)\n",
                        w, h, o.items.front());
            print_startup(o.seconds);
            print_startup(o.seconds);
            continue;
        }
        if (o.profile_only)
        {
            std::printf("\n%dx%d, %d items, \"Sleep\" 0:", w, h, o.items.front());
            run_ours(0, o.seconds, o.profile);
            continue;
        }
        const bool profile = !o.profile.empty() && w == o.sizes.front().first && h == o.sizes.front().second;
        std::vector<Measure> our_rounds, reference_rounds;
        for (int round = 0; round < o.repeat; ++round)
        {
            our_rounds.push_back(run_ours(0, o.seconds));
            reference_rounds.push_back(run_reference(o.seconds));
            if (o.repeat > 1)
                std::printf("  round %d at %dx%d: ours %.1f fps, reference %.1f fps, ratio %s\n", round + 1, w, h,
                            our_rounds.back().fps, reference_rounds.back().fps,
                            ratio(our_rounds.back(), our_rounds.back().fps, reference_rounds.back(),
                                  reference_rounds.back().fps)
                                .c_str());
            std::fflush(stdout);
        }
        const Measure ours = median(our_rounds, reference_rounds, true);
        const Measure reference = median(our_rounds, reference_rounds, false);
        const Measure ours12 = run_ours(12, o.seconds);
        const Measure empty = run_empty(o.seconds);
        std::printf("\n%dx%d, %d items, wallpaper 1920x1080 JPEG stretched, the median of %d rounds\n", w, h,
                    o.items.front(), o.repeat);
        row("", "ours", "flipscreen3d", "ratio");
        row("fps, \"Sleep\" 0", cell(ours, ours.fps, "%.1f"), cell(reference, reference.fps, "%.1f"),
            ratio(ours, ours.fps, reference, reference.fps));
        row("frame ms", cell(ours, ours.frame_ms(), "%.2f"), cell(reference, reference.frame_ms(), "%.2f"),
            ratio(ours, ours.frame_ms(), reference, reference.frame_ms()));
        row("cores used", cell(ours, ours.cores, "%.2f"), cell(reference, reference.cores, "%.2f"),
            ratio(ours, ours.cores, reference, reference.cores));
        row("resident MiB", cell(ours, ours.rss_mib, "%.1f"), cell(reference, reference.rss_mib, "%.1f"),
            ratio(ours, ours.rss_mib, reference, reference.rss_mib));
        row("exec to first frame ms", cell(ours, ours.first_frame_ms, "%.0f"),
            cell(reference, reference.first_frame_ms, "%.0f"),
            ratio(ours, ours.first_frame_ms, reference, reference.first_frame_ms));
        row("\"Sleep\" 12: fps", cell(ours12, ours12.fps, "%.1f"), "", "");
        row("\"Sleep\" 12: cores used", cell(ours12, ours12.cores, "%.2f"), "", "");
        row("empty frame ms (clear + present)", cell(empty, empty.frame_ms(), "%.2f"),
            cell(reference, reference.frame_ms(), "%.2f"),
            ratio(empty, empty.frame_ms(), reference, reference.frame_ms()));
        row("empty frame cores used", cell(empty, empty.cores, "%.2f"), "", "");
        std::fflush(stdout);
        if (profile)
        {
            std::printf("\n%dx%d, \"Sleep\" 0:", w, h);
            run_ours(0, o.seconds, o.profile);
            std::fflush(stdout);
        }
    }
    return 0;
}
