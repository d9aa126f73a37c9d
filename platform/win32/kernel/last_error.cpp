// GetLastError / SetLastError on a per-thread value, and the errno map.
#include "win32/kernel/last_error.h"

#include <cerrno>

namespace
{
// Trivially initialised, so it works from static initialisation on.
thread_local DWORD t_last_error = ERROR_SUCCESS;
} // namespace

extern "C" DWORD WINAPI GetLastError(void)
{
    return t_last_error;
}

extern "C" void WINAPI SetLastError(DWORD dwErrCode)
{
    t_last_error = dwErrCode;
}

namespace platform::win32
{

DWORD error_from_errno(int error)
{
    switch (error)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

} // namespace platform::win32
