// The whole program as a user runs it: installed in a folder of its own with its settings file, started with
// switches and an environment, watched through the X server (its windows, the frames it draws, screenshots), given
// keys and pointer moves through XTest, and waited for through its log and its exit.
#pragma once

#include "support/pixels.h"
#include "support/temp_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own declaration, without Xlib's macros (None, Bool, Status...) in every test that uses the harness: X
// windows and key symbols are unsigned longs, as Xlib has them.
typedef struct _XDisplay Display;

namespace zmvo_test
{

// How long a test waits for the program, in milliseconds: far beyond what any step takes on a loaded machine, so
// that only a hang fails; how fast the program is belongs in the benchmarks.
constexpr int kStartBoundMs = 60000;  // a window shown, a start-up line logged
constexpr int kEndBoundMs = 20000;    // the exit once something told the program to end
constexpr int kFramesBoundMs = 60000; // a number of frames drawn

// The title of the program's render window.
extern const char kWindowTitle[];

// One variable for the program's environment: set to value, or removed when there is none.
struct EnvironmentChange
{
    std::string name;
    std::optional<std::string> value;
};

// A picture of a window (or of the whole screen) as the X server holds it.
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first

    bool empty() const
    {
        return pixels.empty();
    }
    Rgb rgb(int x, int y) const
    {
        return rgb_of(pixels[size_t(y) * size_t(width) + size_t(x)]);
    }
    // Keeps the picture as picture_path(name) + ".png".
    bool save(const std::string& name) const;
};

// One run of the installed program. A run still going when the object goes is killed and reaped.
class ProgramProcess
{
  public:
    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(ProgramProcess&& other) noexcept;
    ProgramProcess& operator=(ProgramProcess&& other) noexcept;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const
    {
        return pid_ > 0;
    }
    // True once the program has ended, looking for at most timeout_ms (0: just looks); exit_code() then says how.
    bool ends_within(int timeout_ms);
    // The exit status; -1 after a signal, or while the program runs.
    int exit_code() const;
    // Ends the program at once (SIGKILL) and reaps it.
    void kill();
    // Waits without a bound for the program's end, and reaps it: for benchmarks, which time the end to the
    // microsecond; tests use ends_within.
    void wait();
    // Sends the program a signal (SIGTERM, as a screen-saver host ends it) without waiting for anything.
    void send(int signal_number);
    // True when the program has ended by a signal (a crash); signal_number() says which.
    bool killed_by_signal() const;
    int signal_number() const;

  private:
    friend class ProgramHarness;
    explicit ProgramProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

class ProgramHarness
{
  public:
    // Copies the program into a new temporary folder (into `subfolder` below it when given) and writes
    // "[zibnmavo]\n" + settings beside it as its settings file.
    explicit ProgramHarness(const std::string& settings = "", const std::string& subfolder = "");
    // Puts the pointer back where it was before the first move_pointer, closes the X connection and removes the
    // folder. Runs are killed by their own objects, which a test declares after the harness.
    ~ProgramHarness();
    ProgramHarness(const ProgramHarness&) = delete;
    ProgramHarness& operator=(const ProgramHarness&) = delete;

    // False when the program could not be installed.
    bool installed() const
    {
        return installed_;
    }
    // The folder that holds the program, its settings file and its log.
    const std::string& folder() const
    {
        return folder_;
    }
    std::string program() const;
    // The log as it is now; "" while there is none.
    std::string log() const;
    // The settings file as it is now.
    std::string settings() const;

    // Starts the installed program in its folder with these arguments, in the test's environment changed by
    // `environment`. in_child runs in the new process just before the program replaces it: only calls that are
    // safe after fork (setrlimit, not malloc). error_file, when given, receives the program's standard error. A run
    // that could not be started has started() false.
    ProgramProcess start(const std::vector<std::string>& arguments,
                         const std::vector<EnvironmentChange>& environment = {}, void (*in_child)() = nullptr,
                         const std::string& error_file = "") const;

    // True once the log holds `text`, looking for at most timeout_ms.
    bool wait_for_log(const std::string& text, int timeout_ms = kStartBoundMs) const;

    // The test's own connection to the X server, opened at the first use; empty when there is no display.
    Display* display();
    // The viewable window titled kWindowTitle among the children of `under` (the root when 0), or 0.
    unsigned long find_window(unsigned long under = 0);
    // The same once it appears, looking for at most timeout_ms; 0 when none does.
    unsigned long wait_for_window(unsigned long under = 0, int timeout_ms = kStartBoundMs);
    // True once `count` redraws of the screen have happened from now on, waiting at most timeout_ms. Each redraw
    // is at least one frame presented (frames close together may count as one), and a frame presented before the
    // call may count as the first: two redraws mean the program drew a whole frame after the call. False at once
    // on a server without the Damage extension.
    bool wait_for_frames(int count, int timeout_ms = kFramesBoundMs);
    // The same while `program` runs: false as soon as it ends. True means it drew `count` redraws after the call
    // and was still running after the last.
    bool runs_for_frames(ProgramProcess& program, int count, int timeout_ms = kFramesBoundMs);
    // The window's picture (the whole screen for 0); empty when it cannot be read.
    Screenshot screenshot(unsigned long window = 0);

    // Input as the X server's own devices would give it, sent before these return.
    void press_key(unsigned long keysym);
    void click(unsigned button);
    void move_pointer(int x, int y);

  private:
    bool count_redraws(int count, int timeout_ms, ProgramProcess* program);

    TempFolder root_;
    std::string folder_;
    bool installed_ = false;
    Display* display_ = nullptr;
    unsigned long damage_ = 0; // redraws of the root window, counted by wait_for_frames
    int damage_event_ = 0;
    bool pointer_moved_ = false;
    int pointer_x_ = 0, pointer_y_ = 0; // where the pointer was before the first move
};

} // namespace zmvo_test
