// The screen size comes from the X server's screen; without a display the system gets 1024 x 768. The query
// connection is opened once per process, so every case runs in a fresh child process.
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Metrics
{
    int cx_screen, cy_screen, cx_icon, cy_icon, unknown;
};

// Asks for the metrics in a forked child with DISPLAY set to display (or unset for null).
bool metrics_in_child(const char* display, Metrics& metrics)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(pipe_ends[0]);
        if (display != nullptr)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        Metrics answer{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXICON),
                       GetSystemMetrics(SM_CYICON), GetSystemMetrics(9999)};
        ssize_t written = write(pipe_ends[1], &answer, sizeof(answer));
        _exit(written == static_cast<ssize_t>(sizeof(answer)) ? 0 : 1);
    }
    close(pipe_ends[1]);
    ssize_t n = read(pipe_ends[0], &metrics, sizeof(metrics));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == static_cast<ssize_t>(sizeof(metrics)) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A private X server with a screen size no fallback would give; stopped with the fixture.
class PrivateServer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_ = fork();
        if (pid_ == 0)
        {
            close(pipe_ends[0]);
            std::string fd = std::to_string(pipe_ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        char number[32] = {0};
        ssize_t n = read(pipe_ends[0], number, sizeof(number) - 1);
        close(pipe_ends[0]);
        ASSERT_GT(n, 0) << "Xvfb did not start";
        display_ = ":" + std::string(number, static_cast<size_t>(n));
        while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' '))
            display_.pop_back();
    }
    void TearDown() override
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid_ = -1;
    std::string display_;
};
} // namespace

TEST(SystemMetrics, WithoutADisplayTheFallbackScreenIsUsed)
{
    Metrics metrics{};
    ASSERT_TRUE(metrics_in_child(nullptr, metrics));
    EXPECT_EQ(metrics.cx_screen, 1024);
    EXPECT_EQ(metrics.cy_screen, 768);
    EXPECT_EQ(metrics.cx_icon, 32);
    EXPECT_EQ(metrics.cy_icon, 32);
    EXPECT_EQ(metrics.unknown, 0);
}

TEST(SystemMetrics, UnreachableDisplayFallsBackToo)
{
    Metrics metrics{};
    ASSERT_TRUE(metrics_in_child(":4711", metrics));
    EXPECT_EQ(metrics.cx_screen, 1024);
    EXPECT_EQ(metrics.cy_screen, 768);
}

TEST_F(PrivateServer, ScreenSizeIsTheServersScreen)
{
    Metrics metrics{};
    ASSERT_TRUE(metrics_in_child(display_.c_str(), metrics));
    EXPECT_EQ(metrics.cx_screen, 1280);
    EXPECT_EQ(metrics.cy_screen, 720);
    EXPECT_EQ(metrics.cy_icon, 32);
}
