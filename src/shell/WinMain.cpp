// The program's entry after static initialisation: screen metrics, the command line, then the settings dialog
// or the engine thread.
#include "engine/zmvoEngine.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"
#include <windows.h>

// Hands the instance handle to the engine before either branch, because the preview window is
// created from it, and holds the main thread until the engine thread ends.
float m_fScreenWidth = 0.0f;
float m_fScreenHeight = 0.0f;
int m_iIconResolution = 0;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    m_fScreenWidth = static_cast<float>(GetSystemMetrics(SM_CXSCREEN));
    m_fScreenHeight = static_cast<float>(GetSystemMetrics(SM_CYSCREEN));
    m_iIconResolution = GetSystemMetrics(SM_CYICON);

    swEngine->m_hInstance = hInstance;

    int iMode = swSettings->ParseCommandLine(GetCommandLineA());
    // Modes 1 to 4 all take the thread path below.
    if (iMode == 0)
    {
        zmvoSettings::ShowSettingsDialog(hInstance, 115);
        return 0;
    }

    HANDLE hThread = CreateThread(NULL, 0, zmvoEngine::InitialThreadProc, NULL, 0, NULL);
    if (hThread == NULL)
    {
        DWORD dwError = GetLastError();
        // Win32 error 5 gives 0x80070005.
        return dwError != 0 ? static_cast<int>(0x80070000u | (dwError & 0xFFFFu)) : 0;
    }
    // Returning earlier would let the holders delete their objects under the running thread.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return 0;
}
