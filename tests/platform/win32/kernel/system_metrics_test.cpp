// The screen size comes from the X server's screen; without a display the system gets 1024 x 768. The query
// connection is opened once per process, so every case runs in a fresh child process.
#include <windows.h>

#include "support/temp_folder.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Metrics
{
    int cx_screen, cy_screen, cx_icon, cy_icon, unknown;
};

// Asks for the metrics in a forked child with DISPLAY set to display (or unset for null) and, when given,
// PLATFORM_REGISTRY naming a registry file.
bool metrics_in_child(const char* display, Metrics& metrics, const char* registry = nullptr)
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
        if (registry != nullptr)
            setenv("PLATFORM_REGISTRY", registry, 1);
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
        // A display number of our own, spread by process id so that parallel test runs rarely meet; the server
        // is ready once its socket accepts a connection.
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt)
        {
            int number = 300 + static_cast<int>((getpid() + attempt * 37) % 600);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (access(lock.c_str(), F_OK) == 0)
                continue;
            std::string name = ":" + std::to_string(number);
            pid_ = fork();
            if (pid_ == 0)
            {
                int null_fd = open("/dev/null", O_WRONLY);
                if (null_fd >= 0)
                {
                    dup2(null_fd, 1);
                    dup2(null_fd, 2);
                }
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            if (wait_for_server(number))
                display_ = name;
            else
                stop_server();
        }
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }

    bool wait_for_server(int number)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "/tmp/.X11-unix/X%d", number);
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            {
                pid_ = -1;
                return false;
            }
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            if (connected)
                return true;
            usleep(50 * 1000);
        }
        return false;
    }

    void stop_server()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    void TearDown() override
    {
        stop_server();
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

TEST(SystemMetrics, IconSizeFollowsTheRegistrysShellIconSize)
{
    zmvo_test::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string path = folder.write("metrics.reg",
                                          "Windows Registry Editor Version 5.00\r\n\r\n"
                                          "[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n"
                                          "\"Shell Icon Size\"=\"48\"\r\n");
    Metrics metrics{};
    ASSERT_TRUE(metrics_in_child(nullptr, metrics, path.c_str()));
    EXPECT_EQ(metrics.cx_icon, 48);
    EXPECT_EQ(metrics.cy_icon, 48);
}
