// DialogBoxParamA: the modal dialog from a template among the program's resources.
#include "win32/kernel/last_error.h"
#include "win32/kernel/module_path.h"
#include <windows.h>

using namespace platform::win32;

extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND, DLGPROC lpDialogFunc,
                                          LPARAM)
{
    if (lpTemplateName == nullptr || lpDialogFunc == nullptr)
        return fail(ERROR_INVALID_PARAMETER, INT_PTR{-1});
    if (hInstance != nullptr && hInstance != program_module())
        return fail(ERROR_RESOURCE_DATA_NOT_FOUND, INT_PTR{-1});
    // TODO: look the template up among the program's RT_DIALOG resources and run the GTK dialog. Until the
    // program carries dialog resources, every template is missing, which fails exactly as Windows fails it.
    return fail(ERROR_RESOURCE_TYPE_NOT_FOUND, INT_PTR{-1});
}
