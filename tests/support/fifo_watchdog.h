// A FIFO in a fixture and a watchdog over it: a reader that waits on the FIFO is released after a bound, so that a
// hang fails its test instead of stopping the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zmvo_test
{

// Makes a FIFO at path (its parent folder must exist); false when it cannot be made.
bool make_fifo(const std::string& path);

class FifoWatchdog
{
  public:
    // Watches the FIFO at path for bound_ms: if a reader is still waiting to open it then, the watchdog opens it
    // for writing and closes it again, which hands the reader an end of file, and counts that as having fired.
    FifoWatchdog(std::string path, int bound_ms);
    // Stops watching (at once when it has not fired).
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True once a reader had to be released: the code under test waited on the FIFO.
    bool fired() const
    {
        return fired_;
    }

  private:
    void watch(int bound_ms);

    std::string path_;
    std::atomic<bool> fired_{false};
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace zmvo_test
