// The per-thread last error of the layer, and the one-statement failure idiom every entry point uses.
#pragma once

#include <windows.h>

namespace platform::win32
{

// Sets the calling thread's last error to code and returns value, so a failure reads
// `return fail(ERROR_INVALID_HANDLE, FALSE);`.
template <typename T> T fail(DWORD code, T value)
{
    SetLastError(code);
    return value;
}

// Maps an errno value onto the Win32 code the API reports for it.
DWORD error_from_errno(int error);

// Keeps the first error across clean-up calls that may set their own.
class PreservedLastError
{
  public:
    PreservedLastError() : saved_(GetLastError()) {}
    ~PreservedLastError()
    {
        SetLastError(saved_);
    }
    PreservedLastError(const PreservedLastError&) = delete;
    PreservedLastError& operator=(const PreservedLastError&) = delete;

  private:
    DWORD saved_;
};

} // namespace platform::win32
