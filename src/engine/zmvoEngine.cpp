#include "engine/zmvoEngine.h"

#include "shell/zmvoLog.h"

zmvoHolder<zmvoEngine> swEngine(new zmvoEngine);

zmvoEngine::zmvoEngine()
    : m_fAmbientLevel(1.0f), m_fAmbientStep(0.0016f), m_hWnd(NULL), m_hInstance(NULL), m_bStop(false)
{
}

zmvoEngine::~zmvoEngine()
{
}

DWORD WINAPI zmvoEngine::InitialThreadProc(void*)
{
    // One running instance: the mutex is never closed, so it names this process until the process ends.
    CreateMutexA(NULL, FALSE, "zibnmavo");
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        zmvoLog::Trace("zmvoEngine::InitialThreadProc() - %s already running.", "zibnmavo");
        return 0;
    }
    // TODO: run the engine (window, device, message pump and frames), then shut it down and unregister the
    // window class; its return value becomes the thread's.
    return 0;
}
