// CloseHandle for the handles of the file and list-view modules. The kernel's CloseHandle, which also closes
// threads and mutexes, replaces this weak definition and must then ask these modules' close functions first.
#include "win32/files/file_handles.h"
#include "win32/last_error.h"
#include "win32/listview/process_handles.h"

extern "C" __attribute__((weak)) BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (platform::win32::files::close_file_handle(hObject) ||
        platform::win32::listview::close_process_handle(hObject))
        return TRUE;
    return platform::win32::fail(ERROR_INVALID_HANDLE, FALSE);
}
