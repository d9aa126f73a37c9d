// An X server of one test's own (Xvfb on a display number the server picks), for tests that kill the server under
// the program or that must not share the display.
#pragma once

#include <string>
#include <sys/types.h>

namespace zmvo_test
{

class PrivateXServer
{
  public:
    // Starts Xvfb with one screen of the given geometry ("1024x768x24") and GLX, and waits until it takes
    // connections; running() is false when it could not be started.
    explicit PrivateXServer(const std::string& geometry = "1024x768x24");
    // Kills the server if it still runs.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const
    {
        return pid_ > 0;
    }
    // The DISPLAY value that names it (":93").
    const std::string& display() const
    {
        return display_;
    }
    // Ends the server at once (SIGKILL), the way a crash or a killed session ends it, and reaps it.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace zmvo_test
