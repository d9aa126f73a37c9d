// Regular files opened without blocking and checked through their own descriptor.
#include "common/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::common
{
namespace
{

// Reads all of an open regular file into content (resized to fit); false with errno.
template <typename Bytes> bool read_all(int fd, size_t limit, Bytes& content)
{
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0)
        return false;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit)
    {
        errno = EFBIG;
        return false;
    }
    try
    {
        content.clear();
        // The size fstat gave, plus what a file still growing adds, up to the limit.
        content.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        for (;;)
        {
            if (done == content.size())
            {
                if (content.size() >= limit)
                {
                    char probe;
                    ssize_t more = read(fd, &probe, 1);
                    if (more > 0)
                    {
                        errno = EFBIG;
                        return false;
                    }
                    if (more < 0 && errno == EINTR)
                        continue;
                    if (more < 0)
                        return false;
                    break;
                }
                size_t grow = content.size() < 4096 ? 4096 : content.size();
                content.resize(content.size() + (grow < limit - content.size() ? grow : limit - content.size()));
            }
            ssize_t n = read(fd, reinterpret_cast<char*>(&content[0]) + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        content.resize(done);
    }
    catch (const std::bad_alloc&)
    {
        content.clear();
        errno = ENOMEM;
        return false;
    }
    return true;
}

template <typename Bytes> bool read_file(const std::string& path, size_t limit, Bytes& content)
{
    int fd = open_regular_file(path);
    if (fd < 0)
        return false;
    bool ok = read_all(fd, limit, content);
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

} // namespace

int open_regular_file(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once instead of waiting; on the regular
    // files that pass the check it changes nothing, and it is cleared anyway.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        int error = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
        close(fd);
        errno = error;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool read_regular_file(const std::string& path, size_t limit, std::string& content)
{
    return read_file(path, limit, content);
}

bool read_regular_file(const std::string& path, size_t limit, std::vector<unsigned char>& content)
{
    return read_file(path, limit, content);
}

} // namespace platform::common
