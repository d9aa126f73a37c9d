// FIFOs whose readers are released after a bound.
#include "support/fifo_watchdog.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zmvo_test
{

bool make_fifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0644) == 0;
}

FifoWatchdog::FifoWatchdog(std::string path, int bound_ms) : path_(std::move(path))
{
    thread_ = std::thread([this, bound_ms] { watch(bound_ms); });
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void FifoWatchdog::watch(int bound_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_)
    {
        if (stop_.wait_until(guard, deadline) == std::cv_status::timeout && !stopping_)
            break;
    }
    // Keep releasing while the test goes on: a reader that waited once may open the FIFO again.
    while (!stopping_)
    {
        // Without a waiting reader this fails at once (ENXIO); with one, both ends open and the reader sees the
        // end of the file when we close.
        int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
        {
            fired_ = true;
            close(fd);
        }
        stop_.wait_for(guard, std::chrono::milliseconds(50));
    }
}

} // namespace zmvo_test
