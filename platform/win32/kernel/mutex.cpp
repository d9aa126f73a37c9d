// Named mutexes as abstract Unix sockets: binding the name claims it for the life of the socket, the kernel
// frees it when the process ends (also after a crash), and nothing is left on disk.
#include "win32/kernel/kernel_object.h"
#include "win32/kernel/last_error.h"
#include "win32/kernel/mutex_name.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{

class MutexObject : public KernelObject
{
  public:
    explicit MutexObject(int socket) : KernelObject(KernelObjectKind::Mutex), socket_(socket) {}
    ~MutexObject() override
    {
        if (socket_ >= 0)
            close(socket_);
    }

  private:
    int socket_; // holds the name; -1 for an unnamed mutex
};

// This process's named mutexes, by socket name, so that a second creation here finds the first one.
struct NameTable
{
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<MutexObject>> objects;
};

NameTable& names()
{
    static NameTable* t = new NameTable;
    return *t;
}

} // namespace

std::string mutex_socket_name(const char* name, const char* display)
{
    std::string object(name);
    bool global = false;
    if (object.compare(0, 7, "Global\\") == 0)
    {
        object.erase(0, 7);
        global = true;
    }
    else if (object.compare(0, 6, "Local\\") == 0)
    {
        object.erase(0, 6);
    }
    std::string socket_name("win32-mutex/");
    socket_name += std::to_string(getuid());
    socket_name += '/';
    if (!global && display != nullptr)
        socket_name += display;
    socket_name += '/';
    socket_name += object;
    return socket_name;
}

} // namespace platform::win32

using namespace platform::win32;

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR lpName)
{
    if (lpName == nullptr || lpName[0] == '\0')
    {
        HANDLE handle = add_kernel_handle(std::make_shared<MutexObject>(-1));
        if (handle == nullptr)
            return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }

    std::string socket_name = mutex_socket_name(lpName, std::getenv("DISPLAY"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a leading zero byte, then the name, not terminated.
    if (socket_name.size() + 1 > sizeof(address.sun_path))
        return fail(ERROR_FILENAME_EXCED_RANGE, static_cast<HANDLE>(nullptr));
    std::memcpy(address.sun_path + 1, socket_name.data(), socket_name.size());
    socklen_t address_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socket_name.size());

    NameTable& table = names();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto known = table.objects.find(socket_name);
    if (known != table.objects.end())
    {
        if (std::shared_ptr<MutexObject> existing = known->second.lock())
        {
            HANDLE handle = add_kernel_handle(existing);
            if (handle == nullptr)
                return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        table.objects.erase(known);
    }

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(error_from_errno(errno), static_cast<HANDLE>(nullptr));
    DWORD result = ERROR_SUCCESS;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), address_length) != 0)
    {
        int error = errno;
        close(fd);
        if (error != EADDRINUSE)
            return fail(error_from_errno(error), static_cast<HANDLE>(nullptr));
        // Another process holds the name: the object exists. This handle keeps no socket of its own.
        fd = -1;
        result = ERROR_ALREADY_EXISTS;
    }
    std::shared_ptr<MutexObject> object = std::make_shared<MutexObject>(fd);
    HANDLE handle = add_kernel_handle(object);
    if (handle == nullptr)
        return fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HANDLE>(nullptr));
    if (fd >= 0)
        table.objects[socket_name] = object;
    // Set on success too, so that an older 183 cannot be read as this call's answer.
    SetLastError(result);
    return handle;
}
