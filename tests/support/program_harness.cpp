// The whole-program harness: a private install per test, runs started with fork and execve, and the X server
// watched for windows and redraws (Damage) and driven through XTest.
#include "support/program_harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

// Installs a copy of the program in a temporary folder, runs it as a child process and observes it
// through its log, its exit status and the X server. ProgramHarness::start forks and hands the pid
// to a ProgramProcess, which from then on is the one to signal and reap it. The X side shares one
// connection, opened at first use by display(), and one Damage object on the root window, kept
// between calls. Waits with a bound look first and check the deadline afterwards, except for the
// redraw count, which sleeps on the connection.
extern char** environ;

namespace fs = std::filesystem;

namespace zmvo_test
{

const char kWindowTitle[] = "Zib'n Mavo window";

namespace
{

using Clock = std::chrono::steady_clock;

// Taken from the steady clock, so a change of the system time neither shortens nor stretches a
// wait.
Clock::time_point deadline_after(int timeout_ms)
{
    return Clock::now() + std::chrono::milliseconds(timeout_ms);
}

// The process environment with the changes applied, as "name=value" texts.
std::vector<std::string> environment_with(const std::vector<EnvironmentChange>& changes)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        bool changed = false;
        // The "=" is part of the comparison, so a change to HOME replaces "HOME=/x" but leaves
        // "HOMEPAGE=y" alone.
        for (const EnvironmentChange& c : changes)
            changed = changed || text.compare(0, c.name.size() + 1, c.name + "=") == 0;
        if (!changed)
            out.push_back(text);
    }
    // A change without a value was filtered out above and is not added again, which removes the
    // variable.
    for (const EnvironmentChange& c : changes)
        if (c.value)
            out.push_back(c.name + "=" + *c.value);
    return out;
}

// The pointers lead into the strings of texts, so texts must outlive the result and stay
// unmodified. The null at the end is the terminator execve requires.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

bool Screenshot::save(const std::string& name) const
{
    return save_png(picture_path(name) + ".png", pixels, unsigned(width), unsigned(height));
}

ProgramProcess::~ProgramProcess()
{
    if (started() && !ended_)
        kill();
}

ProgramProcess::ProgramProcess(ProgramProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_), ended_(other.ended_)
{
    // The source no longer counts as started, so its destructor cannot kill the run that now
    // belongs here.
    other.pid_ = -1;
}

ProgramProcess& ProgramProcess::operator=(ProgramProcess&& other) noexcept
{
    if (this != &other)
    {
        // A run still held here is killed and reaped before its pid is overwritten; otherwise
        // nothing would be left to end it.
        if (started() && !ended_)
            kill();
        pid_ = other.pid_;
        status_ = other.status_;
        ended_ = other.ended_;
        other.pid_ = -1;
    }
    return *this;
}

bool ProgramProcess::ends_within(int timeout_ms)
{
    if (!started())
        return false;
    const Clock::time_point end = deadline_after(timeout_ms);
    for (;;)
    {
        // ended_ is tested first because a reaped pid must not be waited for again. WNOHANG
        // returns 0 while the child runs, so a timeout of 0 makes one look and returns.
        if (ended_ || waitpid(pid_, &status_, WNOHANG) == pid_)
        {
            ended_ = true;
            return true;
        }
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ProgramProcess::exit_code() const
{
    // status_ means something only after the reaping, and WEXITSTATUS only for a normal exit; -1
    // stands for the other cases.
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ProgramProcess::killed_by_signal() const
{
    return ended_ && WIFSIGNALED(status_);
}

int ProgramProcess::signal_number() const
{
    return killed_by_signal() ? WTERMSIG(status_) : 0;
}

void ProgramProcess::wait()
{
    if (!started() || ended_)
        return;
    // A signal handled in the test process can interrupt waitpid; the loop then resumes the wait.
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR)
    {
    }
    ended_ = true;
}

void ProgramProcess::send(int signal_number)
{
    // Once the child is reaped the system may give its pid to another process, so nothing is sent
    // after that.
    if (started() && !ended_)
        ::kill(pid_, signal_number);
}

void ProgramProcess::kill()
{
    if (!started() || ended_)
        return;
    ::kill(pid_, SIGKILL);
    // Reaping also fills status_: killed_by_signal() is then true with SIGKILL, unless the program
    // had already ended by itself, in which case its own status is kept.
    waitpid(pid_, &status_, 0);
    ended_ = true;
}

ProgramHarness::ProgramHarness(const std::string& settings, const std::string& subfolder)
{
    if (root_.path().empty())
        return;
    folder_ = subfolder.empty() ? root_.path() : root_.folder(subfolder);
    std::error_code error;
    // The error_code overload reports failure without throwing; installed_ then stays false and
    // start() gives back a run that never started.
    fs::copy_file(ZMVO_PROGRAM, program(), error);
    if (error)
        return;
    write_text(folder_ + "/zibnmavo.ini", "[zibnmavo]\n" + settings);
    installed_ = true;
}

ProgramHarness::~ProgramHarness()
{
    if (display_ != nullptr)
    {
        // Without a window manager the keyboard follows the pointer: later tests on this display expect it back.
        if (pointer_moved_)
        {
            // Screen -1 means the screen the pointer is on. XSync waits until the server has
            // handled the move, before the connection closes.
            XTestFakeMotionEvent(display_, -1, pointer_x_, pointer_y_, CurrentTime);
            XSync(display_, False);
        }
        XCloseDisplay(display_);
    }
}

std::string ProgramHarness::program() const
{
    return folder_ + "/zibnmavo";
}

std::string ProgramHarness::log() const
{
    return read_text(folder_ + "/zibnmavo.log");
}

std::string ProgramHarness::settings() const
{
    return read_text(folder_ + "/zibnmavo.ini");
}

ProgramProcess ProgramHarness::start(const std::vector<std::string>& arguments,
                                     const std::vector<EnvironmentChange>& environment, void (*in_child)(),
                                     const std::string& error_file) const
{
    if (!installed_)
        return ProgramProcess();
    // Everything the child needs is made here: between fork and exec only async-signal-safe calls are allowed.
    std::vector<std::string> argv_texts{program()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = environment_with(environment);
    // argv and envp point into the two text vectors, which must not change from here until the
    // fork.
    std::vector<char*> argv = pointers_to(argv_texts), envp = pointers_to(env_texts);
    const std::string where = folder_;
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(where.c_str()) != 0)
            _exit(127);
        if (!error_file.empty())
        {
            // Opened after chdir, so a relative error_file lands in the install folder. O_CLOEXEC
            // closes this descriptor at exec, while the copy dup2 puts on standard error stays
            // open.
            const int fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                _exit(127);
        }
        if (in_child != nullptr)
            in_child();
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers inherited from the test process. A
        // failed exec therefore shows as a started run with exit code 127.
        _exit(127);
    }
    // When fork fails pid is -1, which started() reports as false.
    return ProgramProcess(pid);
}

bool ProgramHarness::wait_for_log(const std::string& text, int timeout_ms) const
{
    const Clock::time_point end = deadline_after(timeout_ms);
    for (;;)
    {
        if (log().find(text) != std::string::npos)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Display* ProgramHarness::display()
{
    // A failed open leaves display_ null, so the next call tries again.
    if (display_ == nullptr)
        display_ = XOpenDisplay(nullptr);
    return display_;
}

unsigned long ProgramHarness::find_window(unsigned long under)
{
    Display* d = display();
    if (d == nullptr)
        return 0;
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d, under != 0 ? under : DefaultRootWindow(d), &root, &up, &children, &count))
        return 0;
    // Only direct children are looked at, and the first match ends the search. A window with the
    // right title that is not yet viewable is passed over, so wait_for_window keeps polling until
    // it is shown.
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(d, children[i], &name) && name != nullptr)
        {
            if (std::strcmp(name, kWindowTitle) == 0 && XGetWindowAttributes(d, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    // The server's list of children is allocated by Xlib and is the caller's to free.
    if (children != nullptr)
        XFree(children);
    return found;
}

unsigned long ProgramHarness::wait_for_window(unsigned long under, int timeout_ms)
{
    const Clock::time_point end = deadline_after(timeout_ms);
    for (;;)
    {
        const unsigned long found = find_window(under);
        if (found != 0 || Clock::now() >= end)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ProgramHarness::wait_for_frames(int count, int timeout_ms)
{
    return count_redraws(count, timeout_ms, nullptr);
}

bool ProgramHarness::runs_for_frames(ProgramProcess& program, int count, int timeout_ms)
{
    // The second look catches a program that ended after the last redraw was counted.
    return count_redraws(count, timeout_ms, &program) && !program.ends_within(0);
}

bool ProgramHarness::count_redraws(int count, int timeout_ms, ProgramProcess* program)
{
    Display* d = display();
    if (d == nullptr)
        return false;
    // Created once and reused by later calls, which is why old reports and old damage must be
    // cleared below.
    if (damage_ == 0)
    {
        int error_base = 0;
        if (!XDamageQueryExtension(d, &damage_event_, &error_base))
            return false;
        damage_ = XDamageCreate(d, DefaultRootWindow(d), XDamageReportNonEmpty);
    }
    // What was drawn before now does not count: drop the reports already on their way, then empty the damage. In
    // this order, because a report comes only when the damage turns from empty to non-empty: damage left in place
    // after its report was dropped would never be reported again.
    XSync(d, False);
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
    }
    XDamageSubtract(d, damage_, None, None);
    XFlush(d);
    const Clock::time_point end = deadline_after(timeout_ms);
    int seen = 0;
    while (seen < count)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || (program != nullptr && program->ends_within(0)))
            return false;
        pollfd ready{ConnectionNumber(d), POLLIN, 0};
        // Sleeps at most 50 ms at a time, so that the end of the program is noticed soon even when
        // no redraw arrives. With 20 ms left it sleeps no longer than 20.
        poll(&ready, 1, int(std::min<long long>(left, 50)));
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            // Extension events are numbered from a base the server assigns, so the type is
            // compared with that base plus XDamageNotify.
            if (event.type == damage_event_ + XDamageNotify)
            {
                ++seen;
                // Empty again, so that the next redraw reports anew.
                XDamageSubtract(d, damage_, None, None);
                XFlush(d);
            }
        }
    }
    return true;
}

Screenshot ProgramHarness::screenshot(unsigned long window)
{
    Screenshot shot;
    Display* d = display();
    if (d == nullptr)
        return shot;
    const Window target = window != 0 ? window : DefaultRootWindow(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, target, &attributes))
        return shot;
    XImage* image =
        XGetImage(d, target, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.reserve(size_t(shot.width) * size_t(shot.height));
    // Row by row from the top, the order Screenshot::rgb() indexes: in a picture 100 wide, (5, 2)
    // is element 205. The mask clears whatever lies above the low 24 bits.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return shot;
}

void ProgramHarness::press_key(unsigned long keysym)
{
    Display* d = display();
    if (d == nullptr)
        return;
    // XTest takes key codes, so the symbol is translated through the server's keyboard map. No
    // modifier is pressed with it. The release follows at once, so that no key stays down for
    // later tests.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), False, CurrentTime);
    XSync(d, False);
}

void ProgramHarness::click(unsigned button)
{
    Display* d = display();
    if (d == nullptr)
        return;
    // Goes to whatever lies under the pointer, so move_pointer comes first when the place matters.
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
}

void ProgramHarness::move_pointer(int x, int y)
{
    Display* d = display();
    if (d == nullptr)
        return;
    // Only the first move records the position: from (10, 10) to (100, 100) and then (200, 200),
    // the destructor still goes back to (10, 10).
    if (!pointer_moved_)
    {
        Window root = 0, child = 0;
        int window_x = 0, window_y = 0;
        unsigned int mask = 0;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &pointer_x_, &pointer_y_, &window_x, &window_y, &mask);
        pointer_moved_ = true;
    }
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

} // namespace zmvo_test
