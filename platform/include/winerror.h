// Win32 error codes and HRESULT helpers.
#pragma once

#include "windef.h"

// clang-format off
#define ERROR_SUCCESS                   0L
#define NO_ERROR                        0L
#define ERROR_FILE_NOT_FOUND            2L
#define ERROR_PATH_NOT_FOUND            3L
#define ERROR_TOO_MANY_OPEN_FILES       4L
#define ERROR_ACCESS_DENIED             5L
#define ERROR_INVALID_HANDLE            6L
#define ERROR_NOT_ENOUGH_MEMORY         8L
#define ERROR_INVALID_DATA              13L
#define ERROR_OUTOFMEMORY               14L
#define ERROR_NO_MORE_FILES             18L
#define ERROR_SHARING_VIOLATION         32L
#define ERROR_INVALID_PARAMETER         87L
#define ERROR_INSUFFICIENT_BUFFER       122L
#define ERROR_ALREADY_EXISTS            183L
#define ERROR_FILENAME_EXCED_RANGE      206L
#define ERROR_MORE_DATA                 234L
#define ERROR_PARTIAL_COPY              299L
#define ERROR_INVALID_WINDOW_HANDLE     1400L
#define ERROR_INVALID_CURSOR_HANDLE     1402L
#define ERROR_CANNOT_FIND_WND_CLASS     1407L
#define ERROR_CLASS_ALREADY_EXISTS      1410L
#define ERROR_CLASS_DOES_NOT_EXIST      1411L
#define ERROR_CLASS_HAS_WINDOWS         1412L
#define ERROR_CONTROL_ID_NOT_FOUND      1421L
#define ERROR_INVALID_ICON_HANDLE       1414L
#define ERROR_RESOURCE_DATA_NOT_FOUND   1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND   1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND   1814L

// The sign bit of an HRESULT means failure. On LP64 a literal such as 0x80004005L is a positive
// 64-bit long, and only the cast to the 32-bit HRESULT makes it negative, which FAILED relies on.
#define S_OK                ((HRESULT)0L)
// Nonzero yet a success: SUCCEEDED(S_FALSE) is true, so a result must not be tested as a plain
// truth value.
#define S_FALSE             ((HRESULT)1L)
#define E_FAIL              ((HRESULT)0x80004005L)
#define E_NOTIMPL           ((HRESULT)0x80004001L)
#define E_NOINTERFACE       ((HRESULT)0x80004002L)
#define E_POINTER           ((HRESULT)0x80004003L)
#define E_OUTOFMEMORY       ((HRESULT)0x8007000EL)
#define E_INVALIDARG        ((HRESULT)0x80070057L)
#define RPC_E_CHANGED_MODE  ((HRESULT)0x80010106L)
// clang-format on

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)
// Zero and negative values pass through unchanged, so an HRESULT is not wrapped twice.
// ERROR_OUTOFMEMORY, 14, becomes 0x8007000E, the same as E_OUTOFMEMORY. The argument is evaluated
// more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x)                                                                                          \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))
// The parts are ORed without masks: a code above 0xFFFF would spill into the facility.
// MAKE_HRESULT(1, 7, 0x57) gives 0x80070057, equal to E_INVALIDARG.
#define MAKE_HRESULT(sev, fac, code)                                                                                   \
    ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))
