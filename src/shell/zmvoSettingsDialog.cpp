// The settings dialog's procedure.
#include "shell/zmvoSettings.h"

INT_PTR CALLBACK zmvoSettings::SettingsDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    // TODO: the dialog's sliders, check boxes, OK/Cancel and preview button. Until then no message is handled,
    // and the dialog itself cannot open because the program carries no dialog template yet.
    return FALSE;
}
