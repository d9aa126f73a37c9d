// A private Xvfb: started with -displayfd, so that the server itself picks a free display number and says it once
// it listens.
#include "support/private_x_server.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zmvo_test
{

namespace
{
// Far beyond what starting Xvfb takes on a loaded machine.
constexpr int kStartBoundMs = 30000;
} // namespace

PrivateXServer::PrivateXServer(const std::string& geometry)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(ready[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
               "+extension", "GLX", "+render", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (pid < 0)
    {
        close(ready[0]);
        return;
    }
    pid_ = pid;
    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    for (;;)
    {
        pollfd wait{ready[0], POLLIN, 0};
        if (poll(&wait, 1, kStartBoundMs) <= 0)
            break;
        char c = 0;
        const ssize_t got = read(ready[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty())
    {
        kill();
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    kill();
}

void PrivateXServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0; // ended: running() stays true only while it runs
}

} // namespace zmvo_test
