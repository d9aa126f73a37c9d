// CreateFileA and ReadFile on POSIX descriptors of regular files behind kernel handles (closed by CloseHandle).
#include "common/no_exceptions.h"
#include "win32/kernel/kernel_object.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/path.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win32::files
{
namespace
{

class FileObject : public KernelObject
{
  public:
    explicit FileObject(int fd) : KernelObject(KernelObjectKind::File), fd(fd) {}
    ~FileObject() override
    {
        close(fd);
    }
    const int fd;
    std::mutex reading; // one read at a time keeps the file position coherent
};

} // namespace
} // namespace platform::win32::files

using namespace platform::win32;

static HANDLE create_file(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    (void)dwShareMode; // sharing is not enforced on Linux
    (void)lpSecurityAttributes;
    (void)dwFlagsAndAttributes;
    (void)hTemplateFile;
    if (!lpFileName || !*lpFileName)
        return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    bool read = dwDesiredAccess & GENERIC_READ;
    bool write = dwDesiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (dwCreationDisposition)
    {
    case OPEN_EXISTING:
        break;
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    std::string path = native_path(lpFileName);
    struct stat st;
    // Linux opens folders for reading; Windows refuses them, and so does the layer.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    // Without O_NONBLOCK a FIFO (or a device) named like the file would hold the caller until someone opens its
    // other end. What was opened is checked through the descriptor: only a regular file becomes a handle.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
    {
        close(fd);
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd < 0 && errno == ENXIO) // a FIFO opened for writing that no one reads
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (fd < 0)
    {
        DWORD code = errno == EEXIST ? DWORD(ERROR_ALREADY_EXISTS) : error_from_errno(errno);
        if (errno == ENOENT && path.find('/') != std::string::npos)
        {
            std::string parent = path.substr(0, path.rfind('/'));
            if (!parent.empty() && stat(parent.c_str(), &st) != 0)
                code = ERROR_PATH_NOT_FOUND;
        }
        return fail(code, INVALID_HANDLE_VALUE);
    }
    HANDLE handle = add_kernel_handle(std::make_shared<files::FileObject>(fd));
    if (!handle)
        return fail(ERROR_TOO_MANY_OPEN_FILES, INVALID_HANDLE_VALUE);
    return handle;
}

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    return platform::common::without_exceptions(
        [&] {
            return create_file(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                               dwFlagsAndAttributes, hTemplateFile);
        },
        [&](bool out_of_memory) {
            return fail(out_of_memory ? DWORD(ERROR_NOT_ENOUGH_MEMORY) : DWORD(ERROR_INVALID_DATA),
                        INVALID_HANDLE_VALUE);
        });
}

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (lpOverlapped)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    auto file = find_kernel_object_of<files::FileObject>(hFile, KernelObjectKind::File);
    if (!file)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    std::lock_guard<std::mutex> guard(file->reading);
    int fd = file->fd;
    if (!lpBuffer && nNumberOfBytesToRead)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead)
    {
        ssize_t n = read(fd, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error_from_errno(errno), FALSE);
        if (n == 0)
            break; // end of file: TRUE with what was read
        done += DWORD(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return TRUE;
}
